#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "analysis/pair_analysis.h"
#include "analysis/pair_assessment.h"
#include "assessment/rail_assessment.h"
#include "runs/library_location.h"
#include "runs/section_history.h"
#include "runs/stored_run.h"
#include "synth/recording_synth.h"
#include "test_support/postgres_server.h"
#include "test_support/scratch_folder.h"

namespace sundrel::runs::testing {

// The tests' one PostgreSQL server, started at its first use and stopped
// when the tests end.
inline sundrel::testing::PostgresServer& postgres() {
    static sundrel::testing::PostgresServer server;
    return server;
}

// A server that asks for a password (scram-sha-256), started at its first use.
inline constexpr const char* kServerPassword = "s3cret-Pa55";
inline sundrel::testing::PostgresServer& passwordPostgres() {
    static sundrel::testing::PostgresServer server(kServerPassword);
    return server;
}

// A library of each kind: a SQLite file in `folder`, or a fresh database
// on the tests' server (none when it cannot start: the test fails then).
inline std::optional<LibraryLocation> libraryOfKind(LibraryLocation::Kind kind,
                                                    const std::string& folder) {
    if (kind == LibraryLocation::Kind::Sqlite) {
        return libraryLocation("", folder);
    }
    if (!postgres().problem().empty()) {
        return std::nullopt;
    }
    return libraryLocation(postgres().createDatabase(), folder);
}

// A pair of synthetic recordings, analysed and judged, as the program stores it.
inline StoredRun analysedRun(const synth::RecordingPlan& plan, const std::string& folder) {
    const synth::RecordingPair pair = synth::writeRecordingPair(plan, folder);
    const analysis::PairResult result =
        analysis::PairAnalysis().analyse(pair.leftPath, {0.1, 0.1, 0.1, 0.1});
    const assessment::PairAssessment assessment =
        analysis::assessPair(result, assessment::defaultAcceptanceSettings());
    return storedRunOf(result, assessment, "2026-12-12T10:00:00Z");
}

// The history of a library that must be readable: a failure fails the test.
inline SectionHistory historyOf(RunLibrary& library, const std::string& line, double fromM,
                                double toM, std::size_t band) {
    std::string error;
    std::optional<SectionHistory> history = sectionHistory(library, line, fromM, toM, band, error);
    EXPECT_TRUE(history) << error;
    return history.value_or(SectionHistory{});
}

// Another run of the same values: other recordings (digests) and another
// start time, so another identity. Cheap: nothing is analysed again.
inline StoredRun variantOf(const StoredRun& run, int k) {
    StoredRun other = run;
    other.id = 0;
    char time[32];  // room for any int, though k is small and not negative
    std::snprintf(time, sizeof time, "2027%02d%02d%06d", 1 + k / 28 % 12, 1 + k % 28, k % 1000000);
    other.startTime = time;
    for (StoredRail& rail : other.rails) {
        rail.sha256 = std::string(56, 'a') + std::to_string(10000000 + k);
    }
    other.identity = runIdentity(other);
    return other;
}

inline synth::RecordingPlan plan(const std::string& startTime, double startM = 1000,
                                 double lengthM = 250) {
    synth::RecordingPlan p;
    p.lengthM = lengthM;
    p.startPositionM = startM;
    p.startTime = startTime;
    p.lineName = "京沪线下行";
    p.department = "北京工务段";
    p.staffName = "张工";
    p.left.corrugations = {{60, 0.05}};
    p.right.corrugations = {{450, 0.07}};
    p.left.roughnessMm = p.right.roughnessMm = 0.005;
    return p;
}

}  // namespace sundrel::runs::testing
