#pragma once

#include <QHostAddress>
#include <optional>
#include <string>

namespace sundrel::web {

inline constexpr quint16 kDefaultPort = 8080;

struct ListenAddress {
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = kDefaultPort;  // 0: any free port
};

// "127.0.0.1", "127.0.0.1:8080", "0.0.0.0:80", "::1", "[::1]:8080": an IP
// address (no host names) and a port 0..65535 (8080 when none). None for
// any other text.
std::optional<ListenAddress> parseListenAddress(const std::string& text);

// Whether only this machine can reach the address (127.0.0.0/8, ::1).
bool isLoopbackOnly(const QHostAddress& address);

}  // namespace sundrel::web
