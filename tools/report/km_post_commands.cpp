/*
 * Runs the two km-post commands against an opened run library. correctRun analyses a recording
 * pair and reads the chainage of the pair's line. It then keeps a new correction in the library,
 * or undoes the one in force, places the pair by the resulting correction, judges it and stores it
 * as a new run. chainageCommand can first replace a line's chainage breaks from a CSV file,
 * reporting stored runs that moved or that cross a changed break, and then prints the breaks as
 * CSV. Both return the exit status and report failures on stderr through fail.
 */
#include "km_post_commands.h"

#include <QDateTime>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "analysis/pair_assessment.h"
#include "analysis/pair_placement.h"
#include "chainage/chainage_csv.h"
#include "runs/library_placement.h"
#include "runs/stored_run.h"

namespace sundrel::report_tool {
namespace {

// Returns the status it is given, so a caller can write `return fail(...)`; the status is 1 unless
// the caller passes another, as correctRun passes 2 when nothing was asked to be corrected.
int fail(const std::string& message, int status = 1) {
    std::fprintf(stderr, "sundrel-report: %s\n", message.c_str());
    return status;
}

std::string nowUtc() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

}  // namespace

int correctRun(runs::RunLibrary& library, analysis::PairAnalysis& analysis,
               const CorrectionRequest& request, const analysis::Thresholds& limits,
               const assessment::AcceptanceSettings& acceptance) {
    analysis::PairResult pair = analysis.analyse(request.recording, limits);
    // Only the chosen rail must have been analysed; a missing or failed other rail does not stop
    // the correction.
    if (pair.rails.empty() || !pair.rails[0].analysed()) {
        return fail(request.recording + " could not be analysed");
    }
    const std::string identity = runs::pairIdentity(pair);
    std::string error;
    const auto table = library.chainage(runs::lineOf(pair), error);
    if (!table) {
        return fail(error);
    }
    chainage::RunCorrection correction = request.correction;
    // The request's own time is overwritten, so each kept correction is stamped with the current
    // UTC time in ISO 8601 form.
    correction.at = nowUtc();
    if (request.undo) {
        if (!library.undoCorrection(identity, correction.by, correction.at, correction.why,
                                    error)) {
            return fail(error);
        }
        // After an undo, the correction now in force is read back, so the pair is placed and
        // summarised by it rather than by the request's fields.
        const auto inForce = library.correction(identity, error);
        if (!inForce) {
            return fail(error);
        }
        correction = *inForce;
    } else {
        if (!correction.corrects()) {
            return fail("nothing to correct: give --start, --direction, --end or --marker", 2);
        }
        // Tried on a copy first: a correction that does not fit is not kept.
        analysis::PairResult tried = pair;
        // A correction that cannot be placed fails here, before library.correct records it.
        if (!analysis::placePair(tried, correction, *table, error)) {
            return fail(error);
        }
        if (!library.correct(identity, correction, error)) {
            return fail(error);
        }
    }
    // On the real pair, after the library holds the outcome; for an undo this is the only
    // placement.
    if (!analysis::placePair(pair, correction, *table, error)) {
        return fail(error);
    }
    const assessment::PairAssessment judged = analysis::assessPair(pair, acceptance);
    const std::int64_t id = library.store(runs::storedRunOf(pair, judged), error);
    // store signals failure with an id of 0.
    if (id == 0) {
        return fail(error);
    }
    const std::string summary = chainage::correctionSummary(correction);
    std::printf("%s: %s; run %lld stored in %s\n", request.recording.c_str(),
                summary.empty() ? "km-posts as recorded" : summary.c_str(),
                static_cast<long long>(id), library.location().describe().c_str());
    return 0;
}

int chainageCommand(runs::RunLibrary& library, const std::string& line,
                    const std::string& importPath) {
    std::string error;
    if (!importPath.empty()) {
        std::ifstream in(importPath, std::ios::binary);
        if (!in) {
            return fail("cannot read " + importPath);
        }
        std::ostringstream text;
        text << in.rdbuf();
        const auto table = chainage::parseChainageCsv(text.str(), error);
        if (!table) {
            return fail(importPath + ": " + error);
        }
        runs::RunLibrary::ChainageRemap remap;
        if (!library.setChainage(line, *table, error, &remap)) {
            return fail(error);
        }
        // The ids of runs crossing a changed break are joined with ", ", e.g. ids 3, 7 and 12
        // print as "3, 7, 12".
        if (remap.moved > 0) {
            std::string crossing;
            for (const std::int64_t id : remap.crossing) {
                crossing += (crossing.empty() ? "" : ", ") + std::to_string(id);
            }
            std::fprintf(stderr,
                         "sundrel-report: %zu stored runs of %s moved to its new chainage\n",
                         remap.moved, line.c_str());
            if (!crossing.empty()) {
                std::fprintf(stderr,
                             "sundrel-report: runs %s cross a changed break: store their "
                             "recordings again to cut their sections at the new posts\n",
                             crossing.c_str());
            }
        }
    }
    // Read back from the library rather than taken from the imported table, so the printout shows
    // what the library holds, with or without an import.
    const auto table = library.chainage(line, error);
    if (!table) {
        return fail(error);
    }
    std::fputs(chainage::chainageCsv(*table).c_str(), stdout);
    return 0;
}

}  // namespace sundrel::report_tool
