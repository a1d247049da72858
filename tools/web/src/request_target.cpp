/*
 * Turns a raw request target into a decoded path and a query map, refusing anything malformed.
 * parseTarget splits at the first '?', percent-decodes the path, and requires it to be UTF-8 made
 * of plain segments. It then splits the query on '&' into name=value pairs decoded with '+' as a
 * space. Refusals come back as nullopt with refusal.status set: 400 for malformed input, and 404
 * for paths that are not a plain route shape.
 */
#include "web/request_target.h"

#include <cstdint>

namespace sundrel::web {
namespace {

// Gives the value of one hex digit in either case, or -1 for anything else.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Whether a decoded path stays within the routes: segments that are not
// empty, ".", ".." and hold no backslash or control character.
bool isPlainPath(std::string_view path) {
    // The root is the one path allowed to end in '/'. Any other trailing or doubled slash yields
    // an empty segment and is refused, e.g. "/a/".
    if (path == "/") {
        return true;
    }
    // Walks the segments from just after the leading slash. For "/ab", the only segment ends at 3
    // and at becomes 4, which ends the loop.
    std::size_t at = 1;
    while (at <= path.size()) {
        const auto end = std::min(path.find('/', at), path.size());
        const std::string_view segment = path.substr(at, end - at);
        if (segment.empty() || segment == "." || segment == "..") {
            return false;
        }
        for (const char c : segment) {
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                return false;
            }
        }
        at = end + 1;
    }
    return true;
}

}  // namespace

// Decodes %XX escapes; a truncated or non-hex escape such as "%4" at the end or "%zz" makes the
// whole text fail. The decoded bytes are not otherwise checked here, so callers validate the
// result.
std::optional<std::string> percentDecoded(std::string_view text, bool plusIsSpace) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            // For example, "%2F" gives 2 * 16 + 15 = 47, a '/'. Because decoding comes before
            // isPlainPath, an encoded slash splits segments just like a literal one.
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            decoded += ' ';
        } else {
            decoded += c;
        }
    }
    return decoded;
}

// The lead byte fixes the sequence length, each following byte must be a 10xxxxxx continuation,
// and the decoded code point must be in range for its length.
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xe0) == 0xc0) {
            length = 2;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3f);
        }
        // Holds the smallest code point each length may carry. For example, C0 80 decodes to 0,
        // which is below 0x80, and is refused as overlong.
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return false;  // overlong, beyond Unicode, or a surrogate
        }
        i += length;
    }
    return true;
}

std::optional<RequestTarget> parseTarget(std::string_view target, TargetRefusal& refusal) {
    // Starts at 400, so every early return without a more specific status reports a bad request.
    refusal.status = 400;
    if (target.empty() || target.front() != '/') {
        return std::nullopt;
    }
    const auto question = target.find('?');
    const std::string_view rawPath = target.substr(0, question);
    const std::string_view rawQuery =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    // A literal backslash is 404, like other paths that cannot be a route. It is checked before
    // decoding, and isPlainPath catches an encoded one.
    if (rawPath.find('\\') != std::string_view::npos) {
        refusal.status = 404;
        return std::nullopt;
    }
    // '+' stays literal in the path; only the query reads it as a space.
    const auto path = percentDecoded(rawPath, false);
    if (!path || !isUtf8(*path)) {
        return std::nullopt;
    }
    if (!isPlainPath(*path)) {
        refusal.status = 404;
        return std::nullopt;
    }
    RequestTarget parsed;
    parsed.path = *path;
    std::size_t at = 0;
    // Empty pairs are skipped, so "a=1&&b=2" and a trailing '&' are accepted. A name without '='
    // gets an empty value.
    while (!rawQuery.empty() && at <= rawQuery.size()) {
        const auto end = std::min(rawQuery.find('&', at), rawQuery.size());
        const std::string_view pair = rawQuery.substr(at, end - at);
        at = end + 1;
        if (pair.empty()) {
            continue;
        }
        const auto equals = pair.find('=');
        const auto name = percentDecoded(pair.substr(0, equals), true);
        const auto value = percentDecoded(
            equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
        // Refuses the pair if either half fails to decode or is not UTF-8, if the name is empty,
        // if kMaxParameters entries are already held, or if the name repeats, as in "a=1&a=2".
        if (!name || !value || name->empty() || !isUtf8(*name) || !isUtf8(*value) ||
            parsed.query.size() == kMaxParameters || !parsed.query.emplace(*name, *value).second) {
            return std::nullopt;
        }
    }
    return parsed;
}

}  // namespace sundrel::web
