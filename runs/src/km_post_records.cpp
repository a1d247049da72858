// What the run library keeps of km-posts: the corrections made to runs and
// the lines' chainage breaks.
#include <QSqlQuery>
#include <cmath>
#include <tuple>
#include <vector>

#include "library_connection.h"
#include "runs/run_library.h"

namespace sundrel::runs {
namespace {

// The largest |km| that postOf accepts from a stored post.
constexpr int kFarthestKm = 10000;

// A post of two nullable columns: none when both are null; `damaged` when
// they hold what no correction stores.
std::optional<chainage::Post> postOf(const QVariant& km, const QVariant& metres, bool& damaged) {
    // Two nulls mean the correction leaves this post unset, which is not damage.
    if (km.isNull() && metres.isNull()) {
        return std::nullopt;
    }
    bool kmOk = false;
    bool metresOk = false;
    const int k = km.toInt(&kmOk);
    const double m = metres.toDouble(&metresOk);
    // A non-number, a km beyond ±10 000, or metres outside 0..10000 (the negated test also refuses
    // NaN) is damage. `damaged` is only ever set here, never cleared, so it gathers over every
    // row.
    if (!kmOk || !metresOk || std::abs(k) > kFarthestKm || !(m >= 0 && m <= 10000)) {
        damaged = true;
        return std::nullopt;
    }
    return chainage::Post{k, m};
}

QVariantList postValues(const std::optional<chainage::Post>& post) {
    if (!post) {
        // An absent post is stored as two typed NULLs, which postOf reads back as none.
        return {QVariant(QMetaType::fromType<int>()), QVariant(QMetaType::fromType<double>())};
    }
    return {post->km, post->metres};
}

// A read in one transaction, again after a lost connection; false with the
// reason in `error`.
bool readRetrying(LibraryConnection& c, const LibraryLocation& location,
                  const std::function<bool()>& read, std::string& error) {
    // retrying runs the attempt again after a lost connection. Each attempt opens a read
    // transaction, rolls back when the read fails, and succeeds only when the commit does.
    const bool done = c.retrying([&] {
        if (!c.begin(LibraryConnection::Transaction::Read)) {
            return false;
        }
        if (!read()) {
            c.rollback();
            return false;
        }
        return c.commit();
    });
    // An error the read already set is kept; only otherwise is the connection's last error
    // described.
    if (!done && error.empty()) {
        error = "无法读取运行库（" + location.describe() + "）：" + errorText(c.lastError);
    }
    return done;
}

bool writeRetrying(LibraryConnection& c, const LibraryLocation& location, const std::string& lock,
                   const std::function<bool()>& write, std::string& error) {
    // The write transaction is opened with `lock`, which the callers name per identity or per
    // line.
    const bool done = c.retrying([&] {
        if (!c.begin(LibraryConnection::Transaction::Write, lock)) {
            return false;
        }
        if (!write()) {
            c.rollback();
            return false;
        }
        return c.commit();
    });
    // Unlike readRetrying, this replaces any error already set.
    if (!done) {
        error = "无法写入运行库（" + location.describe() + "）：" + errorText(c.lastError);
    }
    return done;
}

// The message reported whenever stored rows hold what this program never writes.
const char* kDamaged = "运行库已损坏";

// Every correction of `identity`, oldest first; false on a failure or
// damaged rows (`damaged` set).
bool readCorrections(LibraryConnection& c, const std::string& identity,
                     std::vector<chainage::RunCorrection>& out, bool& damaged) {
    // `out` is cleared so that a retried attempt does not append its rows twice.
    out.clear();
    QSqlQuery query(c.database());
    if (!c.execute(query,
                   "SELECT start_km, start_m, forward, end_km, end_m, markers, made_by, made_at,"
                   " reason FROM run_corrections WHERE identity = ? ORDER BY version",
                   {qs(identity)})) {
        return false;
    }
    while (query.next()) {
        chainage::RunCorrection correction;
        correction.start = postOf(query.value(0), query.value(1), damaged);
        // A null forward leaves the correction's direction unset.
        if (!query.value(2).isNull()) {
            correction.forward = query.value(2).toInt() != 0;
        }
        correction.end = postOf(query.value(3), query.value(4), damaged);
        const auto markers = chainage::parseMarkers(query.value(5).toString().toStdString());
        // Markers that do not parse count as damage, and the correction keeps none.
        damaged = damaged || !markers;
        correction.markers = markers.value_or(std::vector<chainage::PostMarker>{});
        correction.by = query.value(6).toString().toStdString();
        correction.at = query.value(7).toString().toStdString();
        correction.why = query.value(8).toString().toStdString();
        out.push_back(std::move(correction));
    }
    // Every row is read even after damage, and the result is false when any row was damaged.
    return !damaged;
}

bool insertCorrection(LibraryConnection& c, const std::string& identity,
                      const chainage::RunCorrection& correction) {
    QSqlQuery query(c.database());
    // Versions count 1, 2, ... per identity: with no rows, MAX gives NULL, COALESCE gives 0, and
    // the first correction becomes version 1.
    if (!c.execute(query,
                   "SELECT COALESCE(MAX(version), 0) FROM run_corrections WHERE identity = ?",
                   {qs(identity)}) ||
        !query.next()) {
        return false;
    }
    const int version = query.value(0).toInt() + 1;
    // The SELECT is finished so that the same query object can run the INSERT.
    query.finish();
    QVariantList values = {qs(identity), version};
    values.append(postValues(correction.start));
    // The direction has three states: unset is stored as a typed NULL, otherwise as 1 or 0.
    values.append(correction.forward ? QVariant(*correction.forward ? 1 : 0)
                                     : QVariant(QMetaType::fromType<int>()));
    values.append(postValues(correction.end));
    // The values are appended in the order of the INSERT's column list.
    values.append({qs(chainage::markersText(correction.markers)), qs(correction.by),
                   qs(correction.at), qs(correction.why)});
    return c.execute(query,
                     "INSERT INTO run_corrections (identity, version, start_km, start_m, forward,"
                     " end_km, end_m, markers, made_by, made_at, reason)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     values);
}

// A line's breaks as its rows hold them, in the transaction in hand.
bool readBreaks(LibraryConnection& c, const std::string& line,
                std::vector<chainage::ChainageBreak>& breaks) {
    QSqlQuery query(c.database());
    if (!c.execute(query, "SELECT km, length_m FROM line_chainage WHERE line = ? ORDER BY km",
                   {qs(line)})) {
        return false;
    }
    while (query.next()) {
        // Rows are appended without checks; callers pass an empty vector, and ChainageTable::make
        // judges the values.
        breaks.push_back({query.value(0).toInt(), query.value(1).toDouble()});
    }
    return true;
}

// Where a position of the old table lies on the new one: at the same post.
double movedTo(double position, const chainage::ChainageTable& from,
               const chainage::ChainageTable& to) {
    // The position's km-post under the old table is read back as a line position under the new
    // one.
    return to.lineMetres(from.postAt(position));
}

// The texts of a crossing run's sections, from their first and last
// samples' new posts.
bool renameSections(LibraryConnection& c, std::int64_t run, const chainage::ChainageTable& to) {
    QSqlQuery query(c.database());
    // DISTINCT gives one row per section, whatever number of rows the section has in the table.
    if (!c.execute(query,
                   "SELECT DISTINCT rail, section, start_m, end_m FROM run_sections"
                   " WHERE run_id = ?",
                   {QVariant::fromValue<qlonglong>(run)})) {
        return false;
    }
    // Sections are gathered first, so that the SELECT is done before the UPDATEs run.
    std::vector<std::tuple<int, int, double, double>> sections;
    while (query.next()) {
        sections.emplace_back(query.value(0).toInt(), query.value(1).toInt(),
                              query.value(2).toDouble(), query.value(3).toDouble());
    }
    for (const auto& [rail, section, from, upTo] : sections) {
        if (!c.execute("UPDATE run_sections SET range_text = ? WHERE run_id = ? AND rail = ?"
                       " AND section = ?",
                       {qs(to.rangeText(from, upTo)), QVariant::fromValue<qlonglong>(run), rail,
                        section})) {
            return false;
        }
    }
    return true;
}

// Every run of the line moved from the old table to the new: by the shift
// of the post it began at, which the whole run shares (its samples are
// where the trolley measured them from that post).
bool moveRuns(LibraryConnection& c, const std::string& line, const chainage::ChainageTable& from,
              const chainage::ChainageTable& to, RunLibrary::ChainageRemap& done) {
    QSqlQuery query(c.database());
    if (!c.execute(query, "SELECT id, start_m, end_m FROM runs WHERE line = ? ORDER BY id",
                   {qs(line)})) {
        return false;
    }
    struct Run {
        std::int64_t id;
        double startM;
        double endM;
    };
    std::vector<Run> runs;
    while (query.next()) {
        runs.push_back(
            {query.value(0).toLongLong(), query.value(1).toDouble(), query.value(2).toDouble()});
    }
    constexpr double kSameM = 1e-6;
    for (const Run& run : runs) {
        // The whole run moves by its start's shift. If its end would move by a different amount, a
        // changed break lies inside it: for example a start shift of 0 and an end shift of 50
        // makes it crossing.
        const double shift = movedTo(run.startM, from, to) - run.startM;
        const bool crossing = std::abs(movedTo(run.endM, from, to) - run.endM - shift) > kSameM;
        // A run that neither moves nor crosses is left untouched and not counted.
        if (std::abs(shift) <= kSameM && !crossing) {
            continue;
        }
        const QVariant id = QVariant::fromValue<qlonglong>(run.id);
        // The run, its sections and its profile's first position all move by the same shift, so
        // they stay consistent. Any failure returns false, and writeRetrying rolls the whole write
        // back.
        if (!c.execute("UPDATE runs SET start_m = start_m + ?, end_m = end_m + ? WHERE id = ?",
                       {shift, shift, id}) ||
            !c.execute("UPDATE run_sections SET start_m = start_m + ?, end_m = end_m + ?"
                       " WHERE run_id = ?",
                       {shift, shift, id}) ||
            !c.execute("UPDATE run_profiles SET first_m = first_m + ? WHERE run_id = ?",
                       {shift, id})) {
            return false;
        }
        // A crossing run keeps its start's shift, but its section texts are redone from the new
        // table.
        if (crossing) {
            if (!renameSections(c, run.id, to)) {
                return false;
            }
            done.crossing.push_back(run.id);
        }
        ++done.moved;
    }
    return true;
}

}  // namespace

std::optional<std::vector<chainage::RunCorrection>> RunLibrary::corrections(
    const std::string& identity, std::string& error) {
    error.clear();
    std::vector<chainage::RunCorrection> found;
    bool damaged = false;
    // Damaged rows end the read: trying again would find them again.
    if (!readRetrying(
            *connection_, location_,
            [&] { return readCorrections(*connection_, identity, found, damaged) || damaged; },
            error)) {
        return std::nullopt;
    }
    if (damaged) {
        error = kDamaged;
        return std::nullopt;
    }
    return found;
}

std::optional<chainage::RunCorrection> RunLibrary::correction(const std::string& identity,
                                                              std::string& error) {
    const auto all = corrections(identity, error);
    if (!all) {
        return std::nullopt;
    }
    // A run without corrections gives a default correction rather than none; none means only a
    // failure.
    return all->empty() ? chainage::RunCorrection{} : all->back();
}

bool RunLibrary::correct(const std::string& identity, const chainage::RunCorrection& correction,
                         std::string& error) {
    error.clear();
    // Corrections of one identity are written under one lock name.
    return writeRetrying(
        *connection_, location_, "correction:" + identity,
        [&] { return insertCorrection(*connection_, identity, correction); }, error);
}

bool RunLibrary::undoCorrection(const std::string& identity, const std::string& by,
                                const std::string& at, const std::string& why, std::string& error) {
    error.clear();
    bool nothing = false;
    bool damaged = false;
    const bool done = writeRetrying(
        *connection_, location_, "correction:" + identity,
        [&] {
            std::vector<chainage::RunCorrection> made;
            if (!readCorrections(*connection_, identity, made, damaged)) {
                // A failed read with no damage returns false and is retried.
                return damaged;  // nothing written: damaged rows stay as they are
            }
            // There is nothing to undo when no correction is stored, or when the latest one's
            // corrects() is false.
            nothing = made.empty() || !made.back().corrects();
            if (nothing) {
                return true;  // nothing to write
            }
            // An undo appends a new version instead of deleting one: the correction before the
            // latest (or an empty one) is written again with the undo's author, time and reason.
            // With versions A and B stored, A becomes version 3.
            chainage::RunCorrection before =
                made.size() >= 2 ? made[made.size() - 2] : chainage::RunCorrection{};
            before.by = by;
            before.at = at;
            before.why = why;
            return insertCorrection(*connection_, identity, before);
        },
        error);
    // A successful transaction can still mean no undo: nothing to undo, or damaged rows, each
    // reported with its own message.
    if (done && nothing) {
        error = "没有可撤销的里程校正";
    } else if (done && damaged) {
        error = kDamaged;
    }
    return done && !nothing && !damaged;
}

std::optional<chainage::ChainageTable> RunLibrary::chainage(const std::string& line,
                                                            std::string& error) {
    error.clear();
    std::vector<chainage::ChainageBreak> breaks;
    const bool read = readRetrying(
        *connection_, location_,
        [&] {
            // Cleared on each attempt, because the read may be retried.
            breaks.clear();
            return readBreaks(*connection_, line, breaks);
        },
        error);
    if (!read) {
        return std::nullopt;
    }
    std::string problem;
    // A stored table that make refuses is reported as damage, and its problem text is dropped.
    auto table = chainage::ChainageTable::make(std::move(breaks), problem);
    if (!table) {
        error = kDamaged;
        return std::nullopt;
    }
    return table;
}

bool RunLibrary::setChainage(const std::string& line, const chainage::ChainageTable& table,
                             std::string& error, ChainageRemap* remap) {
    error.clear();
    ChainageRemap done;
    const bool written = writeRetrying(
        *connection_, location_, "chainage:" + line,
        [&] {
            // Reset on each attempt, so a retry does not add to the counts.
            done = {};
            std::vector<chainage::ChainageBreak> breaks;
            if (!readBreaks(*connection_, line, breaks)) {
                return false;
            }
            std::string problem;
            // The old table is read inside the same write transaction, so runs move from what was
            // stored, and stored breaks that make refuses abandon the write.
            const auto old = chainage::ChainageTable::make(std::move(breaks), problem);
            if (!old) {
                return false;
            }
            // The line's breaks are replaced as a whole.
            if (!connection_->execute("DELETE FROM line_chainage WHERE line = ?", {qs(line)})) {
                return false;
            }
            for (const chainage::ChainageBreak& b : table.breaks()) {
                if (!connection_->execute(
                        "INSERT INTO line_chainage (line, km, length_m) VALUES (?, ?, ?)",
                        {qs(line), b.km, b.lengthM})) {
                    return false;
                }
            }
            // Runs move inside the same transaction, so a failure here also rolls back the new
            // breaks.
            return moveRuns(*connection_, line, *old, table, done);
        },
        error);
    // `remap` is filled only after a successful write.
    if (written && remap != nullptr) {
        *remap = done;
    }
    return written;
}

std::string RunLibrary::remapText(const ChainageRemap& remap) {
    // An empty text when no run moved.
    if (remap.moved == 0) {
        return {};
    }
    std::string text = "运行库中 " + std::to_string(remap.moved) + " 次测量已按新里程表移位";
    if (!remap.crossing.empty()) {
        text += "（" + std::to_string(remap.crossing.size()) +
                " 次跨越变更的断链，重新分析后按新公里标划分区段）";
    }
    return text;
}

// The lines that have stored chainage breaks, in name order.
std::optional<std::vector<std::string>> RunLibrary::chainageLines(std::string& error) {
    error.clear();
    std::vector<std::string> lines;
    const bool read = readRetrying(
        *connection_, location_,
        [&] {
            lines.clear();
            QSqlQuery query(connection_->database());
            if (!connection_->execute(query,
                                      "SELECT DISTINCT line FROM line_chainage ORDER BY line")) {
                return false;
            }
            while (query.next()) {
                lines.push_back(query.value(0).toString().toStdString());
            }
            return true;
        },
        error);
    if (!read) {
        return std::nullopt;
    }
    return lines;
}

}  // namespace sundrel::runs
