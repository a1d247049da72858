#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sundrel::web {

// A request's target taken apart: its path and its query's parameters,
// percent-decoded.
struct RequestTarget {
    std::string path;
    std::map<std::string, std::string> query;
};

// What is wrong with a target: 400 for a malformed one (no leading '/', a
// bad percent escape, a parameter given twice, more than kMaxParameters,
// text that is not UTF-8); 404 for a path that tries to leave the server's
// routes (a "." or ".." segment, plain or percent-encoded, a backslash, an
// empty segment, a NUL or control character).
struct TargetRefusal {
    int status = 400;
};

inline constexpr std::size_t kMaxParameters = 16;

// The target, or why it is refused (in `refusal`).
std::optional<RequestTarget> parseTarget(std::string_view target, TargetRefusal& refusal);

// `text` percent-decoded ('+' as a space when `plusIsSpace`); none for a
// bad escape.
std::optional<std::string> percentDecoded(std::string_view text, bool plusIsSpace);

// Whether `text` is well-formed UTF-8.
bool isUtf8(std::string_view text);

}  // namespace sundrel::web
