// The run library opened for reading only, and its change stamp: kept
// apart from run_library.cpp, which creates, migrates and writes.
#include <sys/stat.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "library_connection.h"
#include "runs/run_library.h"

namespace sundrel::runs {
namespace {

// The schema version a library says it has; none when it says none (not
// a run library, or unreadable).
std::optional<int> storedSchemaVersion(LibraryConnection& connection) {
    QSqlQuery query(connection.database());
    if (!connection.execute(query, QStringLiteral("SELECT value FROM library_meta WHERE name = ?"),
                            {QStringLiteral("schema_version")}) ||
        !query.next()) {
        return std::nullopt;
    }
    bool ok = false;
    const int version = query.value(0).toString().toInt(&ok);
    query.finish();
    return ok && version >= 1 ? std::optional(version) : std::nullopt;
}

std::unique_ptr<LibraryConnection> connectReadOnly(const LibraryLocation& location,
                                                   std::string& error) {
    auto connection = std::make_unique<LibraryConnection>();
    connection->name = nextConnectionName();
    connection->kind = location.kind;
    connection->dialect = dialectOf(location.kind);
    const bool postgres = location.kind == Kind::Postgres;
    connection->db = QSqlDatabase::addDatabase(postgres ? "QPSQL" : "QSQLITE", connection->name);
    QSqlDatabase& db = connection->db;
    if (!db.isValid()) {
        error = "运行库无法打开：缺少数据库驱动";
        return nullptr;
    }
    if (postgres) {
        setPostgresServer(db, location);
    } else {
        // An empty file would read as an empty library: refused as missing.
        struct stat status {};
        if (::stat(location.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_size == 0) {
            error = "运行库（" + location.describe() + "）不存在或为空";
            return nullptr;
        }
        db.setDatabaseName(qs(location.path));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(connection->lockWait.count()));
    }
    if (!db.open()) {
        error = "运行库无法打开（" + location.describe() + "）：" + errorText(db.lastError());
        return nullptr;
    }
    connection->configure();
    if (postgres &&
        (!connection->execute(
             QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")) ||
         !connection->execute(QStringLiteral("SET default_transaction_read_only = on")))) {
        error = "运行库无法只读打开（" + location.describe() + "）：" +
                errorText(connection->lastError);
        return nullptr;
    }
    return connection;
}

}  // namespace

std::unique_ptr<RunLibrary> RunLibrary::openReadOnly(const LibraryLocation& location,
                                                     std::string& error) {
    std::unique_ptr<LibraryConnection> connection = connectReadOnly(location, error);
    if (!connection) {
        return nullptr;
    }
    const std::optional<int> version = storedSchemaVersion(*connection);
    if (!version) {
        error = "运行库（" + location.describe() + "）不是本程序的运行库或无法读取";
        return nullptr;
    }
    if (*version < kSchemaVersion) {
        error = "运行库（" + location.describe() + "）结构版本较旧（" + std::to_string(*version) +
                "），只读打开不升级：请先用本程序打开一次";
        return nullptr;
    }
    if (*version > kSchemaVersion) {
        error = "运行库（" + location.describe() + "）由较新版本的程序写入（结构版本" +
                std::to_string(*version) + "）";
        return nullptr;
    }
    return std::unique_ptr<RunLibrary>(new RunLibrary(location, std::move(connection)));
}

std::optional<std::string> RunLibrary::changeStamp(std::string& error) {
    LibraryConnection& c = *connection_;
    const auto read = [&]() -> std::optional<std::string> {
        QSqlQuery query(c.database());
        if (!c.execute(query, QStringLiteral(
                                  "SELECT (SELECT COUNT(*) FROM runs), (SELECT MAX(id) FROM runs),"
                                  " (SELECT MAX(analysed_at) FROM runs),"
                                  " (SELECT COUNT(*) FROM run_corrections),"
                                  " (SELECT MAX(made_at) FROM run_corrections),"
                                  " (SELECT COUNT(*) FROM line_chainage),"
                                  " (SELECT SUM(length_m) FROM line_chainage)")) ||
            !query.next()) {
            return std::nullopt;
        }
        QStringList parts;
        for (int column = 0; column < 7; ++column) {
            parts << query.value(column).toString();
        }
        query.finish();
        return parts.join(QLatin1Char('|')).toStdString();
    };
    std::optional<std::string> stamp = (!c.lost || c.reopen()) ? read() : std::nullopt;
    if (!stamp && c.lastFailure() == Failure::Lost && c.reopen()) {
        stamp = read();
    }
    if (!stamp) {
        error = "运行库无法读取（" + location_.describe() + "）：" + errorText(c.lastError);
    }
    return stamp;
}

}  // namespace sundrel::runs
