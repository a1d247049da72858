#pragma once

#include <string>
#include <string_view>

namespace sundrel::web {

// `text` (UTF-8) made safe inside an HTML element or a quoted attribute:
// & < > " ' written as entities; NUL and other C0 controls but tab and
// newline dropped.
std::string htmlEscaped(std::string_view text);

// `text` made safe as one value of a URL's query (percent-encoded UTF-8).
std::string urlEncoded(std::string_view text);

}  // namespace sundrel::web
