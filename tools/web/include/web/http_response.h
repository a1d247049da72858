#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sundrel::web {

// What the server answers a request with. Every answer closes the
// connection (Connection: close) and is never cached.
struct HttpResponse {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // beyond the usual
};

// "Not Found" for 404, ...
const char* statusReason(int status);

// The bytes on the wire: status line, headers (length, type, the security
// headers every page carries) and, unless `headOnly`, the body.
std::string serialised(const HttpResponse& response, bool headOnly);

// A plain Chinese page for a refusal or a failure: what went wrong in the
// reader's words, nothing of the server's internals.
HttpResponse errorPage(int status, const std::string& message);

// The words of errorPage for a status ("找不到该页面" for 404, ...).
const char* statusWords(int status);

}  // namespace sundrel::web
