/*
 * Turns an HttpResponse into the bytes sent on the wire and builds the error pages: each status
 * maps to an English reason for the status line and a Chinese phrase for the page heading, and
 * serialised adds a fixed set of headers before the response's own.
 */
#include "web/http_response.h"

#include "web/html_text.h"
#include "web/page_frame.h"

namespace sundrel::web {

// Statuses not listed fall back by class, e.g. 418 gives "Bad Request" and 502 gives "Internal
// Server Error".
const char* statusReason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 411:
            return "Length Required";
        case 413:
            return "Content Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            break;
    }
    return status < 500 ? "Bad Request" : "Internal Server Error";
}

// Mirrors statusReason's statuses and fallback; 411 and 413 share one phrase.
const char* statusWords(int status) {
    switch (status) {
        case 400:
            return "请求有误";
        case 401:
            return "需要登录";
        case 404:
            return "找不到该页面";
        case 405:
            return "只能查看，不能修改";
        case 408:
            return "请求超时";
        case 409:
            return "无法生成";
        case 411:
        case 413:
            return "请求内容过大";
        case 431:
            return "请求头过大";
        case 503:
            return "服务暂时不可用";
        case 505:
            return "不支持的协议版本";
        default:
            break;
    }
    return status < 500 ? "请求有误" : "服务器内部错误";
}

// With headOnly the Content-Length still gives the full body's size while the body itself is left
// out, as a HEAD answer needs.
std::string serialised(const HttpResponse& response, bool headOnly) {
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                      statusReason(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    // Matches the server's one request per connection.
    out += "Connection: close\r\n";
    out += "Cache-Control: no-store\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    out += "X-Frame-Options: DENY\r\n";
    out += "Referrer-Policy: no-referrer\r\n";
    // 'unsafe-inline' in style-src lets inline style attributes work, such as the left offsets on
    // the overview's kilometre scale.
    out +=
        "Content-Security-Policy: default-src 'none'; style-src 'self' 'unsafe-inline'; "
        "img-src 'self' data:; script-src 'self'; form-action 'self'; frame-ancestors 'none'\r\n";
    // The response's own headers come after the fixed ones and are written as given.
    for (const auto& [name, value] : response.headers) {
        out += name + ": " + value + "\r\n";
    }
    out += "\r\n";
    if (!headOnly) {
        out += response.body;
    }
    return out;
}

// The message is escaped here, so callers may pass any text; the page links back to the overview.
HttpResponse errorPage(int status, const std::string& message) {
    HttpResponse response;
    response.status = status;
    const std::string words = statusWords(status);
    response.body =
        pageHtml(words, "",
                 "<h1>" + htmlEscaped(words) + "</h1>\n<p class=\"message\">" +
                     htmlEscaped(message) + "</p>\n<p><a href=\"/\">返回线路总览</a></p>\n");
    return response;
}

}  // namespace sundrel::web
