#pragma once

#include <optional>
#include <string>

namespace sundrel::runs {

// Where a run library lives: one SQLite file, or a PostgreSQL database.
struct LibraryLocation {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    std::string path;  // SQLite: the file
    std::string host;  // PostgreSQL
    int port = 5432;
    std::string database;
    std::string user;
    std::string password;

    // For messages: the file, or postgresql://user@host:port/database
    // (never the password).
    std::string describe() const;
};

// The file a library takes in a storage folder when nothing else is set.
inline constexpr const char* kDefaultLibraryFile = "runs.sqlite";

// The library named by `setting` (config.ini chLibrary, or the environment's
// SUNDREL_LIBRARY for the tools): empty for `defaultFolder`/runs.sqlite,
// "sqlite:///path/file" or a plain path for a SQLite file,
// "postgresql://user:password@host:port/database" for a server. None for a
// text that names neither.
std::optional<LibraryLocation> libraryLocation(const std::string& setting,
                                               const std::string& defaultFolder);

// The environment variable that points the tools at another library.
inline constexpr const char* kLibraryEnvironment = "SUNDREL_LIBRARY";

// The library a command-line tool uses: `option` (--library) when given,
// else the environment's SUNDREL_LIBRARY, else config.ini's chLibrary at
// `configPath` with its storage folder, else runs.sqlite in the working
// folder. None, with the reason in `error`, for a setting that names none.
std::optional<LibraryLocation> toolLibrary(const std::string& option, const std::string& configPath,
                                           std::string& error);

}  // namespace sundrel::runs
