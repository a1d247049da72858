#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace sundrel::web {

// An HTTP/1.x request as read: its request line and headers. Bodies are
// not taken (every page is a GET); a small one is read and dropped.
struct HttpRequest {
    std::string method;                                        // "GET" or "HEAD"
    std::string target;                                        // as sent: "/stretch?line=..."
    std::vector<std::pair<std::string, std::string>> headers;  // names lower case

    // The first header of `name` (lower case); empty when none.
    std::string header(const std::string& name) const;
};

// Reads one request from the bytes of a connection as they come, within
// bounds: the request line and headers at most kHeaderLimit bytes (431
// beyond), a body at most kBodyLimit bytes (413 beyond; chunked bodies
// refused with 411), at most kHeaderCount headers. Anything that is not a
// well-formed HTTP/1.0 or 1.1 request fails with 400; methods other than
// GET and HEAD with 405; other versions with 505.
class RequestReader {
public:
    static constexpr std::size_t kHeaderLimit = 16 * 1024;
    static constexpr std::size_t kBodyLimit = 4 * 1024;
    static constexpr std::size_t kHeaderCount = 64;

    enum class State { Incomplete, Complete, Failed };

    // Takes more bytes; bytes after a complete request are ignored.
    State feed(const char* data, std::size_t size);
    State state() const { return state_; }
    // The status to answer a failed request with.
    int failureStatus() const { return failure_; }
    const HttpRequest& request() const { return request_; }

private:
    State fail(int status);
    State parseHead();

    State state_ = State::Incomplete;
    int failure_ = 0;
    std::string head_;
    std::size_t bodyLeft_ = 0;
    bool headDone_ = false;
    HttpRequest request_;
};

}  // namespace sundrel::web
