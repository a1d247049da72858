#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sundrel::runs {

// Where a run library lives: one SQLite file, or a PostgreSQL database.
struct LibraryLocation {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    std::string path;  // SQLite: the file
    std::string host;  // PostgreSQL; empty: libpq's default (PGHOST, the service, the socket)
    int port = 0;      // 0: libpq's default (PGPORT, the service, 5432)
    std::string database;
    std::string user;
    // Best left empty: libpq then takes it from PGPASSWORD, the password
    // file (~/.pgpass or PGPASSFILE, or `passfile` below) or the service.
    std::string password;
    // libpq's connection parameters given in the URL's query: service,
    // passfile, sslmode, sslrootcert (in the order given).
    std::vector<std::pair<std::string, std::string>> options;

    // For messages: the file, or the URL with any password as ***.
    std::string describe() const;
};

// The file a library takes in a storage folder when nothing else is set.
inline constexpr const char* kDefaultLibraryFile = "runs.sqlite";

// `setting` as it may be shown on a terminal, in a log or on the status
// bar: a password in it (postgresql://user:PASSWORD@..., password=... in a
// query or a libpq connection string) replaced by ***. Every message that
// shows a location or a setting shows it through this (or describe()).
std::string withoutPassword(std::string_view setting);

// The library named by `setting` (config.ini chLibrary, or the environment's
// SUNDREL_LIBRARY for the tools): empty for `defaultFolder`/runs.sqlite,
// "sqlite:///path/file" or a plain path for a SQLite file,
// "postgresql://user@host:port/database" for a server, with its password
// best kept out of the URL (PGPASSWORD, ~/.pgpass, PGPASSFILE, ?passfile=)
// or everything in a service file: "postgresql:///?service=NAME". None for
// a text that names neither; with `error`, the reason (the setting shown
// without its password).
std::optional<LibraryLocation> libraryLocation(const std::string& setting,
                                               const std::string& defaultFolder);
std::optional<LibraryLocation> libraryLocation(const std::string& setting,
                                               const std::string& defaultFolder,
                                               std::string& error);

// The environment variable that points the tools at another library.
inline constexpr const char* kLibraryEnvironment = "SUNDREL_LIBRARY";

// The library a command-line tool uses: `option` (--library) when given,
// else the environment's SUNDREL_LIBRARY, else config.ini's chLibrary at
// `configPath` with its storage folder, else runs.sqlite in the working
// folder. None, with the reason in `error`, for a setting that names none
// or a chLibrary longer than config.ini's texts hold (refused, never cut).
std::optional<LibraryLocation> toolLibrary(const std::string& option, const std::string& configPath,
                                           std::string& error);

// When `setting` is config.ini's chLibrary as the settings record holds it
// (cut to 254 GBK bytes) and the file at `configPath` holds a longer one:
// the message that refuses it. None when the setting is whole.
std::optional<std::string> cutLibrarySetting(const std::string& setting,
                                             const std::string& configPath);

// A password in the tool's `--library` argument is overwritten in place
// (with '*'), so that `ps` and /proc/PID/cmdline no longer show it once the
// arguments are read; true when there was one, for a warning. The
// arguments must have been copied before.
bool hideLibraryPasswords(int argc, char** argv);

}  // namespace sundrel::runs
