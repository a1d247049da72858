/*
 * Keeps analysed runs in a SQLite file or a PostgreSQL database and reads them back. Opening
 * connects (a SQLite file's header is checked first), inspects what the database holds, and within
 * a schema transaction creates or migrates the tables step by step, refusing foreign, damaged or
 * newer databases before writing anything. A run is stored in one write transaction, its runs row
 * first and then each rail's file, profile, levels and sections; storing the same identity again
 * replaces the old rows under the same id. Reads run in read transactions, reopen a lost
 * connection once, and report rows that fail to decode or validate as damage.
 */
#include "runs/run_library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "library_connection.h"
#include "runs/run_rows.h"

namespace sundrel::runs {
namespace {
// A column decoded, not yet trusted: a number that is not one reads as NaN,
// an integer that is not one as kUndecoded (run_rows.h).
double realOf(const QVariant& value) {
    if (value.isNull()) {
        return std::nan("");
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : std::nan("");
}

// NULL gives nullopt while a value that does not convert gives an engaged NaN, so a nullable
// column such as window_share can be absent without a bad value hiding behind the absence.
std::optional<double> optionalRealOf(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional(realOf(value));
}

std::int64_t integerOf(const QVariant& value) {
    if (value.isNull()) {
        return kUndecoded;
    }
    // A floating value counts only when it is whole and below 9e18 in size, which keeps the cast
    // inside the int64 range: 3.0 gives 3, while 2.5, NaN or infinity give kUndecoded.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        return std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9e18
                   ? static_cast<std::int64_t>(number)
                   : kUndecoded;
    }
    // Any other type, text included, goes through toLongLong; text that is not an integer gives
    // kUndecoded.
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    return ok ? static_cast<std::int64_t>(number) : kUndecoded;
}

std::string textOf(const QVariant& value) {
    return value.toString().toStdString();
}

// An absent value binds as a NULL typed as double rather than an untyped null.
QVariant optionalValue(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

// The floats' own bytes in the host's byte order: n samples make n × sizeof(float) bytes;
// readRailRows hands them back untouched as a string.
QByteArray profileBytes(const std::vector<float>& samples) {
    QByteArray bytes(static_cast<qsizetype>(samples.size() * sizeof(float)), '\0');
    if (!samples.empty()) {  // an empty vector's data() may be null
        std::memcpy(bytes.data(), samples.data(), static_cast<std::size_t>(bytes.size()));
    }
    return bytes;
}

}  // namespace

namespace {

// Declared ahead because the migration list below names it as the data step of version 3.
bool mergeRunsOfTheSameRecordings(LibraryConnection& connection);

// What takes a library from one version to the next: statements, then
// (where the step needs more than SQL) a function over the data.
struct MigrationStep {
    QStringList statements;
    // Runs only after every statement of its step has succeeded; null when SQL is enough.
    bool (*then)(LibraryConnection& connection) = nullptr;
};

// The steps from one version to the next; the first makes version 1 from
// nothing.
std::vector<MigrationStep> migrations(const Dialect& d) {
    // Entry i of the list takes a library from version i to i + 1, so migrate indexes it by the
    // version it starts from; the Dialect gives each engine's id, real and blob column types.
    QStringList toVersion1 = {
        "CREATE TABLE library_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE runs (id " + d.id +
            ", identity TEXT NOT NULL UNIQUE, start_time TEXT NOT NULL, line TEXT NOT NULL,"
            " department TEXT NOT NULL, staff TEXT NOT NULL, forward INTEGER NOT NULL,"
            " start_m " +
            d.real + " NOT NULL, end_m " + d.real +
            " NOT NULL,"
            " metres_per_frame " +
            d.real + " NOT NULL, limit_1 " + d.real +
            " NOT NULL,"
            " limit_2 " +
            d.real + " NOT NULL, limit_3 " + d.real +
            " NOT NULL,"
            " limit_4 " +
            d.real + " NOT NULL, analysed_at TEXT NOT NULL)",
        "CREATE INDEX runs_by_line ON runs (line, start_time)",
        "CREATE TABLE run_files (run_id BIGINT NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
        " rail INTEGER NOT NULL, path TEXT NOT NULL, sha256 TEXT NOT NULL,"
        " PRIMARY KEY (run_id, rail))",
        "CREATE TABLE run_sections (run_id BIGINT NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
        " rail INTEGER NOT NULL, section INTEGER NOT NULL, band INTEGER NOT NULL,"
        " range_text TEXT NOT NULL, start_m " +
            d.real + " NOT NULL, end_m " + d.real + " NOT NULL, ratio " + d.real +
            " NOT NULL, peak_to_peak " + d.real +
            " NOT NULL,"
            " PRIMARY KEY (run_id, rail, section, band))",
        "INSERT INTO library_meta (name, value) VALUES ('schema_version', '1')",
    };
    // One nullable column per roughness band, level_0 upward; readRailRows and RailRowWriter build
    // the same list of names.
    QString levels;
    for (std::size_t b = 0; b < assessment::kRoughnessBandCount; ++b) {
        levels += ", level_" + QString::number(b) + " " + d.real;
    }
    // Each step ends by writing its own number into schema_version, so the version committed with
    // a step always names the tables and columns that step left.
    QStringList toVersion2 = {
        "ALTER TABLE runs ADD COLUMN acceptance TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE run_sections ADD COLUMN window_share " + d.real,
        "ALTER TABLE run_sections ADD COLUMN window_largest " + d.real + " NOT NULL DEFAULT 0",
        "ALTER TABLE run_files ADD COLUMN grind_length_m " + d.real + " NOT NULL DEFAULT 0",
        "CREATE TABLE run_spectra (run_id BIGINT NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
        " rail INTEGER NOT NULL, section INTEGER NOT NULL" +
            levels + ", PRIMARY KEY (run_id, rail, section))",
        "CREATE TABLE run_profiles (run_id BIGINT NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
        " rail INTEGER NOT NULL, first_m " +
            d.real + " NOT NULL, step_m " + d.real + " NOT NULL, samples " + d.blob +
            " NOT NULL, PRIMARY KEY (run_id, rail))",
        "UPDATE library_meta SET value = '2' WHERE name = 'schema_version'",
    };
    // Version 3 knows a run by its recordings alone, so that a change of the
    // acceptance settings judges the run again instead of adding another.
    QStringList toVersion3 = {
        "UPDATE library_meta SET value = '3' WHERE name = 'schema_version'",
    };
    // Version 4 keeps how each rail's profile was made.
    QStringList toVersion4 = {
        "ALTER TABLE run_files ADD COLUMN inversion TEXT NOT NULL DEFAULT ''",
        "UPDATE library_meta SET value = '4' WHERE name = 'schema_version'",
    };
    // Version 5 keeps the km-post corrections of runs (by their recordings,
    // every one made, the newest in force) and each line's chainage breaks.
    QStringList toVersion5 = {
        "CREATE TABLE run_corrections (identity TEXT NOT NULL, version INTEGER NOT NULL,"
        " start_km INTEGER, start_m " +
            d.real + ", forward INTEGER, end_km INTEGER, end_m " + d.real +
            ", markers TEXT NOT NULL, made_by TEXT NOT NULL, made_at TEXT NOT NULL,"
            " reason TEXT NOT NULL, PRIMARY KEY (identity, version))",
        "CREATE TABLE line_chainage (line TEXT NOT NULL, km INTEGER NOT NULL, length_m " + d.real +
            " NOT NULL, PRIMARY KEY (line, km))",
        "UPDATE library_meta SET value = '5' WHERE name = 'schema_version'",
    };
    // The merge of step 3 runs after its version update within the same transaction, so a failed
    // merge is rolled back together with that update.
    return {{toVersion1},
            {toVersion2},
            {toVersion3, mergeRunsOfTheSameRecordings},
            {toVersion4},
            {toVersion5}};
}

// The tables a library of each version holds.
std::vector<QString> tablesOfVersion(int version) {
    // inspect calls a library damaged when any table of its version is missing; versions 3 and 4
    // add none, and tables beyond these are never looked at.
    std::vector<QString> tables = {"library_meta", "runs", "run_files", "run_sections"};
    if (version >= 2) {
        tables.insert(tables.end(), {"run_spectra", "run_profiles"});
    }
    if (version >= 5) {
        tables.insert(tables.end(), {"run_corrections", "line_chainage"});
    }
    return tables;
}

// What a database holds, looked at before anything is written to it.
struct LibraryState {
    // Empty has no tables at all; Library holds library_meta with a schema_version of 1 or more;
    // Foreign has tables but no such version; Damaged and Unreadable come from a failed read or a
    // missing table.
    enum class What { Empty, Library, Foreign, Damaged, Unreadable };
    What what = What::Empty;
    int version = 0;     // of a library
    std::string detail;  // why foreign, damaged or unreadable
};

LibraryState inspect(LibraryConnection& connection) {
    using What = LibraryState::What;
    // Classes a failed query by the connection's last failure, Damaged when it reports damage and
    // Unreadable otherwise, with what was being done put before the error text.
    const auto failed = [&](const char* doing) {
        const Failure failure = connection.lastFailure();
        const std::string text = doing + std::string("：") + errorText(connection.lastError);
        if (failure == Failure::Damaged) {
            // A SQLite file began as one (prepareSqliteFile): one SQLite
            // cannot read is damaged.
            return LibraryState{What::Damaged, 0, text};
        }
        return LibraryState{What::Unreadable, 0, text};
    };
    QSqlQuery query(connection.database());
    // SQLite's own sqlite_ tables are left out; the underscore is escaped because LIKE reads a
    // bare one as any single character. On PostgreSQL only the current schema's tables are listed.
    const QString listing = connection.kind == Kind::Sqlite
                                ? QStringLiteral(
                                      "SELECT name FROM sqlite_master WHERE type = 'table'"
                                      " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")
                                : QStringLiteral(
                                      "SELECT table_name FROM information_schema.tables"
                                      " WHERE table_schema = current_schema()");
    if (!connection.execute(query, listing)) {
        return failed("无法列出表");
    }
    std::set<QString> tables;
    while (query.next()) {
        tables.insert(query.value(0).toString());
    }
    // Frees the result before the same query object runs the next statement.
    query.finish();
    // A database with no tables at all is taken as a new library, to be created.
    if (tables.empty()) {
        return {What::Empty, 0, {}};
    }
    if (tables.count(QStringLiteral("library_meta")) == 0) {
        return {What::Foreign, 0, "其中的表不是运行库的"};
    }
    if (!connection.execute(query, QStringLiteral("SELECT value FROM library_meta WHERE name = ?"),
                            {QStringLiteral("schema_version")})) {
        return failed("无法读取结构版本");
    }
    // No schema_version row, text that is not a number, or a number below 1 all read as foreign:
    // 'x' fails toInt and '0' fails the check.
    const std::optional<QString> stored =
        query.next() ? std::optional(query.value(0).toString()) : std::nullopt;
    query.finish();
    bool ok = false;
    const int version = stored ? stored->toInt(&ok) : 0;
    if (!ok || version < 1) {
        return {What::Foreign, 0, "没有运行库的结构版本"};
    }
    // Only versions this program knows are checked for their tables; a newer one comes back as
    // Library and settleSchema refuses it by its version.
    if (version <= RunLibrary::kSchemaVersion) {
        for (const QString& table : tablesOfVersion(version)) {
            if (tables.count(table) == 0) {
                return {What::Damaged, version, "缺少表 " + table.toStdString()};
            }
        }
    }
    return {What::Library, version, {}};
}

// Empty and Library give an empty text; settleSchema passes only the other states here.
std::string refusalOf(const LibraryState& state, const LibraryLocation& location) {
    switch (state.what) {
        case LibraryState::What::Foreign:
            return "运行库（" + location.describe() + "）不是本程序的运行库（" + state.detail +
                   "），未作任何改动";
        case LibraryState::What::Damaged:
            return "运行库已损坏（" + location.describe() + "）：" + state.detail +
                   "；未作任何改动";
        case LibraryState::What::Unreadable:
            return "运行库无法读取（" + location.describe() + "）：" + state.detail;
        default:
            return {};
    }
}

// A SQLite file before SQLite opens it: a missing one is created empty
// with the mode of the program's other new files (SQLite would give 0644
// less the umask; reports and config.ini get 0666 less the umask, so that
// a crew's shared folder under umask 002 stays writable by the group). An
// empty one is a new library; any other must start as SQLite files do.
bool prepareSqliteFile(const LibraryLocation& location, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path file(location.path);
    std::error_code ignored;
    if (file.has_parent_path()) {
        // Errors are ignored: a folder that cannot be made shows up as the open and stat below
        // failing, which leaves the report to SQLite.
        fs::create_directories(file.parent_path(), ignored);
    }
    // O_EXCL creates the file only when none is there, so an existing library is never truncated;
    // the umask trims the 0666.
    const int fd = ::open(location.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    struct stat status {};
    if (::stat(location.path.c_str(), &status) != 0) {
        return true;  // SQLite says why it cannot open it
    }
    if (!S_ISREG(status.st_mode)) {
        error = "运行库无法打开（" + location.describe() + "）：不是文件";
        return false;
    }
    // An existing empty file is opened as a new library; inspect finds no tables in it.
    if (status.st_size == 0) {
        return true;
    }
    // Room for the 100-byte SQLite database header.
    char header[100] = {};
    std::ifstream in(location.path, std::ios::binary);
    in.read(header, sizeof header);
    const auto got = static_cast<std::size_t>(in.gcount());
    // A file shorter than the buffer sets eof as well as fail, so only a failure that is not
    // end-of-file is left to SQLite; a short read goes on with the bytes got.
    if (!in && !in.eof()) {
        return true;  // unreadable: SQLite says so
    }
    static constexpr char kMagic[] = "SQLite format 3";  // and its NUL: 16 bytes
    // Fewer than 16 bytes, or 16 that differ from the magic with its NUL, mean some other kind of
    // file, refused without change.
    if (got < sizeof kMagic || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        error = "运行库（" + location.describe() +
                "）不是本程序的运行库（不是 SQLite 数据库文件），未作任何改动";
        return false;
    }
    // The magic is there but not a full 100-byte header: a SQLite file cut short, refused as
    // damaged.
    if (got < sizeof header) {
        error = "运行库已损坏（" + location.describe() + "）：文件不完整；未作任何改动";
        return false;
    }
    return true;
}

}  // namespace

void setPostgresServer(QSqlDatabase& db, const LibraryLocation& location) {
    db.setHostName(qs(location.host));
    // A port of 0 means none given; -1 leaves the driver's default.
    db.setPort(location.port != 0 ? location.port : -1);
    db.setDatabaseName(qs(location.database));
    db.setUserName(qs(location.user));
    db.setPassword(qs(location.password));
    // Qt hands the options to libpq's connection string (';' between
    // them); without a password given, libpq takes it from PGPASSWORD,
    // the password file or the service.
    QStringList options = {QStringLiteral("connect_timeout=3")};
    for (const auto& [name, value] : location.options) {
        // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes
        // are not doubled again: the value x\y'z goes out as 'x\\y\'z'.
        QString quoted = qs(value);
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
        options.append(qs(name) + "='" + quoted + "'");
    }
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

namespace {

std::unique_ptr<LibraryConnection> connectTo(const LibraryLocation& location,
                                             std::chrono::milliseconds lockWait,
                                             std::string& error) {
    auto connection = std::make_unique<LibraryConnection>();
    // Each connection gets a name of its own, since Qt keeps one database per name and adding
    // another under a used name replaces the first.
    connection->name = nextConnectionName();
    connection->kind = location.kind;
    connection->dialect = dialectOf(location.kind);
    connection->lockWait = lockWait;
    const bool postgres = location.kind == Kind::Postgres;
    connection->db = QSqlDatabase::addDatabase(postgres ? "QPSQL" : "QSQLITE", connection->name);
    QSqlDatabase& db = connection->db;
    // An invalid database here means Qt has no driver for the engine asked for.
    if (!db.isValid()) {
        error = std::string("运行库无法打开：缺少") + (postgres ? "PostgreSQL" : "SQLite") +
                "数据库驱动";
        return nullptr;
    }
    if (postgres) {
        setPostgresServer(db, location);
    } else {
        // A refused file is turned away before SQLite opens it, so nothing can be written to it.
        if (!prepareSqliteFile(location, error)) {
            return nullptr;
        }
        db.setDatabaseName(qs(location.path));
        // Another program writing: wait for it rather than fail at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockWait.count()));
    }
    if (!db.open()) {
        const QString text = db.lastError().text().trimmed();
        error = "运行库无法打开（" + location.describe() + "）" +
                (text.isEmpty() ? std::string() : "：" + text.toStdString());
        return nullptr;
    }
    connection->configure();
    return connection;
}

// Brings the schema from `from` to `to` within the transaction begun.
bool migrate(LibraryConnection& connection, int from, int to, std::string& error) {
    const std::vector<MigrationStep> steps = migrations(connection.dialect);
    for (int version = from; version < to; ++version) {
        const MigrationStep& step = steps[static_cast<std::size_t>(version)];
        for (const QString& statement : step.statements) {
            if (!connection.execute(statement)) {
                error = "运行库升级失败：" + errorText(connection.lastError);
                return false;
            }
        }
        if (step.then != nullptr && !step.then(connection)) {
            error = "运行库升级失败：" + errorText(connection.lastError);
            return false;
        }
    }
    return true;
}

// Creates or migrates the schema to `target` under the schema lock, looking
// again once it is held: of jobs that start together on a new library, one
// creates it and the others find it made. `exactlyNew`: only an empty
// database (createAtVersion).
bool settleSchema(LibraryConnection& connection, const LibraryLocation& location, int target,
                  bool exactlyNew, std::string& error) {
    using What = LibraryState::What;
    // Why a library in `state` is left alone; none when it can be created
    // or brought to `target`.
    const auto refusal = [&](const LibraryState& state) -> std::optional<std::string> {
        // createAtVersion wants a database without tables: an existing library is named as
        // existing, anything else by its own refusal.
        if (exactlyNew && state.what != What::Empty) {
            return state.what == What::Library ? std::string("运行库已存在")
                                               : refusalOf(state, location);
        }
        if (state.what != What::Empty && state.what != What::Library) {
            return refusalOf(state, location);
        }
        // Only a Library can reach this with a version, Empty having 0: a library written by a
        // newer program is refused and left as it is.
        if (state.version > RunLibrary::kSchemaVersion) {
            return "运行库（" + location.describe() + "）由较新版本的程序写入（结构版本" +
                   std::to_string(state.version) + "，本程序只认识到版本" +
                   std::to_string(RunLibrary::kSchemaVersion) + "），未作任何改动";
        }
        return std::nullopt;
    };
    LibraryState state = inspect(connection);
    if (const auto refused = refusal(state)) {
        error = *refused;
        return false;  // no lock taken, nothing written
    }
    // An open of a library already at or beyond the target takes no lock; createAtVersion always
    // goes on, to learn under the lock whether another job made the database first.
    if (!exactlyNew && state.what == What::Library && state.version >= target) {
        return true;  // the usual open: nothing to write
    }
    // A busy database is tried again up to three more times, four begins in all; any other failure
    // ends the attempt at once, classed as damaged or not writable.
    for (int attempt = 0;; ++attempt) {
        if (connection.begin(LibraryConnection::Transaction::Schema)) {
            break;
        }
        const Failure failure = connection.lastFailure();
        if (failure == Failure::Busy && attempt < 3) {
            continue;  // waited a whole lockWait already: a few more at most
        }
        error = (failure == Failure::Damaged ? "运行库已损坏（" : "运行库无法写入（") +
                location.describe() + "）：" + errorText(connection.lastError);
        return false;
    }
    // Another job may have created or migrated it while this one waited.
    state = inspect(connection);
    if (const auto refused = refusal(state)) {
        connection.rollback();
        error = *refused;
        return false;
    }
    // Migrates only when still below the target; if another job already did it, the commit just
    // ends the transaction. For createAtVersion, a library found made here is refused above as
    // existing.
    if (state.version < target && !migrate(connection, state.version, target, error)) {
        connection.rollback();
        error = "运行库（" + location.describe() + "）" + error;
        return false;
    }
    if (!connection.commit()) {
        error = "运行库无法写入（" + location.describe() + "）：" + errorText(connection.lastError);
        return false;
    }
    return true;
}

// Runs of the same recordings judged under other settings, as libraries
// before version 3 kept them, become one run: the newest judgement (the
// latest analysed_at, the later id of two alike) with every part of it,
// known by the recordings' identity. A run without files keeps its identity.
bool mergeRunsOfTheSameRecordings(LibraryConnection& connection) {
    struct Judged {
        std::string analysedAt;
        StoredRun recordings;  // the rails' sides and digests
    };
    // Runs by id in ascending order, each with the rails that run_files lists for it.
    std::map<std::int64_t, Judged> runs;
    QSqlQuery query(connection.database());
    if (!connection.execute(query, "SELECT id, analysed_at FROM runs")) {
        return false;
    }
    while (query.next()) {
        runs[query.value(0).toLongLong()].analysedAt = query.value(1).toString().toStdString();
    }
    if (!connection.execute(query,
                            "SELECT run_id, rail, sha256 FROM run_files ORDER BY run_id, rail")) {
        return false;
    }
    // File rows whose run_id has no runs row are skipped.
    while (query.next()) {
        const auto found = runs.find(query.value(0).toLongLong());
        if (found != runs.end()) {
            StoredRail rail;
            rail.side = static_cast<recording::RailSide>(query.value(1).toInt());
            rail.sha256 = query.value(2).toString().toStdString();
            found->second.recordings.rails.push_back(std::move(rail));
        }
    }
    query.finish();
    std::map<std::string, std::int64_t> newest;  // identity -> run kept
    std::vector<std::int64_t> merged;
    for (const auto& [id, judged] : runs) {  // by id: of two alike, the later wins
        if (judged.recordings.rails.empty()) {
            continue;
        }
        // The first run of an identity is kept for now; first tells whether this identity was new.
        const auto [kept, first] = newest.emplace(runIdentity(judged.recordings), id);
        if (first) {
            continue;
        }
        // analysed_at is compared as text, and an equal one goes to the later id, met here after
        // the kept one. E.g. ids 3 and 7 alike: 7 replaces 3 unless its analysed_at sorts before
        // 3's, and the loser's id goes to merged.
        if (judged.analysedAt >= runs.at(kept->second).analysedAt) {
            merged.push_back(kept->second);
            kept->second = id;
        } else {
            merged.push_back(id);
        }
    }
    // Each merged run's rows are deleted table by table, those referring to runs first and its
    // runs row last.
    for (const std::int64_t id : merged) {
        for (const char* table :
             {"run_files", "run_sections", "run_spectra", "run_profiles", "runs"}) {
            const QString column = std::strcmp(table, "runs") == 0 ? "id" : "run_id";
            if (!connection.execute(
                    QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, column),
                    {QVariant::fromValue(id)})) {
                return false;
            }
        }
    }
    // One UPDATE per identity, each naming the run kept for it; the map's keys are distinct, so
    // this loop gives no two runs the same identity.
    for (const auto& [identity, id] : newest) {
        if (!connection.execute("UPDATE runs SET identity = ? WHERE id = ?",
                                {qs(identity), QVariant::fromValue(id)})) {
            return false;
        }
    }
    return true;
}

// Names a run in a message: its start time and line.
std::string runName(const StoredRun& run) {
    // A missing start time shows as ?, and a missing line adds nothing.
    return (run.startTime.empty() ? std::string("?") : run.startTime) +
           (run.line.empty() ? std::string() : " " + run.line);
}

// What a failed read says: damaged, or not readable for another reason.
std::string readFailure(LibraryConnection& connection, const LibraryLocation& location) {
    const Failure failure = connection.lastFailure();
    return (failure == Failure::Damaged ? "运行库已损坏（" : "运行库无法读取（") +
           location.describe() + "）：" + errorText(connection.lastError);
}

// The run's own row; false on a failure (in c.lastError), `found` false
// when there is none.
bool readRunRow(LibraryConnection& c, QSqlQuery& query, const QVariant& runId, RunRow& run,
                bool& found) {
    if (!c.execute(query,
                   "SELECT identity, start_time, line, department, staff, forward, start_m,"
                   " end_m, metres_per_frame, limit_1, limit_2, limit_3, limit_4, analysed_at,"
                   " acceptance FROM runs WHERE id = ?",
                   {runId})) {
        return false;
    }
    found = query.next();
    if (!found) {
        return true;
    }
    // Values are decoded without checks: a bad number stays NaN or kUndecoded in the RunRow, and
    // when runFromRows rejects it load reports the library as damaged.
    run.identity = textOf(query.value(0));
    run.startTime = textOf(query.value(1));
    run.line = textOf(query.value(2));
    run.department = textOf(query.value(3));
    run.staff = textOf(query.value(4));
    run.forward = integerOf(query.value(5));
    run.startM = realOf(query.value(6));
    run.endM = realOf(query.value(7));
    run.metresPerFrame = realOf(query.value(8));
    // limit_1 to limit_4 are columns 9 to 12 of the select.
    for (int band = 0; band < 4; ++band) {
        run.limitsMm[static_cast<std::size_t>(band)] = realOf(query.value(9 + band));
    }
    run.analysedAt = textOf(query.value(13));
    run.acceptance = textOf(query.value(14));
    return true;
}

// The run's files, sections, roughness levels and, when asked, profiles, as
// their rows hold them; false on a failure (in c.lastError).
bool readRailRows(LibraryConnection& c, QSqlQuery& query, const QVariant& runId, bool withProfiles,
                  RunRows& rows) {
    if (!c.execute(query,
                   "SELECT rail, path, sha256, grind_length_m, inversion FROM run_files"
                   " WHERE run_id = ? ORDER BY rail",
                   {runId})) {
        return false;
    }
    // The same query object carries each statement in turn, so each result is read out before the
    // next execute replaces it.
    while (query.next()) {
        rows.files.push_back({integerOf(query.value(0)), textOf(query.value(1)),
                              textOf(query.value(2)), realOf(query.value(3)),
                              textOf(query.value(4))});
    }
    // Ordered by rail, section and band, so each section's band rows come together with their
    // bands in order.
    if (!c.execute(query,
                   "SELECT rail, section, band, range_text, start_m, end_m, ratio,"
                   " peak_to_peak, window_share, window_largest FROM run_sections"
                   " WHERE run_id = ? ORDER BY rail, section, band",
                   {runId})) {
        return false;
    }
    while (query.next()) {
        rows.sections.push_back({integerOf(query.value(0)), integerOf(query.value(1)),
                                 integerOf(query.value(2)), textOf(query.value(3)),
                                 realOf(query.value(4)), realOf(query.value(5)),
                                 realOf(query.value(6)), realOf(query.value(7)),
                                 optionalRealOf(query.value(8)), realOf(query.value(9))});
    }
    QString levels;
    for (std::size_t b = 0; b < assessment::kRoughnessBandCount; ++b) {
        levels += ", level_" + QString::number(b);
    }
    if (!c.execute(query, "SELECT rail, section" + levels + " FROM run_spectra WHERE run_id = ?",
                   {runId})) {
        return false;
    }
    while (query.next()) {
        SpectrumRow& row = rows.spectra.emplace_back();
        row.rail = integerOf(query.value(0));
        row.section = integerOf(query.value(1));
        // levelDb's size sets how many level columns are read, from column 2 on, matching the
        // level names added to the select.
        for (std::size_t b = 0; b < row.levelDb.size(); ++b) {
            row.levelDb[b] = optionalRealOf(query.value(static_cast<int>(2 + b)));
        }
    }
    // Without profiles the profile list stays empty and run_profiles is never queried.
    if (!withProfiles) {
        return true;
    }
    if (!c.execute(query,
                   "SELECT rail, first_m, step_m, samples FROM run_profiles WHERE run_id = ?",
                   {runId})) {
        return false;
    }
    while (query.next()) {
        // The blob is copied byte for byte into a string and left as raw bytes for runFromRows.
        const QByteArray bytes = query.value(3).toByteArray();
        rows.profiles.push_back(
            {integerOf(query.value(0)), realOf(query.value(1)), realOf(query.value(2)),
             std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))});
    }
    return true;
}

// The run's own row, inserted or (the same recordings judged anew, the
// newest judgement winning) updated with its rows below cleared; its id,
// or 0 with the failure in c.lastError.
std::int64_t writeRunRow(LibraryConnection& c, const StoredRun& run) {
    // The values shared by update and insert, in the column order of both statements; forward is
    // stored as 1 or 0.
    const QVariantList fields = {qs(run.startTime),
                                 qs(run.line),
                                 qs(run.department),
                                 qs(run.staff),
                                 run.forward ? 1 : 0,
                                 run.startM,
                                 run.endM,
                                 run.metresPerFrame,
                                 run.limitsMm[0],
                                 run.limitsMm[1],
                                 run.limitsMm[2],
                                 run.limitsMm[3],
                                 qs(run.analysedAt),
                                 qs(acceptanceText(run.acceptance))};
    QSqlQuery query(c.database());
    if (!c.execute(query, "SELECT id FROM runs WHERE identity = ?", {qs(run.identity)})) {
        return 0;
    }
    std::int64_t id = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    // The row keeps its id, and its rows in the other tables are deleted so writeRailRows writes
    // them fresh with nothing of the old judgement left.
    if (id != 0) {
        QVariantList values = fields;
        values.append(QVariant::fromValue(id));
        if (!c.execute(query,
                       "UPDATE runs SET start_time = ?, line = ?, department = ?, staff = ?,"
                       " forward = ?, start_m = ?, end_m = ?, metres_per_frame = ?,"
                       " limit_1 = ?, limit_2 = ?, limit_3 = ?, limit_4 = ?, analysed_at = ?,"
                       " acceptance = ? WHERE id = ?",
                       values)) {
            return 0;
        }
        for (const char* table : {"run_files", "run_sections", "run_spectra", "run_profiles"}) {
            if (!c.execute(query, QStringLiteral("DELETE FROM %1 WHERE run_id = ?").arg(table),
                           {QVariant::fromValue(id)})) {
                return 0;
            }
        }
        return id;
    }
    QVariantList values = {qs(run.identity)};
    values.append(fields);
    // RETURNING gives the new id from the insert itself; an insert that returns no row counts as a
    // failure.
    if (!c.execute(query,
                   "INSERT INTO runs (identity, start_time, line, department, staff,"
                   " forward, start_m, end_m, metres_per_frame, limit_1, limit_2,"
                   " limit_3, limit_4, analysed_at, acceptance) VALUES (?, ?, ?, ?, ?, ?,"
                   " ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
                   values) ||
        !query.next()) {
        return 0;
    }
    id = query.value(0).toLongLong();
    query.finish();
    return id;
}

// The statements that write a run's sections and roughness levels, prepared
// once for all its rows.
class RailRowWriter {
public:
    // Both queries belong to the connection's database; prepare must succeed before levels or
    // section is called.
    RailRowWriter(LibraryConnection& c, QVariant runId)
        : c_(c), runId_(std::move(runId)), sections_(c.database()), spectra_(c.database()) {}

    // The level columns and their marks follow the band count, so the spectra insert has three
    // fixed places plus one per band.
    bool prepare() {
        QString columns;
        QString marks;
        for (std::size_t b = 0; b < assessment::kRoughnessBandCount; ++b) {
            columns += ", level_" + QString::number(b);
            marks += ", ?";
        }
        return checked(sections_,
                       sections_.prepare(
                           "INSERT INTO run_sections (run_id, rail, section, band, range_text,"
                           " start_m, end_m, ratio, peak_to_peak, window_share, window_largest)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")) &&
               checked(spectra_, spectra_.prepare("INSERT INTO run_spectra (run_id, rail, section" +
                                                  columns + ") VALUES (?, ?, ?" + marks + ")"));
    }

    // One run_spectra row: run, rail, section, then one value per band, NULL where a level is
    // absent.
    bool levels(int rail, int section,
                const std::array<std::optional<double>, assessment::kRoughnessBandCount>& db) {
        spectra_.addBindValue(runId_);
        spectra_.addBindValue(rail);
        spectra_.addBindValue(section);
        for (const std::optional<double>& level : db) {
            spectra_.addBindValue(optionalValue(level));
        }
        return checked(spectra_, spectra_.exec());
    }

    // One run_sections row per band, four in all, each repeating the section's range and
    // positions, then the section's levels row under the same index.
    bool section(int rail, int index, const StoredSection& section) {
        for (std::size_t band = 0; band < 4; ++band) {
            const StoredBand& b = section.bands[band];
            for (const QVariant& value :
                 {runId_, QVariant(rail), QVariant(index), QVariant(static_cast<int>(band)),
                  QVariant(qs(section.range)), QVariant(section.startM), QVariant(section.endM),
                  QVariant(b.ratioPercent), QVariant(b.peakToPeakMm),
                  optionalValue(b.windowSharePercent), QVariant(b.windowLargestMm)}) {
                sections_.addBindValue(value);
            }
            if (!checked(sections_, sections_.exec())) {
                return false;
            }
        }
        return levels(rail, index, section.levelDb);
    }

    void finish() {
        sections_.finish();
        spectra_.finish();
    }

private:
    // Puts the failing statement's error where callers in this file look for failures,
    // c.lastError.
    bool checked(const QSqlQuery& query, bool ok) {
        if (!ok) {
            c_.lastError = query.lastError();
        }
        return ok;
    }

    LibraryConnection& c_;
    QVariant runId_;
    QSqlQuery sections_;
    QSqlQuery spectra_;
};

// Each rail's file, profile, levels and sections; false with the failure in
// c.lastError.
bool writeRailRows(LibraryConnection& c, const QVariant& runId, const StoredRun& run) {
    // Both statements are prepared once and used for every rail.
    RailRowWriter rows(c, runId);
    if (!rows.prepare()) {
        return false;
    }
    QSqlQuery query(c.database());
    for (const StoredRail& rail : run.rails) {
        const int side = static_cast<int>(rail.side);
        // For each rail: its file row, its profile, and its whole-run levels under section -1,
        // which keeps them apart from sections numbered from 0.
        if (!c.execute(query,
                       "INSERT INTO run_files (run_id, rail, path, sha256, grind_length_m,"
                       " inversion) VALUES (?, ?, ?, ?, ?, ?)",
                       {runId, side, qs(rail.path), qs(rail.sha256), rail.grindLengthM,
                        qs(rail.inversion)}) ||
            !c.execute(query,
                       "INSERT INTO run_profiles (run_id, rail, first_m, step_m, samples)"
                       " VALUES (?, ?, ?, ?, ?)",
                       {runId, side, rail.firstM, rail.stepM, profileBytes(rail.profileMm)}) ||
            !rows.levels(side, -1, rail.runLevelDb)) {
            // Returns without finishing the statements; the caller rolls the transaction back.
            return false;
        }
        // Sections are numbered by their place in rail.sections.
        for (std::size_t s = 0; s < rail.sections.size(); ++s) {
            if (!rows.section(side, static_cast<int>(s), rail.sections[s])) {
                return false;
            }
        }
    }
    rows.finish();
    query.finish();
    return true;
}

}  // namespace

RunLibrary::RunLibrary(LibraryLocation location, std::unique_ptr<LibraryConnection> connection)
    : location_(std::move(location)), connection_(std::move(connection)) {}

RunLibrary::~RunLibrary() = default;

std::unique_ptr<RunLibrary> RunLibrary::open(const LibraryLocation& location, std::string& error) {
    // The connection passes to the RunLibrary only after the schema is settled; if either step
    // fails it is dropped, with error set.
    std::unique_ptr<LibraryConnection> connection = connectTo(location, kDefaultLockWait, error);
    if (!connection || !settleSchema(*connection, location, kSchemaVersion, false, error)) {
        return nullptr;
    }
    return std::unique_ptr<RunLibrary>(new RunLibrary(location, std::move(connection)));
}

bool RunLibrary::createAtVersion(const LibraryLocation& location, int version, std::string& error) {
    std::unique_ptr<LibraryConnection> connection = connectTo(location, kDefaultLockWait, error);
    // The version is held to 1..kSchemaVersion, so 0 makes version 1 and too large a number makes
    // the newest; the connection is dropped on return.
    return connection &&
           settleSchema(*connection, location, std::clamp(version, 1, kSchemaVersion), true, error);
}

int RunLibrary::schemaVersion() const {
    // Inspects the database anew on each call; 0 when it no longer reads as a library, e.g. when
    // the read fails.
    const LibraryState state = inspect(*connection_);
    return state.what == LibraryState::What::Library ? state.version : 0;
}

void RunLibrary::setLockWait(std::chrono::milliseconds wait) {
    // lockWait_ is kept for store's messages; the connection takes the new wait and is configured
    // again.
    lockWait_ = wait;
    connection_->lockWait = wait;
    connection_->configure();
}

std::int64_t RunLibrary::store(const StoredRun& run, std::string& error) {
    error.clear();
    // A run that fails runProblem is refused before any transaction, so nothing is written.
    if (const std::optional<std::string> problem = runProblem(run)) {
        error =
            "运行（" + runName(run) + "）未存入运行库（" + location_.describe() + "）：" + *problem;
        return 0;
    }
    LibraryConnection& c = *connection_;
    // One attempt: the whole run in one transaction that holds the write
    // lock from its start; 0 with the failure in c.lastError.
    const auto attempt = [&]() -> std::int64_t {
        if (!c.begin(LibraryConnection::Transaction::Write, run.identity)) {
            return 0;
        }
        const std::int64_t id = writeRunRow(c, run);
        if (id == 0 || !writeRailRows(c, QVariant::fromValue(id), run)) {
            c.rollback();
            return 0;
        }
        return c.commit() ? id : 0;
    };
    std::int64_t stored = 0;
    // stored holds the id from the latest attempt; c.retrying decides whether a failed attempt is
    // repeated.
    if (c.retrying([&] { return (stored = attempt()) != 0; })) {
        return stored;
    }
    // A busy failure names the wait in whole seconds, lockWait_ divided by 1000: 2500 ms reads as
    // 2.
    const Failure failure = failureOf(c.kind, c.lastError);
    error = "运行（" + runName(run) + "）未存入运行库（" + location_.describe() + "）：" +
            (failure == Failure::Busy ? "另一程序一直占用着运行库，等候 " +
                                            std::to_string(lockWait_.count() / 1000) + " 秒未果："
                                      : std::string("无法写入：")) +
            errorText(c.lastError);
    return 0;
}

std::optional<StoredRun> RunLibrary::load(std::int64_t id, bool withProfiles, std::string* error) {
    LibraryConnection& c = *connection_;
    RunRows rows;
    rows.id = id;
    // The rows of the run in one read transaction, so that a store of the
    // same run in between is seen whole or not at all. False on a failure
    // (in c.lastError); `found` false when there is no such run.
    bool found = false;
    const auto read = [&]() -> bool {
        // Every attempt starts from empty rows, so a read repeated after a reopen adds nothing to
        // rows half-read before.
        rows = RunRows{};
        rows.id = id;
        found = false;
        if (!c.begin(LibraryConnection::Transaction::Read)) {
            return false;
        }
        const auto fail = [&] {
            c.rollback();
            return false;
        };
        const QVariant runId = QVariant::fromValue(id);
        QSqlQuery query(c.database());
        query.setForwardOnly(true);
        if (!readRunRow(c, query, runId, rows.run, found)) {
            return fail();
        }
        // Nothing below a missing run is read.
        if (found && !readRailRows(c, query, runId, withProfiles, rows)) {
            return fail();
        }
        query.finish();
        return c.commit();
    };
    // A connection already known to be lost is reopened first; a read that fails as Lost reopens
    // and reads once more, and only once.
    bool done = (!c.lost || c.reopen()) && read();
    if (!done && c.lastFailure() == Failure::Lost && c.reopen()) {
        done = read();
    }
    if (!done) {
        if (error != nullptr) {
            *error = readFailure(c, location_);
        }
        return std::nullopt;
    }
    // A missing run gives nullopt with error left as it was.
    if (!found) {
        return std::nullopt;
    }
    std::string problem;
    // Rows that do not make a valid run are reported as damage.
    std::optional<StoredRun> run = runFromRows(rows, problem);
    if (!run && error != nullptr) {
        *error = "运行库已损坏（" + location_.describe() + "）：" + problem;
    }
    if (run) {
        // The km-posts its positions read as: its line's chainage.
        std::optional<chainage::ChainageTable> table = chainage(run->line, problem);
        if (!table) {
            if (error != nullptr) {
                *error = problem;
            }
            return std::nullopt;
        }
        run->chainage = std::move(*table);
    }
    return run;
}

std::vector<RunLibrary::RunSummary> RunLibrary::runs(const std::string& line, std::string* error) {
    LibraryConnection& c = *connection_;
    std::vector<RunSummary> summaries;
    std::string problem;
    const auto read = [&]() -> bool {
        summaries.clear();
        if (!c.begin(LibraryConnection::Transaction::Read)) {
            return false;
        }
        // An empty line lists every run; otherwise the line is bound as a parameter.
        const bool all = line.empty();
        QSqlQuery query(c.database());
        query.setForwardOnly(true);
        if (!c.execute(query,
                       QStringLiteral("SELECT id, start_time, line, start_m, end_m, analysed_at,"
                                      " identity FROM runs%1 ORDER BY start_time, id")
                           .arg(all ? QString() : QStringLiteral(" WHERE line = ?")),
                       all ? QVariantList{} : QVariantList{qs(line)})) {
            c.rollback();
            return false;
        }
        while (query.next()) {
            RunSummary summary;
            summary.id = integerOf(query.value(0));
            summary.startTime = textOf(query.value(1));
            summary.line = textOf(query.value(2));
            summary.startM = realOf(query.value(3));
            summary.endM = realOf(query.value(4));
            summary.analysedAt = textOf(query.value(5));
            summary.identity = textOf(query.value(6));
            summaries.push_back(std::move(summary));
        }
        // Files are read for every run whatever the line and matched to summaries by id; each
        // run's paths come in rail order.
        if (!c.execute(query, "SELECT run_id, path FROM run_files ORDER BY run_id, rail")) {
            c.rollback();
            return false;
        }
        std::map<std::int64_t, std::vector<std::string>> files;
        while (query.next()) {
            files[integerOf(query.value(0))].push_back(textOf(query.value(1)));
        }
        query.finish();
        for (RunSummary& summary : summaries) {
            if (const auto found = files.find(summary.id); found != files.end()) {
                summary.files = std::move(found->second);
            }
        }
        return c.commit();
    };
    bool done = (!c.lost || c.reopen()) && read();
    if (!done && c.lastFailure() == Failure::Lost && c.reopen()) {
        done = read();
    }
    if (!done) {
        // A failed read sets problem, so anything half-read is cleared below.
        problem = readFailure(c, location_);
    }
    for (const RunSummary& summary : summaries) {
        if (!problem.empty()) {
            break;
        }
        // A single run with an id of 0 or less, an implausible position or more than two files
        // marks the whole library damaged, and no summaries are returned.
        if (summary.id <= 0 || !isPlausiblePosition(summary.startM) ||
            !isPlausiblePosition(summary.endM) || summary.files.size() > 2) {
            problem = "运行库已损坏（" + location_.describe() + "）：运行 " +
                      std::to_string(summary.id) + " 的编号、公里标或文件无效";
        }
    }
    if (!problem.empty()) {
        summaries.clear();
        if (error != nullptr) {
            *error = problem;
        }
    }
    return summaries;
}

std::optional<std::vector<RunLibrary::SectionValue>> RunLibrary::sectionValues(
    const std::string& line, double fromM, double toM, std::size_t band, std::string& error) {
    if (!isPlausiblePosition(fromM) || !isPlausiblePosition(toM)) {
        error = "公里标范围不是有限的数或超出 ±10000 km";
        return std::nullopt;
    }
    // Bands are numbered 0 to 3, the four that each stored section has.
    if (band > 3) {
        error = "波段应为 0..3";
        return std::nullopt;
    }
    LibraryConnection& c = *connection_;
    std::vector<SectionValue> values;
    // from and to may come in either order: 300 and 100 read as 100 to 300.
    const double low = std::min(fromM, toM);
    const double high = std::max(fromM, toM);
    // E.g. for 100..200, a section running from 250 down to 190 is taken, its smaller end 190 ≤
    // 200 and its larger 250 ≥ 100; a section ending exactly at 100 is taken too.
    const auto read = [&]() -> bool {
        values.clear();
        QSqlQuery query(c.database());
        query.setForwardOnly(true);
        // A section overlaps when it starts before the range ends and ends
        // after it starts, whichever way its positions run.
        if (!c.execute(query,
                       "SELECT r.id, r.start_time, s.rail, s.start_m, s.end_m, s.window_largest,"
                       " s.window_share, r.acceptance"
                       " FROM runs r JOIN run_sections s ON s.run_id = r.id"
                       " WHERE r.line = ? AND s.band = ?"
                       " AND (CASE WHEN s.start_m < s.end_m THEN s.start_m ELSE s.end_m END) <= ?"
                       " AND (CASE WHEN s.start_m < s.end_m THEN s.end_m ELSE s.start_m END) >= ?"
                       " ORDER BY r.start_time, r.id, s.rail, s.section",
                       {qs(line), static_cast<int>(band), high, low})) {
            return false;
        }
        while (query.next()) {
            SectionValue value;
            value.runId = integerOf(query.value(0));
            value.startTime = textOf(query.value(1));
            const std::int64_t side = integerOf(query.value(2));
            // Sides other than 1 and 2 become None, which the check below reports as damage.
            value.side = side == 1 || side == 2 ? static_cast<recording::RailSide>(side)
                                                : recording::RailSide::None;
            value.startM = realOf(query.value(3));
            value.endM = realOf(query.value(4));
            value.peakToPeakMm = realOf(query.value(5));
            value.windowSharePercent = optionalRealOf(query.value(6));
            const auto acceptance = acceptanceOfText(textOf(query.value(7)));
            if (!acceptance) {
                value.runId = 0;  // reported damaged below
            } else {
                value.statistic = acceptance->statistic;
            }
            values.push_back(value);
        }
        query.finish();
        return true;
    };
    bool done = (!c.lost || c.reopen()) && read();
    if (!done && c.lastFailure() == Failure::Lost && c.reopen()) {
        done = read();
    }
    if (!done) {
        error = readFailure(c, location_);
        return std::nullopt;
    }
    // Every value must be sound or none is returned: peak-to-peak lies between 0 and
    // kLargestPeakToPeakMm, and a share between 0 and 100.000001, a margin above 100 for rounding.
    for (const SectionValue& value : values) {
        const bool sound =
            value.runId > 0 && value.side != recording::RailSide::None &&
            isPlausiblePosition(value.startM) && isPlausiblePosition(value.endM) &&
            std::isfinite(value.peakToPeakMm) && value.peakToPeakMm >= 0 &&
            value.peakToPeakMm <= kLargestPeakToPeakMm &&
            (!value.windowSharePercent ||
             (std::isfinite(*value.windowSharePercent) && *value.windowSharePercent >= 0 &&
              *value.windowSharePercent <= 100.000001));
        if (!sound) {
            error = "运行库已损坏（" + location_.describe() + "）：运行 " +
                    std::to_string(value.runId) + " 的区段位置或数值无效";
            return std::nullopt;
        }
    }
    return values;
}

}  // namespace sundrel::runs
