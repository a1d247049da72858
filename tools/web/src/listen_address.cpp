/*
 * Parses a --listen value into an address and port, and tells a loopback-only address apart from
 * one reachable from other machines.
 */
#include "web/listen_address.h"

#include <charconv>

namespace sundrel::web {
namespace {

// At most five digits, all of the text parsed, and no more than 65535, e.g. "8080" is accepted
// while "80x" and "70000" are rejected.
std::optional<quint16> portOf(const std::string& text) {
    unsigned value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.size() > 5 || problem != std::errc() ||
        end != text.data() + text.size() || value > 65535) {
        return std::nullopt;
    }
    return static_cast<quint16>(value);
}

}  // namespace

std::optional<ListenAddress> parseListenAddress(const std::string& text) {
    std::string host = text;
    std::optional<quint16> port = kDefaultPort;
    // A bracketed host, e.g. "[::1]:9000", may carry a port after the bracket; anything else after
    // it, e.g. "[::1]x", is rejected.
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos) {
            return std::nullopt;
        }
        host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            port = rest.front() == ':' ? portOf(rest.substr(1)) : std::nullopt;
        }
    } else if (text.find(':') == text.rfind(':') && text.find(':') != std::string::npos) {
        host = text.substr(0, text.find(':'));
        port = portOf(text.substr(text.find(':') + 1));
    }
    ListenAddress parsed;
    // Only literal addresses are accepted, since QHostAddress does not resolve names such as
    // "localhost".
    if (!port || host.empty() || !parsed.address.setAddress(QString::fromStdString(host))) {
        return std::nullopt;
    }
    parsed.port = *port;
    return parsed;
}

bool isLoopbackOnly(const QHostAddress& address) {
    return address.isLoopback();
}

}  // namespace sundrel::web
