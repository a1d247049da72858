/*
 * Starts a throw-away PostgreSQL cluster for tests and tears it down again. The constructor finds
 * the server binaries, makes a scratch folder, picks a loopback port, runs initdb and then start;
 * it stops at the first failure and leaves its reason in problem_. Every shell command goes
 * through run, which prefixes runuser when the process is root and records any failure in
 * problem_. restart and the destructor stop the server through pg_ctl with the same folder and
 * port.
 */
#include "test_support/postgres_server.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

namespace sundrel::testing {
namespace {

namespace fs = std::filesystem;

// A port nobody listens on at this moment.
int freePort() {
    // Binding to port 0 lets the kernel choose; the socket is closed before returning, and 0 comes
    // back when bind or getsockname fails.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(s);
    return port;
}

std::string newestBinaries() {
    std::string found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        const fs::path bin = entry.path() / "bin";
        // Keeps the bin path that sorts greatest as a string among those holding initdb; a missing
        // directory ends the loop through the error code and leaves the result empty.
        if (fs::exists(bin / "initdb") && bin.string() > found) {
            found = bin.string();
        }
    }
    return found;
}

}  // namespace

PostgresServer::PostgresServer(std::string password) : password_(std::move(password)) {
    binaries_ = newestBinaries();
    if (binaries_.empty()) {
        problem_ = "no PostgreSQL server installed (/usr/lib/postgresql/*/bin/initdb)";
        return;
    }
    char pattern[] = "/tmp/sundrel-pg-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        problem_ = "no scratch folder for the cluster";
        return;
    }
    folder_ = pattern;
    // As root the folder must first belong to the postgres user, so initdb run as that user can
    // write into it.
    asPostgresUser_ = ::geteuid() == 0;
    if (asPostgresUser_) {
        const passwd* user = ::getpwnam("postgres");
        if (user == nullptr || ::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            problem_ = "no postgres user to run the server as";
            return;
        }
    }
    port_ = freePort();
    const std::string data = folder_ + "/data";
    std::string authentication = "--auth=trust";
    if (!password_.empty()) {
        const std::string file = folder_ + "/password";
        std::ofstream(file) << password_ << "\n";
        if (asPostgresUser_) {
            const passwd* user = ::getpwnam("postgres");
            if (user == nullptr || ::chown(file.c_str(), user->pw_uid, user->pw_gid) != 0) {
                problem_ = "cannot hand the password file to the postgres user";
                return;
            }
        }
        authentication = "--auth=scram-sha-256 --pwfile=" + file;
    }
    // -N: nothing synced to disk, a test cluster need not outlive a crash.
    run(binaries_ + "/initdb -N -D " + data + " -U sundrel " + authentication +
        " -E UTF8 --locale=C.UTF-8");
    if (!problem_.empty()) {
        return;
    }
    start();
}

void PostgresServer::start() {
    // -k puts the Unix socket in the scratch folder, and -w waits until the server is up, so
    // callers may connect at once.
    run(binaries_ + "/pg_ctl -D " + folder_ + "/data -l " + folder_ + "/log -w -o \"-p " +
        std::to_string(port_) + " -k " + folder_ + " -c listen_addresses=127.0.0.1" +
        " -c fsync=off\" start");
}

bool PostgresServer::restart() {
    // Cleared first, so an earlier problem does not make a good restart look failed.
    problem_.clear();
    run(binaries_ + "/pg_ctl -D " + folder_ + "/data -m fast -w stop");
    if (!problem_.empty()) {
        return false;
    }
    start();
    return problem_.empty();
}

PostgresServer::~PostgresServer() {
    if (!folder_.empty()) {
        // port_ is set only once the binaries, folder and owner are in place, so a stop is tried
        // only where a server may have been started; immediate mode skips the clean shutdown.
        if (port_ != 0) {
            problem_.clear();
            run(binaries_ + "/pg_ctl -D " + folder_ + "/data -m immediate -w stop");
        }
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

std::string PostgresServer::run(const std::string& command) const {
    // 2>&1 merges the command's error output, so a failure's problem holds initdb's or pg_ctl's
    // own messages.
    const std::string full = (asPostgresUser_ ? "runuser -u postgres -- " : "") + command + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(full.c_str(), "r"), ::pclose);
    std::string output;
    if (!pipe) {
        problem_ = "cannot run " + command;
        return output;
    }
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr) {
        output += chunk.data();
    }
    // release hands the stream to this pclose, whose exit status decides failure, so the
    // unique_ptr does not close it a second time.
    const int status = ::pclose(pipe.release());
    if (status != 0) {
        problem_ = command + " failed:\n" + output;
    }
    return output;
}

std::string PostgresServer::createDatabase() {
    // The counter names the databases runs_1, runs_2 and so on, one new database per call.
    const std::string name = "runs_" + std::to_string(++databases_);
    // createdb takes the password from its environment (a test cluster's).
    run((password_.empty() ? std::string() : "env PGPASSWORD='" + password_ + "' ") + binaries_ +
        "/createdb -h 127.0.0.1 -p " + std::to_string(port_) + " -U sundrel " + name);
    return "postgresql://sundrel@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

}  // namespace sundrel::testing
