#include "runs/run_library.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "core/number_text.h"

namespace sundrel::runs {
namespace {

using Kind = LibraryLocation::Kind;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The column types that differ between the two databases.
struct Dialect {
    QString id;
    QString real;
    QString blob;
};

Dialect dialectOf(Kind kind) {
    if (kind == Kind::Postgres) {
        return {"BIGSERIAL PRIMARY KEY", "DOUBLE PRECISION", "BYTEA"};
    }
    return {"INTEGER PRIMARY KEY", "REAL", "BLOB"};
}

bool mergeRunsOfTheSameRecordings(QSqlDatabase& db, std::string& error);

// What takes a library from one version to the next: statements, then
// (where the step needs more than SQL) a function over the data.
struct MigrationStep {
    QStringList statements;
    bool (*then)(QSqlDatabase& db, std::string& error) = nullptr;
};

// The steps from one version to the next; the first makes version 1 from
// nothing.
std::vector<MigrationStep> migrations(const Dialect& d) {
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
    QString levels;
    for (std::size_t b = 0; b < analysis::kRoughnessBandCount; ++b) {
        levels += ", level_" + QString::number(b) + " " + d.real;
    }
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
    return {{toVersion1}, {toVersion2}, {toVersion3, mergeRunsOfTheSameRecordings}};
}

std::string acceptanceText(const analysis::AcceptanceSettings& a) {
    std::string text;
    for (std::size_t band = 0; band < 4; ++band) {
        text +=
            core::fixedText(a.windowMm[band], 3) + " " + core::fixedText(a.limitMm[band], 6) + " ";
    }
    return text + core::fixedText(a.allowedSharePercent, 3);
}

analysis::AcceptanceSettings acceptanceOf(const std::string& text) {
    analysis::AcceptanceSettings a = analysis::defaultAcceptanceSettings();
    const QStringList parts = qs(text).split(' ', Qt::SkipEmptyParts);
    if (parts.size() == 9) {
        for (std::size_t band = 0; band < 4; ++band) {
            a.windowMm[band] = parts[static_cast<qsizetype>(2 * band)].toDouble();
            a.limitMm[band] = parts[static_cast<qsizetype>(2 * band + 1)].toDouble();
        }
        a.allowedSharePercent = parts[8].toDouble();
    }
    return a;
}

QVariant optionalValue(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

std::optional<double> optionalOf(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional(value.toDouble());
}

QByteArray profileBytes(const std::vector<float>& samples) {
    QByteArray bytes(static_cast<qsizetype>(samples.size() * sizeof(float)), '\0');
    if (!samples.empty()) {  // an empty vector's data() may be null
        std::memcpy(bytes.data(), samples.data(), static_cast<std::size_t>(bytes.size()));
    }
    return bytes;
}

std::vector<float> profileOf(const QByteArray& bytes) {
    std::vector<float> samples(static_cast<std::size_t>(bytes.size()) / sizeof(float));
    if (!samples.empty()) {
        std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    }
    return samples;
}

}  // namespace

// One named connection of Qt's, closed and removed with the library.
struct LibraryConnection {
    QString name;
    Kind kind = Kind::Sqlite;
    Dialect dialect;

    QSqlDatabase database() const { return QSqlDatabase::database(name, false); }

    ~LibraryConnection() {
        {
            QSqlDatabase db = database();
            if (db.isValid()) {
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
};

namespace {

QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("sundrel-runs-%1").arg(counter.fetchAndAddRelaxed(1));
}

std::string describeError(const std::string& what, const QSqlError& error) {
    const QString text = error.text().trimmed();
    return what + (text.isEmpty() ? std::string() : "：" + text.toStdString());
}

std::unique_ptr<LibraryConnection> connectTo(const LibraryLocation& location, std::string& error) {
    auto connection = std::make_unique<LibraryConnection>();
    connection->name = nextConnectionName();
    connection->kind = location.kind;
    connection->dialect = dialectOf(location.kind);
    const bool postgres = location.kind == Kind::Postgres;
    QSqlDatabase db = QSqlDatabase::addDatabase(postgres ? "QPSQL" : "QSQLITE", connection->name);
    if (!db.isValid()) {
        error = std::string("运行库无法打开：缺少") + (postgres ? "PostgreSQL" : "SQLite") +
                "数据库驱动";
        return nullptr;
    }
    if (postgres) {
        db.setHostName(qs(location.host));
        db.setPort(location.port);
        db.setDatabaseName(qs(location.database));
        db.setUserName(qs(location.user));
        db.setPassword(qs(location.password));
        db.setConnectOptions(QStringLiteral("connect_timeout=3"));
    } else {
        std::error_code ignored;
        const std::filesystem::path file(location.path);
        if (file.has_parent_path()) {
            std::filesystem::create_directories(file.parent_path(), ignored);
        }
        db.setDatabaseName(qs(location.path));
        // Another program writing: wait a little rather than fail at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    }
    if (!db.open()) {
        error = describeError("运行库无法打开（" + location.describe() + "）", db.lastError());
        return nullptr;
    }
    if (!postgres) {
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    return connection;
}

// The version a library holds; 0 for an empty one, none when unreadable.
std::optional<int> storedVersion(const QSqlDatabase& db) {
    if (!db.tables().contains(QStringLiteral("library_meta"))) {
        return db.tables().isEmpty() ? std::optional(0) : std::nullopt;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT value FROM library_meta WHERE name = ?"));
    query.addBindValue(QStringLiteral("schema_version"));
    if (!query.exec() || !query.next()) {
        return std::nullopt;
    }
    bool ok = false;
    const int version = query.value(0).toString().toInt(&ok);
    return ok ? std::optional(version) : std::nullopt;
}

// Brings the schema from `from` to `to` in one transaction.
bool migrate(LibraryConnection& connection, int from, int to, std::string& error) {
    QSqlDatabase db = connection.database();
    const std::vector<MigrationStep> steps = migrations(connection.dialect);
    if (!db.transaction()) {
        error = describeError("运行库无法写入", db.lastError());
        return false;
    }
    for (int version = from; version < to; ++version) {
        const MigrationStep& step = steps[static_cast<std::size_t>(version)];
        for (const QString& statement : step.statements) {
            QSqlQuery query(db);
            if (!query.exec(statement)) {
                error = describeError("运行库升级失败", query.lastError());
                db.rollback();
                return false;
            }
        }
        if (step.then != nullptr && !step.then(db, error)) {
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        error = describeError("运行库无法写入", db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

// A statement run with its values bound in order; false with `error` set.
bool execute(QSqlQuery& query, const QString& sql, const QVariantList& values, std::string& error) {
    if (!query.prepare(sql)) {
        error = describeError("运行库无法写入", query.lastError());
        return false;
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        error = describeError("运行库无法写入", query.lastError());
        return false;
    }
    return true;
}

// Runs of the same recordings judged under other settings, as libraries
// before version 3 kept them, become one run: the newest judgement (the
// latest analysed_at, the later id of two alike) with every part of it,
// known by the recordings' identity. A run without files keeps its identity.
bool mergeRunsOfTheSameRecordings(QSqlDatabase& db, std::string& error) {
    struct Judged {
        std::string analysedAt;
        StoredRun recordings;  // the rails' sides and digests
    };
    std::map<std::int64_t, Judged> runs;
    QSqlQuery query(db);
    if (!execute(query, "SELECT id, analysed_at FROM runs", {}, error)) {
        return false;
    }
    while (query.next()) {
        runs[query.value(0).toLongLong()].analysedAt = query.value(1).toString().toStdString();
    }
    if (!execute(query, "SELECT run_id, rail, sha256 FROM run_files ORDER BY run_id, rail", {},
                 error)) {
        return false;
    }
    while (query.next()) {
        const auto found = runs.find(query.value(0).toLongLong());
        if (found != runs.end()) {
            StoredRail rail;
            rail.side = static_cast<recording::RailSide>(query.value(1).toInt());
            rail.sha256 = query.value(2).toString().toStdString();
            found->second.recordings.rails.push_back(std::move(rail));
        }
    }
    std::map<std::string, std::int64_t> newest;  // identity -> run kept
    std::vector<std::int64_t> merged;
    for (const auto& [id, judged] : runs) {  // by id: of two alike, the later wins
        if (judged.recordings.rails.empty()) {
            continue;
        }
        const auto [kept, first] = newest.emplace(runIdentity(judged.recordings), id);
        if (first) {
            continue;
        }
        if (judged.analysedAt >= runs.at(kept->second).analysedAt) {
            merged.push_back(kept->second);
            kept->second = id;
        } else {
            merged.push_back(id);
        }
    }
    for (const std::int64_t id : merged) {
        for (const char* table :
             {"run_files", "run_sections", "run_spectra", "run_profiles", "runs"}) {
            const QString column = std::strcmp(table, "runs") == 0 ? "id" : "run_id";
            if (!execute(query, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, column),
                         {QVariant::fromValue(id)}, error)) {
                return false;
            }
        }
    }
    for (const auto& [identity, id] : newest) {
        if (!execute(query, "UPDATE runs SET identity = ? WHERE id = ?",
                     {qs(identity), QVariant::fromValue(id)}, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace

RunLibrary::RunLibrary(LibraryLocation location, std::unique_ptr<LibraryConnection> connection)
    : location_(std::move(location)), connection_(std::move(connection)) {}

RunLibrary::~RunLibrary() = default;

std::unique_ptr<RunLibrary> RunLibrary::open(const LibraryLocation& location, std::string& error) {
    std::unique_ptr<LibraryConnection> connection = connectTo(location, error);
    if (!connection) {
        return nullptr;
    }
    const std::optional<int> version = storedVersion(connection->database());
    if (!version) {
        error = "运行库（" + location.describe() + "）不是本程序的运行库，未作任何改动";
        return nullptr;
    }
    if (*version > kSchemaVersion) {
        error = "运行库（" + location.describe() + "）由较新版本的程序写入（结构版本" +
                std::to_string(*version) + "，本程序只认识到版本" + std::to_string(kSchemaVersion) +
                "），未作任何改动";
        return nullptr;
    }
    if (*version < kSchemaVersion && !migrate(*connection, *version, kSchemaVersion, error)) {
        return nullptr;
    }
    return std::unique_ptr<RunLibrary>(new RunLibrary(location, std::move(connection)));
}

bool RunLibrary::createAtVersion(const LibraryLocation& location, int version, std::string& error) {
    std::unique_ptr<LibraryConnection> connection = connectTo(location, error);
    if (!connection) {
        return false;
    }
    const std::optional<int> stored = storedVersion(connection->database());
    if (stored != 0) {
        error = "运行库已存在";
        return false;
    }
    return migrate(*connection, 0, std::clamp(version, 1, kSchemaVersion), error);
}

int RunLibrary::schemaVersion() const {
    return storedVersion(connection_->database()).value_or(0);
}

std::int64_t RunLibrary::store(const StoredRun& run, std::string& error) {
    QSqlDatabase db = connection_->database();
    if (!db.transaction()) {
        error = describeError("运行库无法写入（" + location_.describe() + "）", db.lastError());
        return 0;
    }
    const auto fail = [&] {
        db.rollback();
        error = "运行库（" + location_.describe() + "）" + error;
        return std::int64_t{0};
    };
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
    QSqlQuery query(db);
    if (!execute(query, "SELECT id FROM runs WHERE identity = ?", {qs(run.identity)}, error)) {
        return fail();
    }
    std::int64_t id = query.next() ? query.value(0).toLongLong() : 0;
    if (id != 0) {
        // The same recordings: the run is judged anew, under the settings
        // of this judgement (the newest one wins).
        QVariantList values = fields;
        values.append(QVariant::fromValue(id));
        if (!execute(query,
                     "UPDATE runs SET start_time = ?, line = ?, department = ?, staff = ?,"
                     " forward = ?, start_m = ?, end_m = ?, metres_per_frame = ?, limit_1 = ?,"
                     " limit_2 = ?, limit_3 = ?, limit_4 = ?, analysed_at = ?, acceptance = ?"
                     " WHERE id = ?",
                     values, error)) {
            return fail();
        }
        for (const char* table : {"run_files", "run_sections", "run_spectra", "run_profiles"}) {
            if (!execute(query, QStringLiteral("DELETE FROM %1 WHERE run_id = ?").arg(table),
                         {QVariant::fromValue(id)}, error)) {
                return fail();
            }
        }
    } else {
        QVariantList values = {qs(run.identity)};
        values.append(fields);
        if (!execute(
                query,
                "INSERT INTO runs (identity, start_time, line, department, staff, forward,"
                " start_m, end_m, metres_per_frame, limit_1, limit_2, limit_3, limit_4,"
                " analysed_at, acceptance) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                " RETURNING id",
                values, error) ||
            !query.next()) {
            if (error.empty()) {
                error = "无法写入";
            }
            return fail();
        }
        id = query.value(0).toLongLong();
    }
    const QVariant runId = QVariant::fromValue(id);
    QSqlQuery sections(db);
    sections.prepare(
        "INSERT INTO run_sections (run_id, rail, section, band, range_text, start_m, end_m,"
        " ratio, peak_to_peak, window_share, window_largest) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?,"
        " ?, ?)");
    QString spectrumColumns;
    QString spectrumMarks;
    for (std::size_t b = 0; b < analysis::kRoughnessBandCount; ++b) {
        spectrumColumns += ", level_" + QString::number(b);
        spectrumMarks += ", ?";
    }
    QSqlQuery spectra(db);
    spectra.prepare("INSERT INTO run_spectra (run_id, rail, section" + spectrumColumns +
                    ") VALUES (?, ?, ?" + spectrumMarks + ")");
    const auto storeLevels =
        [&](int rail, int section,
            const std::array<std::optional<double>, analysis::kRoughnessBandCount>& levels) {
            spectra.addBindValue(runId);
            spectra.addBindValue(rail);
            spectra.addBindValue(section);
            for (const std::optional<double>& level : levels) {
                spectra.addBindValue(optionalValue(level));
            }
            if (!spectra.exec()) {
                error = describeError("无法写入", spectra.lastError());
                return false;
            }
            return true;
        };
    for (const StoredRail& rail : run.rails) {
        const int side = static_cast<int>(rail.side);
        if (!execute(query,
                     "INSERT INTO run_files (run_id, rail, path, sha256, grind_length_m)"
                     " VALUES (?, ?, ?, ?, ?)",
                     {runId, side, qs(rail.path), qs(rail.sha256), rail.grindLengthM}, error) ||
            !execute(query,
                     "INSERT INTO run_profiles (run_id, rail, first_m, step_m, samples)"
                     " VALUES (?, ?, ?, ?, ?)",
                     {runId, side, rail.firstM, rail.stepM, profileBytes(rail.profileMm)}, error) ||
            !storeLevels(side, -1, rail.runLevelDb)) {
            return fail();
        }
        for (std::size_t s = 0; s < rail.sections.size(); ++s) {
            const StoredSection& section = rail.sections[s];
            for (std::size_t band = 0; band < 4; ++band) {
                const StoredBand& b = section.bands[band];
                for (const QVariant& value :
                     {runId, QVariant(side), QVariant(static_cast<int>(s)),
                      QVariant(static_cast<int>(band)), QVariant(qs(section.range)),
                      QVariant(section.startM), QVariant(section.endM), QVariant(b.ratioPercent),
                      QVariant(b.peakToPeakMm), optionalValue(b.windowSharePercent),
                      QVariant(b.windowLargestMm)}) {
                    sections.addBindValue(value);
                }
                if (!sections.exec()) {
                    error = describeError("无法写入", sections.lastError());
                    return fail();
                }
            }
            if (!storeLevels(side, static_cast<int>(s), section.levelDb)) {
                return fail();
            }
        }
    }
    if (!db.commit()) {
        error = describeError("无法写入", db.lastError());
        return fail();
    }
    return id;
}

std::optional<StoredRun> RunLibrary::load(std::int64_t id, bool withProfiles) {
    QSqlDatabase db = connection_->database();
    QSqlQuery query(db);
    std::string error;
    const QVariant runId = QVariant::fromValue(id);
    if (!execute(query,
                 "SELECT identity, start_time, line, department, staff, forward, start_m, end_m,"
                 " metres_per_frame, limit_1, limit_2, limit_3, limit_4, analysed_at, acceptance"
                 " FROM runs WHERE id = ?",
                 {runId}, error) ||
        !query.next()) {
        return std::nullopt;
    }
    StoredRun stored;
    stored.id = id;
    stored.identity = query.value(0).toString().toStdString();
    stored.startTime = query.value(1).toString().toStdString();
    stored.line = query.value(2).toString().toStdString();
    stored.department = query.value(3).toString().toStdString();
    stored.staff = query.value(4).toString().toStdString();
    stored.forward = query.value(5).toInt() != 0;
    stored.startM = query.value(6).toDouble();
    stored.endM = query.value(7).toDouble();
    stored.metresPerFrame = query.value(8).toDouble();
    for (int band = 0; band < 4; ++band) {
        stored.limitsMm[static_cast<std::size_t>(band)] = query.value(9 + band).toDouble();
    }
    stored.analysedAt = query.value(13).toString().toStdString();
    stored.acceptance = acceptanceOf(query.value(14).toString().toStdString());

    execute(
        query,
        "SELECT rail, path, sha256, grind_length_m FROM run_files WHERE run_id = ? ORDER BY rail",
        {runId}, error);
    while (query.next()) {
        StoredRail rail;
        rail.side = static_cast<recording::RailSide>(query.value(0).toInt());
        rail.path = query.value(1).toString().toStdString();
        rail.sha256 = query.value(2).toString().toStdString();
        rail.grindLengthM = query.value(3).toDouble();
        stored.rails.push_back(std::move(rail));
    }
    const auto railOf = [&](int side) -> StoredRail* {
        for (StoredRail& rail : stored.rails) {
            if (static_cast<int>(rail.side) == side) {
                return &rail;
            }
        }
        return nullptr;
    };
    execute(query,
            "SELECT rail, section, band, range_text, start_m, end_m, ratio, peak_to_peak,"
            " window_share, window_largest FROM run_sections WHERE run_id = ?"
            " ORDER BY rail, section, band",
            {runId}, error);
    while (query.next()) {
        StoredRail* rail = railOf(query.value(0).toInt());
        const auto s = static_cast<std::size_t>(query.value(1).toInt());
        const auto band = static_cast<std::size_t>(query.value(2).toInt());
        if (rail == nullptr || band >= 4) {
            continue;
        }
        if (rail->sections.size() <= s) {
            rail->sections.resize(s + 1);
        }
        StoredSection& section = rail->sections[s];
        section.range = query.value(3).toString().toStdString();
        section.startM = query.value(4).toDouble();
        section.endM = query.value(5).toDouble();
        StoredBand& b = section.bands[band];
        b.ratioPercent = query.value(6).toDouble();
        b.peakToPeakMm = query.value(7).toDouble();
        b.windowSharePercent = optionalOf(query.value(8));
        b.windowLargestMm = query.value(9).toDouble();
    }
    QString levels;
    for (std::size_t b = 0; b < analysis::kRoughnessBandCount; ++b) {
        levels += ", level_" + QString::number(b);
    }
    execute(query, "SELECT rail, section" + levels + " FROM run_spectra WHERE run_id = ?", {runId},
            error);
    while (query.next()) {
        StoredRail* rail = railOf(query.value(0).toInt());
        const int s = query.value(1).toInt();
        if (rail == nullptr) {
            continue;
        }
        std::array<std::optional<double>, analysis::kRoughnessBandCount> values{};
        for (std::size_t b = 0; b < values.size(); ++b) {
            values[b] = optionalOf(query.value(static_cast<int>(2 + b)));
        }
        if (s < 0) {
            rail->runLevelDb = values;
        } else if (static_cast<std::size_t>(s) < rail->sections.size()) {
            rail->sections[static_cast<std::size_t>(s)].levelDb = values;
        }
    }
    if (withProfiles) {
        execute(query, "SELECT rail, first_m, step_m, samples FROM run_profiles WHERE run_id = ?",
                {runId}, error);
        while (query.next()) {
            if (StoredRail* rail = railOf(query.value(0).toInt())) {
                rail->firstM = query.value(1).toDouble();
                rail->stepM = query.value(2).toDouble();
                rail->profileMm = profileOf(query.value(3).toByteArray());
            }
        }
    }
    return stored;
}

std::vector<RunLibrary::RunSummary> RunLibrary::runs(const std::string& line) {
    QSqlQuery query(connection_->database());
    std::string error;
    std::vector<RunSummary> summaries;
    const bool all = line.empty();
    if (!execute(query,
                 QStringLiteral("SELECT id, start_time, line, start_m, end_m, analysed_at, identity"
                                " FROM runs%1 ORDER BY start_time, id")
                     .arg(all ? QString() : QStringLiteral(" WHERE line = ?")),
                 all ? QVariantList{} : QVariantList{qs(line)}, error)) {
        return summaries;
    }
    while (query.next()) {
        RunSummary summary;
        summary.id = query.value(0).toLongLong();
        summary.startTime = query.value(1).toString().toStdString();
        summary.line = query.value(2).toString().toStdString();
        summary.startM = query.value(3).toDouble();
        summary.endM = query.value(4).toDouble();
        summary.analysedAt = query.value(5).toString().toStdString();
        summary.identity = query.value(6).toString().toStdString();
        summaries.push_back(std::move(summary));
    }
    for (RunSummary& summary : summaries) {
        if (execute(query, "SELECT path FROM run_files WHERE run_id = ? ORDER BY rail",
                    {QVariant::fromValue(summary.id)}, error)) {
            while (query.next()) {
                summary.files.push_back(query.value(0).toString().toStdString());
            }
        }
    }
    return summaries;
}

std::vector<RunLibrary::SectionValue> RunLibrary::sectionValues(const std::string& line,
                                                                double fromM, double toM,
                                                                std::size_t band) {
    QSqlQuery query(connection_->database());
    std::string error;
    std::vector<SectionValue> values;
    const double low = std::min(fromM, toM);
    const double high = std::max(fromM, toM);
    // A section overlaps when it starts before the range ends and ends after
    // it starts, whichever way its positions run.
    if (!execute(query,
                 "SELECT r.id, r.start_time, s.rail, s.start_m, s.end_m, s.window_largest,"
                 " s.window_share FROM runs r JOIN run_sections s ON s.run_id = r.id"
                 " WHERE r.line = ? AND s.band = ?"
                 " AND (CASE WHEN s.start_m < s.end_m THEN s.start_m ELSE s.end_m END) <= ?"
                 " AND (CASE WHEN s.start_m < s.end_m THEN s.end_m ELSE s.start_m END) >= ?"
                 " ORDER BY r.start_time, r.id, s.rail, s.section",
                 {qs(line), static_cast<int>(band), high, low}, error)) {
        return values;
    }
    while (query.next()) {
        SectionValue value;
        value.runId = query.value(0).toLongLong();
        value.startTime = query.value(1).toString().toStdString();
        value.side = static_cast<recording::RailSide>(query.value(2).toInt());
        value.startM = query.value(3).toDouble();
        value.endM = query.value(4).toDouble();
        value.peakToPeakMm = query.value(5).toDouble();
        value.windowSharePercent = optionalOf(query.value(6));
        values.push_back(value);
    }
    return values;
}

}  // namespace sundrel::runs
