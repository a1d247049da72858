/*
 * Parses an HTTP/1.0 or 1.1 request head incrementally from bytes fed in as they arrive, then
 * counts off the body announced by Content-Length. feed is the entry point: it collects the head
 * up to the blank line, calls parseHead once, and afterwards only decrements bodyLeft_ without
 * storing body bytes. The state stays Incomplete until the body is fully counted (Complete) or a
 * check fails (Failed, with the HTTP status kept in failure_). After either, feed returns the same
 * state without reading. Header names are stored lowercased and values trimmed, so
 * HttpRequest::header must be asked with a lowercase name.
 */
#include "web/request_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace sundrel::web {
namespace {

// Accepts the HTTP token character set (letters, digits and these punctuation marks), used for
// both methods and header names. The cast to unsigned char keeps isalnum away from negative
// values.
bool isTokenChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Lowercases byte by byte through unsigned char, so bytes above 0x7f never reach tolower as
// negative values.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips only spaces and tabs at both ends. For example, " a b \t" gives "a b", and a value made
// only of whitespace becomes empty.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// Uses an exact, linear match and returns the first of repeated fields. An absent header and an
// empty value both come back as an empty string.
std::string HttpRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

// Records the status for the caller and moves to Failed, which every later feed call returns
// unchanged.
RequestReader::State RequestReader::fail(int status) {
    state_ = State::Failed;
    failure_ = status;
    return state_;
}

RequestReader::State RequestReader::feed(const char* data, std::size_t size) {
    if (state_ != State::Incomplete) {
        return state_;
    }
    std::size_t taken = 0;
    if (!headDone_) {
        // Only as much as may still belong to the head is kept.
        const std::size_t room = kHeaderLimit + 4 - head_.size();
        const std::size_t take = std::min(size, room);
        // Starts the search three bytes back so a blank line split across two feeds is still
        // found, for example "\r\n\r" kept from one chunk and "\n" arriving in the next.
        const std::size_t searchFrom = head_.size() < 3 ? 0 : head_.size() - 3;
        head_.append(data, take);
        const auto end = head_.find("\r\n\r\n", searchFrom);
        if (end == std::string::npos) {
            // With no blank line yet, the reader fails once more than kHeaderLimit bytes are held;
            // otherwise it waits for more input.
            return head_.size() > kHeaderLimit ? fail(431) : state_;
        }
        // The head, including its blank line, must fit within kHeaderLimit.
        if (end + 4 > kHeaderLimit) {
            return fail(431);
        }
        // Bytes of this chunk after the blank line belong to the body. For example, 100 bytes
        // appended to 20 kept bytes with the end found at 110 leave 120 - 114 = 6 body bytes, so
        // taken is 94.
        taken = take - (head_.size() - (end + 4));
        // Keeps the CRLF that ends the last header line, so parseHead can cut every line at a
        // CRLF.
        head_.resize(end + 2);
        headDone_ = true;
        if (parseHead() == State::Failed) {
            return state_;
        }
    } else {
        taken = 0;
    }
    // Body bytes are only counted, never kept. bodyLeft_ is set only from Content-Length in
    // parseHead, and once it reaches zero the request is Complete.
    const std::size_t body = std::min(bodyLeft_, size - taken);
    bodyLeft_ -= body;
    if (bodyLeft_ == 0) {
        state_ = State::Complete;
    }
    return state_;
}

// Splits the request line at its first and last space into method, target and version. A space
// inside the target therefore ends up in the target and is refused below.
RequestReader::State RequestReader::parseHead() {
    std::string_view head(head_);
    const auto lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const auto firstSpace = line.find(' ');
    const auto lastSpace = line.rfind(' ');
    // Needs two distinct spaces and a non-empty method, so "GET /" alone fails with 400.
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace || firstSpace == 0) {
        return fail(400);
    }
    const std::string_view method = line.substr(0, firstSpace);
    const std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = line.substr(lastSpace + 1);
    if (!std::all_of(method.begin(), method.end(), isTokenChar) || target.empty() ||
        target.find(' ') != std::string_view::npos ||
        std::any_of(target.begin(), target.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
        return fail(400);
    }
    // A malformed version such as "HTTP/1" is 400. A well-formed version other than 1.0 or 1.1,
    // such as "HTTP/2.0", is 505.
    if (version.substr(0, 5) != "HTTP/" || version.size() != 8 || version[6] != '.') {
        return fail(400);
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        return fail(505);
    }
    request_.method = std::string(method);
    request_.target = std::string(target);
    std::size_t at = lineEnd + 2;
    // Each remaining line is one header field. Since the head ends in CRLF, find always succeeds
    // here.
    while (at < head.size()) {
        const auto end = head.find("\r\n", at);
        const std::string_view field = head.substr(at, end - at);
        at = end + 2;
        const auto colon = field.find(':');
        // The name before the colon must be a non-empty token, so "Host : x" is refused because of
        // its space.
        if (colon == std::string_view::npos || colon == 0 ||
            !std::all_of(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(colon),
                         isTokenChar)) {
            return fail(400);  // also folded lines, which begin with a space
        }
        // At most kHeaderCount fields are accepted; one more gives 431.
        if (request_.headers.size() == kHeaderCount) {
            return fail(431);
        }
        request_.headers.emplace_back(lowered(std::string(field.substr(0, colon))),
                                      trimmed(field.substr(colon + 1)));
    }
    // Transfer-Encoding is refused with 411, so a body length can only come from Content-Length.
    if (!request_.header("transfer-encoding").empty()) {
        return fail(411);
    }
    const std::string length = request_.header("content-length");
    if (!length.empty()) {
        std::uint64_t value = 0;
        const auto [end, problem] =
            std::from_chars(length.data(), length.data() + length.size(), value);
        // The whole value must parse as an unsigned 64-bit number. "12abc" fails because parsing
        // stops before the end, and a sign or an overflowing value fails in from_chars itself.
        if (problem != std::errc() || end != length.data() + length.size()) {
            return fail(400);
        }
        // The body limit is checked before the method, so an oversized Content-Length gives 413
        // even on a request that would otherwise get 405.
        if (value > kBodyLimit) {
            return fail(413);
        }
        bodyLeft_ = static_cast<std::size_t>(value);
    }
    // Only GET and HEAD are served. Every other method is refused only after the headers have been
    // parsed and checked.
    if (request_.method != "GET" && request_.method != "HEAD") {
        return fail(405);
    }
    return state_;
}

}  // namespace sundrel::web
