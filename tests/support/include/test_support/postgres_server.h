#pragma once

#include <string>

namespace sundrel::testing {

// A PostgreSQL server of the tests' own: a throw-away cluster in a scratch
// folder, listening on the loopback address at a free port, stopped and
// removed with the object. Debian's postgresql package provides the
// binaries (/usr/lib/postgresql/N/bin); under root the server runs as the
// postgres user, which refuses to run as root.
//
// With a password, the cluster asks every connection for it (scram-sha-256)
// instead of trusting the loopback address: for the tests of the ways the
// password reaches libpq without being in a URL (PGPASSWORD, a password
// file, a service file).
class PostgresServer {
public:
    explicit PostgresServer(std::string password = {});
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Empty when the server is up; otherwise why it is not.
    const std::string& problem() const { return problem_; }

    // "postgresql://sundrel@127.0.0.1:PORT/DATABASE" of a fresh, empty database.
    std::string createDatabase();

    int port() const { return port_; }
    const std::string& password() const { return password_; }

    // Stops the server and starts it again on the same port and data
    // (connections are cut); false, with problem(), when it does not come back.
    bool restart();

private:
    std::string run(const std::string& command) const;  // output; problem_ on failure
    void start();

    std::string folder_;
    std::string binaries_;
    int port_ = 0;
    int databases_ = 0;
    bool asPostgresUser_ = false;
    std::string password_;
    mutable std::string problem_;
};

}  // namespace sundrel::testing
