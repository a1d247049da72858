/*
 * Provides the site's stylesheet and the page frame that every page's body is set into, with a
 * header whose navigation marks the current section.
 */
#include "web/page_frame.h"

#include "web/html_text.h"

namespace sundrel::web {

// The stylesheet pageHtml links as /site.css; an external sheet satisfies the style-src 'self'
// policy.
const char* siteCss() {
    return R"css(*{box-sizing:border-box}
body{margin:0;font-family:"Noto Sans CJK SC","Noto Sans SC","WenQuanYi Micro Hei",sans-serif;color:#1b1b1b;background:#f4f6f8;font-size:15px}
header{background:#1f4e79;color:#fff;padding:8px 16px;display:flex;flex-wrap:wrap;align-items:center;gap:4px 20px}
header .brand{font-weight:bold;font-size:17px}
header nav a{color:#dce9f5;text-decoration:none;margin-right:14px;padding:4px 0;display:inline-block}
header nav a.active{color:#fff;border-bottom:2px solid #fff}
main{padding:12px 16px;max-width:1340px;margin:0 auto}
h1{font-size:20px;margin:8px 0 12px}
h2{font-size:17px;margin:18px 0 8px}
section.line{background:#fff;border:1px solid #d5dbe1;border-radius:4px;padding:8px 12px 12px;margin-bottom:14px}
.legend{display:flex;flex-wrap:wrap;gap:6px 16px;margin:6px 0 10px;font-size:13px}
.legend span::before{content:"";display:inline-block;width:14px;height:14px;margin-right:5px;vertical-align:-2px;border:1px solid #999}
.legend .pass::before,.c.pass{background:#3aa655}
.legend .fail::before,.c.fail{background:#d93025}
.legend .soon::before,.c.soon{background:#f29900}
.legend .none::before,.c.none{background:#d0d4d8}
.row{display:flex;align-items:center;gap:8px;margin:3px 0}
.row .label{flex:0 0 150px;font-size:13px;white-space:nowrap}
.strip{flex:1 1 auto;display:flex;height:22px;min-width:0;border:1px solid #8a949e}
.c{flex:1 1 0;min-width:0;display:block;border-right:1px solid rgba(255,255,255,.55)}
.c:hover,.c:focus{outline:2px solid #1f4e79;outline-offset:-2px}
.scale{position:relative;height:18px;margin-left:158px;font-size:12px;color:#444}
.scale span{position:absolute;transform:translateX(-50%);white-space:nowrap}
table{border-collapse:collapse;background:#fff;font-size:14px;width:100%}
th,td{border:1px solid #d5dbe1;padding:4px 8px;text-align:left;vertical-align:top}
th{background:#e8eef4}
.scroll th,.scroll td{white-space:nowrap}
.scroll{overflow-x:auto;-webkit-overflow-scrolling:touch}
.chart svg{width:100%;height:auto;max-width:960px;background:#fff;border:1px solid #d5dbe1}
.tabs a{display:inline-block;padding:4px 10px;margin:0 6px 6px 0;border:1px solid #1f4e79;border-radius:3px;text-decoration:none;color:#1f4e79}
.tabs a.active{background:#1f4e79;color:#fff}
.message{background:#fff;border-left:4px solid #d93025;padding:8px 12px}
.note{color:#555;font-size:13px}
a.disabled{color:#999;pointer-events:none;text-decoration:none}
.downloads a{margin-right:16px}
@media (max-width:700px){
main{padding:8px}
.row{flex-wrap:wrap;gap:2px}
.row .label{flex:1 0 100%}
.scale{margin-left:0}
th,td{padding:3px 5px;font-size:13px}
}
)css";
}

// The title is escaped here but the body is not: callers must pass already escaped HTML; active
// takes "overview" or "plan", and any other value marks no link.
std::string pageHtml(const std::string& title, const std::string& active, const std::string& body) {
    const auto link = [&](const char* href, const char* name, const char* key) {
        return std::string("<a href=\"") + href + "\"" +
               (active == key ? " class=\"active\"" : "") + ">" + name + "</a>";
    };
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           htmlEscaped(title) +
           " - 钢轨波磨</title>\n<link rel=\"stylesheet\" href=\"/site.css\">\n</head>\n<body>\n"
           "<header><span class=\"brand\">钢轨波磨 · 工务段</span><nav>" +
           link("/", "线路总览", "overview") + link("/plan", "打磨计划", "plan") +
           "</nav></header>\n<main>\n" + body + "</main>\n</body>\n</html>\n";
}

}  // namespace sundrel::web
