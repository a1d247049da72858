/*
 * Makes text safe to embed: htmlEscaped for HTML text and attribute values, urlEncoded for query
 * parameter values; the page builders run every library-supplied string through one of them.
 */
#include "web/html_text.h"

namespace sundrel::web {

std::string htmlEscaped(std::string_view text) {
    std::string escaped;
    // Reserves an eighth extra for the entities that lengthen the text.
    escaped.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                // Control bytes below 0x20 other than tab and newline are dropped; bytes of 0x80
                // and above pass through, which keeps UTF-8 text intact.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') {
                    escaped += c;
                }
                break;
        }
    }
    return escaped;
}

// Only unreserved characters stay as they are; every other byte becomes %XX in upper-case hex.
std::string urlEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                           byte == '.' || byte == '~';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            // High nibble then low nibble, e.g. a space (0x20) becomes "%20" and byte 0xE7 becomes
            // "%E7".
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

}  // namespace sundrel::web
