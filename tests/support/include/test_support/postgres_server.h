#pragma once

#include <string>

namespace sundrel::testing {

// A PostgreSQL server of the tests' own: a throw-away cluster in a scratch
// folder, listening on the loopback address at a free port, stopped and
// removed with the object. Debian's postgresql package provides the
// binaries (/usr/lib/postgresql/N/bin); under root the server runs as the
// postgres user, which refuses to run as root.
class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Empty when the server is up; otherwise why it is not.
    const std::string& problem() const { return problem_; }

    // "postgresql://sundrel@127.0.0.1:PORT/DATABASE" of a fresh, empty database.
    std::string createDatabase();

    int port() const { return port_; }

private:
    std::string run(const std::string& command) const;  // output; problem_ on failure

    std::string folder_;
    std::string binaries_;
    int port_ = 0;
    int databases_ = 0;
    bool asPostgresUser_ = false;
    mutable std::string problem_;
};

}  // namespace sundrel::testing
