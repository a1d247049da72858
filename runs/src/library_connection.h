#pragma once

// The run library's connection to its database, shared by the files that
// read and write it; private to the library.
#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "runs/run_library.h"

namespace sundrel::runs {

using Kind = LibraryLocation::Kind;
using Clock = std::chrono::steady_clock;

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The column types that differ between the two databases.
struct Dialect {
    QString id;
    QString real;
    QString blob;
};

inline Dialect dialectOf(Kind kind) {
    if (kind == Kind::Postgres) {
        return {"BIGSERIAL PRIMARY KEY", "DOUBLE PRECISION", "BYTEA"};
    }
    return {"INTEGER PRIMARY KEY", "REAL", "BLOB"};
}

// PostgreSQL advisory locks of the library, (namespace, key): one for
// creating and migrating the schema, one per run identity for storing.
inline constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(1398099524, 0)";
inline constexpr const char* kStoreLock = "SELECT pg_advisory_xact_lock(1398099525, hashtext(?))";

// What a failed statement means for what is done next.
enum class Failure {
    None,
    Busy,     // another writer holds the library: wait and try again
    Lost,     // the server went away: connect again
    Damaged,  // the database says its file is corrupt
    Other,
};

inline Failure failureOf(Kind kind, const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    if (kind == Kind::Sqlite) {
        bool ok = false;
        const int primary = code.toInt(&ok) & 0xff;  // extended codes carry it in the low byte
        if (!ok) {
            return Failure::Other;
        }
        if (primary == 5 || primary == 6) {  // SQLITE_BUSY, SQLITE_LOCKED
            return Failure::Busy;
        }
        if (primary == 11 || primary == 26) {  // SQLITE_CORRUPT, SQLITE_NOTADB
            return Failure::Damaged;
        }
        return Failure::Other;
    }
    // SQLSTATE: serialization failure, deadlock, lock not available; the
    // connection's class 08 and the server's shutdowns (57P01..57P03).
    if (code == "40001" || code == "40P01" || code == "55P03") {
        return Failure::Busy;
    }
    if (code.startsWith("08") || code.startsWith("57P0")) {
        return Failure::Lost;
    }
    if (code == "XX001" || code == "XX002") {  // data_corrupted, index_corrupted
        return Failure::Damaged;
    }
    return error.type() == QSqlError::ConnectionError ? Failure::Lost : Failure::Other;
}

inline std::string errorText(const QSqlError& error) {
    return error.text().trimmed().toStdString();
}

inline QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("sundrel-runs-%1").arg(counter.fetchAndAddRelaxed(1));
}

// One named connection of Qt's, closed and removed with the library.
struct LibraryConnection {
    QString name;
    Kind kind = Kind::Sqlite;
    Dialect dialect;
    std::chrono::milliseconds lockWait = RunLibrary::kDefaultLockWait;
    bool lost = false;  // the server went away: open again before the next use
    QSqlError lastError;

    // The connection, held rather than looked up by name at every statement
    // (which takes Qt's lock of all connections of the process).
    QSqlDatabase db;

    QSqlDatabase database() const { return db; }

    ~LibraryConnection() {
        if (db.isValid()) {
            db.close();
        }
        db = QSqlDatabase();  // the last handle: the connection can go
        QSqlDatabase::removeDatabase(name);
    }

    // A statement with its values bound in order; false with lastError set.
    bool execute(QSqlQuery& query, const QString& sql, const QVariantList& values = {}) {
        if (values.isEmpty()) {  // not prepared: PostgreSQL prepares no BEGIN or SET
            if (!query.exec(sql)) {
                lastError = query.lastError();
                return false;
            }
            return true;
        }
        if (!query.prepare(sql)) {
            lastError = query.lastError();
            return false;
        }
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        if (!query.exec()) {
            lastError = query.lastError();
            return false;
        }
        return true;
    }
    bool execute(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query(database());
        const bool done = execute(query, sql, values);
        query.finish();
        return done;
    }

    // What the last failure means; a PostgreSQL connection that no longer
    // answers is lost whatever the failure said.
    Failure lastFailure() {
        Failure failure = failureOf(kind, lastError);
        if (kind == Kind::Postgres && failure != Failure::Lost) {
            // Within a failed transaction the server refuses every statement
            // (25P02) but still answers.
            QSqlQuery ping(database());
            if (!ping.exec(QStringLiteral("SELECT 1")) &&
                ping.lastError().nativeErrorCode() != QStringLiteral("25P02")) {
                failure = Failure::Lost;
            }
        }
        if (failure == Failure::Lost) {
            lost = true;
        }
        return failure;
    }

    // The session's settings: foreign keys on SQLite, how long to wait for
    // a lock.
    void configure() {
        if (kind == Kind::Sqlite) {
            execute(QStringLiteral("PRAGMA foreign_keys = ON"));
            execute(QStringLiteral("PRAGMA busy_timeout = %1").arg(lockWait.count()));
        } else {
            execute(QStringLiteral("SET lock_timeout = %1").arg(lockWait.count()));
        }
    }

    // A lost connection opened again; false when the server still does not answer.
    bool reopen() {
        db.close();
        if (!db.open()) {
            lastError = db.lastError();
            return false;
        }
        lost = false;
        configure();
        return true;
    }

    enum class Transaction { Read, Write, Schema };
    // Begins a transaction; a write takes the library's write lock at once
    // (SQLite: BEGIN IMMEDIATE, for a read before the first write would
    // otherwise meet another writer with SQLITE_BUSY at once instead of
    // waiting; PostgreSQL: the advisory lock of the run or the schema).
    bool begin(Transaction transaction, const std::string& identity = {}) {
        if (kind == Kind::Sqlite) {
            return execute(transaction == Transaction::Read ? QStringLiteral("BEGIN")
                                                            : QStringLiteral("BEGIN IMMEDIATE"));
        }
        if (transaction == Transaction::Read) {
            return execute(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        }
        if (!execute(QStringLiteral("BEGIN"))) {
            return false;
        }
        const bool locked = transaction == Transaction::Schema
                                ? execute(QString::fromLatin1(kSchemaLock))
                                : execute(QString::fromLatin1(kStoreLock), {qs(identity)});
        if (!locked) {
            rollback();
        }
        return locked;
    }
    bool commit() {
        if (execute(QStringLiteral("COMMIT"))) {
            return true;
        }
        rollback();
        return false;
    }
    void rollback() {
        const QSqlError kept = lastError;  // the failure that led here
        execute(QStringLiteral("ROLLBACK"));
        lastError = kept;
    }

    // Runs `attempt` (one whole transaction; false with the failure in
    // lastError) until it succeeds: again while another writer holds the
    // library, up to lockWait, and after opening a lost connection again,
    // twice. False with the last failure in lastError.
    bool retrying(const std::function<bool()>& attempt) {
        const Clock::time_point deadline = Clock::now() + lockWait;
        for (int tries = 1;; ++tries) {
            if (lost && !reopen()) {
                return false;  // the server still does not answer
            }
            if (attempt()) {
                return true;
            }
            const Failure failure = lastFailure();
            const bool again = (failure == Failure::Lost && tries < 3) ||
                               (failure == Failure::Busy && Clock::now() < deadline);
            if (!again) {
                return false;
            }
            if (failure == Failure::Busy) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20 * std::min(tries, 10)));
            }
        }
    }
};

// The server, database, user and libpq options of a PostgreSQL location,
// given to `db` before it opens.
void setPostgresServer(QSqlDatabase& db, const LibraryLocation& location);

}  // namespace sundrel::runs
