#pragma once

#include <string>

namespace sundrel::web {

// A whole page: the head (UTF-8, the viewport for phones, the site's style
// sheet), the navigation with `active` ("overview", "plan" or "") marked,
// and `body` (HTML made by the pages, its texts escaped). `title` is text.
std::string pageHtml(const std::string& title, const std::string& active, const std::string& body);

// The style sheet every page links (/site.css): no external assets, laid
// out for a 1366×768 screen and a phone alike.
const char* siteCss();

}  // namespace sundrel::web
