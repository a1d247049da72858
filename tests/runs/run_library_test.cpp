// The run library against a SQLite file and a PostgreSQL server of the
// tests' own: the same tests for both.
#include "runs/run_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "analysis/pair_assessment.h"
#include "platform/atomic_file.h"
#include "recording/raw_file_header.h"
#include "report/run_tables.h"
#include "run_fixtures.h"
#include "runs/comparison_candidates.h"
#include "runs/library_location.h"
#include "runs/section_history.h"

namespace sundrel::runs {
namespace {

namespace fs = std::filesystem;
using Kind = LibraryLocation::Kind;
using testing::analysedRun;
using testing::plan;

class RunLibraryTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        auto found = testing::libraryOfKind(GetParam(), scratch_.path().string());
        ASSERT_TRUE(found) << testing::postgres().problem();
        location_ = *found;
    }

    std::unique_ptr<RunLibrary> open() {
        std::string error;
        auto library = RunLibrary::open(location_, error);
        EXPECT_NE(library, nullptr) << error;
        return library;
    }

    // A statement on the library's database, as another program would run it.
    void executeDirectly(const QString& sql) {
        const QString name = QStringLiteral("direct");
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(GetParam() == Kind::Postgres ? "QPSQL" : "QSQLITE", name);
            if (GetParam() == Kind::Postgres) {
                db.setHostName(QString::fromStdString(location_.host));
                db.setPort(location_.port);
                db.setDatabaseName(QString::fromStdString(location_.database));
                db.setUserName(QString::fromStdString(location_.user));
            } else {
                db.setDatabaseName(QString::fromStdString(location_.path));
            }
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(sql))
                << sql.toStdString() << ": " << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // How many tables the library's database holds, as another program sees it.
    int tableCount() {
        const QString name = QStringLiteral("count");
        int count = -1;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(GetParam() == Kind::Postgres ? "QPSQL" : "QSQLITE", name);
            if (GetParam() == Kind::Postgres) {
                db.setHostName(QString::fromStdString(location_.host));
                db.setPort(location_.port);
                db.setDatabaseName(QString::fromStdString(location_.database));
                db.setUserName(QString::fromStdString(location_.user));
            } else {
                db.setDatabaseName(QString::fromStdString(location_.path));
            }
            if (db.open()) {
                count = static_cast<int>(db.tables().size());
            }
        }
        QSqlDatabase::removeDatabase(name);
        return count;
    }

    sundrel::testing::ScratchFolder scratch_;
    LibraryLocation location_;
};

TEST_P(RunLibraryTest, AStoredPairComesBackWithEveryField) {
    const StoredRun run = analysedRun(plan("20261201220000"), scratch_.path().string());
    ASSERT_EQ(run.rails.size(), 2u);
    auto library = open();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->schemaVersion(), RunLibrary::kSchemaVersion);
    std::string error;
    const std::int64_t id = library->store(run, error);
    ASSERT_NE(id, 0) << error;

    const std::optional<StoredRun> back = library->load(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->identity, run.identity);
    EXPECT_EQ(back->startTime, "20261201220000");
    EXPECT_EQ(back->line, "京沪线下行");
    EXPECT_EQ(back->department, "北京工务段");
    EXPECT_EQ(back->staff, "张工");
    EXPECT_TRUE(back->forward);
    EXPECT_DOUBLE_EQ(back->startM, run.startM);
    EXPECT_DOUBLE_EQ(back->endM, run.endM);
    EXPECT_DOUBLE_EQ(back->metresPerFrame, run.metresPerFrame);
    EXPECT_EQ(back->limitsMm, run.limitsMm);
    EXPECT_EQ(back->acceptance.windowMm, run.acceptance.windowMm);
    EXPECT_EQ(back->acceptance.limitMm, run.acceptance.limitMm);
    EXPECT_EQ(back->acceptance.allowedSharePercent, run.acceptance.allowedSharePercent);
    EXPECT_EQ(back->analysedAt, "2026-12-12T10:00:00Z");
    ASSERT_EQ(back->rails.size(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
        const StoredRail& a = run.rails[r];
        const StoredRail& b = back->rails[r];
        EXPECT_EQ(b.side, a.side);
        EXPECT_EQ(b.path, a.path);
        EXPECT_EQ(b.sha256.size(), 64u);
        EXPECT_EQ(b.sha256, a.sha256);
        EXPECT_DOUBLE_EQ(b.grindLengthM, a.grindLengthM);
        EXPECT_EQ(b.inversion, a.inversion);
        EXPECT_FALSE(b.inversion.empty()) << "how the profile was made is kept";
        EXPECT_DOUBLE_EQ(b.firstM, a.firstM);
        EXPECT_DOUBLE_EQ(b.stepM, a.stepM);
        EXPECT_EQ(b.profileMm, a.profileMm);
        EXPECT_EQ(b.runLevelDb, a.runLevelDb);
        ASSERT_EQ(b.sections.size(), a.sections.size());
        for (std::size_t s = 0; s < a.sections.size(); ++s) {
            EXPECT_EQ(b.sections[s].range, a.sections[s].range);
            EXPECT_DOUBLE_EQ(b.sections[s].startM, a.sections[s].startM);
            EXPECT_EQ(b.sections[s].levelDb, a.sections[s].levelDb);
            for (std::size_t band = 0; band < 4; ++band) {
                const StoredBand& x = a.sections[s].bands[band];
                const StoredBand& y = b.sections[s].bands[band];
                EXPECT_DOUBLE_EQ(y.ratioPercent, x.ratioPercent);
                EXPECT_DOUBLE_EQ(y.peakToPeakMm, x.peakToPeakMm);
                EXPECT_EQ(y.windowSharePercent, x.windowSharePercent) << band;
                EXPECT_DOUBLE_EQ(y.windowLargestMm, x.windowLargestMm);
            }
        }
    }
    EXPECT_FALSE(back->rails[0].sections[0].bands[3].windowSharePercent)
        << "1000-3000 mm: not judged, stored as such";
}

TEST_P(RunLibraryTest, TheSamePairAnalysedAgainKeepsOneRun) {
    const StoredRun run = analysedRun(plan("20261201220000"), scratch_.path().string());
    auto library = open();
    ASSERT_NE(library, nullptr);
    std::string error;
    const std::int64_t first = library->store(run, error);
    StoredRun again = run;
    again.analysedAt = "2026-12-13T08:00:00Z";
    EXPECT_EQ(library->store(again, error), first) << error;
    const auto all = library->runs();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].analysedAt, "2026-12-13T08:00:00Z");
    EXPECT_EQ(all[0].files.size(), 2u);
    EXPECT_EQ(library->runs("京沪线下行").size(), 1u);
    EXPECT_TRUE(library->runs("另一条线").empty());
}

// Other limits and acceptance settings judge the same recordings again: the
// library keeps one run, its judgement the one stored last, and the
// history shows the night once.
TEST_P(RunLibraryTest, TheSamePairJudgedUnderOtherSettingsIsOneRunWithTheNewerJudgement) {
    const synth::RecordingPair pair =
        synth::writeRecordingPair(plan("20261201220000"), scratch_.path().string());
    const analysis::PairResult result =
        analysis::PairAnalysis().analyse(pair.leftPath, {0.1, 0.1, 0.1, 0.1});
    const assessment::AcceptanceSettings usual = assessment::defaultAcceptanceSettings();
    const StoredRun lenient =
        storedRunOf(result, analysis::assessPair(result, usual), "2026-12-12T10:00:00Z");
    // The right rail's 450 mm corrugation, 0.14 mm peak-to-peak, exceeds a
    // 300-1000 mm limit of 0.1 mm and passes the usual 0.15 mm.
    assessment::AcceptanceSettings strict = usual;
    strict.limitMm[2] = 0.1;
    StoredRun stricter =
        storedRunOf(result, analysis::assessPair(result, strict), "2026-12-12T11:00:00Z");
    stricter.limitsMm[0] = 0.05;
    const auto rightShare = [](const StoredRun& run) {
        return run.rail(recording::RailSide::Right)->sections[0].bands[2].windowSharePercent;
    };
    ASSERT_TRUE(rightShare(lenient) && rightShare(stricter));
    ASSERT_GT(*rightShare(stricter), *rightShare(lenient) + 10) << "the settings judge apart";
    EXPECT_EQ(stricter.identity, lenient.identity);

    auto library = open();
    ASSERT_NE(library, nullptr);
    std::string error;
    const std::int64_t id = library->store(lenient, error);
    ASSERT_NE(id, 0) << error;
    EXPECT_EQ(library->store(stricter, error), id) << error;
    ASSERT_EQ(library->runs("京沪线下行").size(), 1u);
    std::optional<StoredRun> back = library->load(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->analysedAt, "2026-12-12T11:00:00Z");
    EXPECT_EQ(back->acceptance.limitMm, strict.limitMm);
    EXPECT_EQ(back->limitsMm[0], 0.05);
    EXPECT_EQ(rightShare(*back), rightShare(stricter));
    const SectionHistory history = testing::historyOf(*library, "京沪线下行", 1000, 1250, 2);
    EXPECT_EQ(history.runs.size(), 1u) << "the night once";
    EXPECT_TRUE(comparisonCandidates(library->runs("京沪线下行"), stricter).empty())
        << "前后对比 never offers the pair as its own earlier run";

    // Judged again under the usual settings: that judgement is the run's now.
    StoredRun again = lenient;
    again.analysedAt = "2026-12-12T12:00:00Z";
    EXPECT_EQ(library->store(again, error), id) << error;
    back = library->load(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->acceptance.limitMm, usual.limitMm);
    EXPECT_EQ(rightShare(*back), rightShare(lenient));
    EXPECT_EQ(library->runs().size(), 1u);
}

// A library of an earlier version may hold one recording several times,
// once per acceptance setting it was judged under: opened, it holds the
// recording once with the newest judgement, and its other runs as they were.
TEST_P(RunLibraryTest, ALibraryHoldingARecordingTwiceIsMergedOnOpenKeepingTheNewestJudgement) {
    std::string error;
    ASSERT_TRUE(RunLibrary::createAtVersion(location_, 2, error)) << error;
    const auto insertRun = [&](const char* identity, const char* analysedAt, double limit) {
        executeDirectly(
            QStringLiteral("INSERT INTO runs (identity, start_time, line, department, staff,"
                           " forward, start_m, end_m, metres_per_frame, limit_1, limit_2,"
                           " limit_3, limit_4, analysed_at) VALUES ('%1', '20261201220000',"
                           " '京沪线下行', '', '', 1, 1000, 1250, 0.02, %2, 0.1, 0.1, 0.1, '%3')")
                .arg(identity)
                .arg(limit)
                .arg(analysedAt));
    };
    const auto insertFiles = [&](const char* identity, const char* left, const char* right) {
        for (const auto& [rail, digest] : {std::pair{1, left}, std::pair{2, right}}) {
            executeDirectly(QStringLiteral("INSERT INTO run_files (run_id, rail, path, sha256)"
                                           " SELECT id, %1, 'x.raw', '%2' FROM runs"
                                           " WHERE identity = '%3'")
                                .arg(rail)
                                .arg(digest, identity));
        }
        executeDirectly(
            QStringLiteral("INSERT INTO run_sections (run_id, rail, section, band, range_text,"
                           " start_m, end_m, ratio, peak_to_peak, window_share, window_largest)"
                           " SELECT id, 1, 0, 0, '1+0-->1+100', 1000, 1100, 0, 0, limit_1 * 100,"
                           " 0.1 FROM runs WHERE identity = '%1'")
                .arg(identity));
    };
    // The newest judgement stored first, so that it has the smaller id.
    insertRun("strict", "2026-12-13T09:00:00Z", 0.05);
    insertRun("usual", "2026-12-12T10:00:00Z", 0.1);
    insertRun("first", "2026-12-11T10:00:00Z", 0.2);
    insertRun("other", "2026-12-10T10:00:00Z", 0.1);
    insertRun("no files", "2025-01-01T08:00:00Z", 0.1);
    for (const char* identity : {"strict", "usual", "first"}) {
        insertFiles(identity, "aaaa", "bbbb");
    }
    insertFiles("other", "aaaa", "cccc");

    auto library = open();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->schemaVersion(), RunLibrary::kSchemaVersion);
    StoredRun recordings;
    for (const auto& [side, digest] : {std::pair{recording::RailSide::Left, "aaaa"},
                                       std::pair{recording::RailSide::Right, "bbbb"}}) {
        recordings.rails.emplace_back().side = side;
        recordings.rails.back().sha256 = digest;
    }
    const auto all = library->runs();
    ASSERT_EQ(all.size(), 3u) << "one of three judgements, the other pair, the run without files";
    std::optional<StoredRun> merged;
    for (const auto& summary : all) {
        if (summary.identity == runIdentity(recordings)) {
            merged = library->load(summary.id);
        }
    }
    ASSERT_TRUE(merged) << "known by its recordings";
    EXPECT_EQ(merged->analysedAt, "2026-12-13T09:00:00Z");
    EXPECT_EQ(merged->limitsMm[0], 0.05);
    ASSERT_EQ(merged->rails.size(), 2u);
    ASSERT_EQ(merged->rails[0].sections.size(), 1u);
    const std::optional<double> share = merged->rails[0].sections[0].bands[0].windowSharePercent;
    ASSERT_TRUE(share);
    EXPECT_DOUBLE_EQ(*share, 5.0) << "the newest judgement's sections";
    const auto values = library->sectionValues("京沪线下行", 1000, 1250, 0, error);
    ASSERT_TRUE(values) << error;
    EXPECT_EQ(values->size(), 2u) << "the merged run's section and the other pair's";

    // The merged run takes the next judgement of its recordings.
    StoredRun next = *merged;
    next.id = 0;
    next.analysedAt = "2026-12-14T09:00:00Z";
    EXPECT_EQ(library->store(next, error), merged->id) << error;
    EXPECT_EQ(library->runs().size(), 3u);
}

TEST_P(RunLibraryTest, ALibraryOfTheFirstVersionIsMigratedAndKeepsItsRuns) {
    std::string error;
    ASSERT_TRUE(RunLibrary::createAtVersion(location_, 1, error)) << error;
    executeDirectly(
        "INSERT INTO runs (identity, start_time, line, department, staff, forward, start_m,"
        " end_m, metres_per_frame, limit_1, limit_2, limit_3, limit_4, analysed_at) VALUES"
        " ('old', '20250101080000', '京沪线下行', '', '', 1, 1000, 1250, 0.02, 0.1, 0.1, 0.1,"
        " 0.1, '2025-01-01T08:00:00Z')");
    auto library = open();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->schemaVersion(), RunLibrary::kSchemaVersion);
    const auto all = library->runs();
    ASSERT_EQ(all.size(), 1u);
    const auto old = library->load(all[0].id);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->startTime, "20250101080000");
    EXPECT_EQ(old->acceptance.windowMm, assessment::defaultAcceptanceSettings().windowMm);
    // Made before the library kept the inversion: by the chord of three.
    for (const StoredRail& rail : old->rails) {
        EXPECT_EQ(rail.inversion, "");
        EXPECT_EQ(inversionWord(rail.inversion), "三传感器");
    }
    // The migrated library takes new runs.
    const StoredRun run = analysedRun(plan("20261201220000"), scratch_.path().string());
    EXPECT_NE(library->store(run, error), 0) << error;
}

TEST_P(RunLibraryTest, ALibraryOfANewerProgramIsRefusedAndLeftAlone) {
    {
        auto library = open();
        ASSERT_NE(library, nullptr);
    }
    const std::string newer = std::to_string(RunLibrary::kSchemaVersion + 1);
    executeDirectly(QString::fromStdString("UPDATE library_meta SET value = '" + newer +
                                           "' WHERE name = 'schema_version'"));
    std::string before;
    if (GetParam() == Kind::Sqlite) {
        std::ifstream in(location_.path, std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string error;
    EXPECT_EQ(RunLibrary::open(location_, error), nullptr);
    EXPECT_NE(error.find("较新版本"), std::string::npos) << error;
    EXPECT_NE(error.find("版本" + newer), std::string::npos) << error;
    if (GetParam() == Kind::Sqlite) {
        std::ifstream in(location_.path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    }
}

TEST_P(RunLibraryTest, TheHistoryOfFiveRunsComesBackInTimeOrder) {
    auto library = open();
    ASSERT_NE(library, nullptr);
    // Stored out of order, the corrugation growing from run to run.
    const char* times[] = {"20260301080000", "20250301080000", "20270301080000", "20250901080000",
                           "20260901080000"};
    for (int i = 0; i < 5; ++i) {
        synth::RecordingPlan p = plan(times[i]);
        p.left.corrugations = {{60, 0.01 * (i + 1)}};
        std::string error;
        ASSERT_NE(library->store(analysedRun(p, (scratch_.path() / times[i]).string()), error), 0)
            << error;
    }
    const SectionHistory history = testing::historyOf(*library, "京沪线下行", 1000, 1250, 0);
    ASSERT_EQ(history.runs.size(), 5u);
    for (std::size_t i = 1; i < history.runs.size(); ++i) {
        EXPECT_LT(history.runs[i - 1].startTime, history.runs[i].startTime);
    }
    // Each run says what its window values are.
    EXPECT_EQ(history.runs[0].statistic, assessment::defaultAcceptanceSettings().statistic);
    ASSERT_EQ(history.stretches.size(), 3u);
    const HistoryStretch& first = history.stretches[0];
    EXPECT_EQ(first.fromM, 1000);
    ASSERT_EQ(first.values.size(), 10u) << "five runs, two rails";
    std::vector<double> left;
    for (const HistoryValue& v : first.values) {
        if (v.side == recording::RailSide::Left) {
            left.push_back(v.peakToPeakMm);
            EXPECT_TRUE(v.windowSharePercent);
        }
    }
    // In time order the amplitudes were 0.02, 0.04, 0.01, 0.05, 0.03 mm.
    ASSERT_EQ(left.size(), 5u);
    EXPECT_LT(left[2], left[0]);
    EXPECT_LT(left[0], left[4]);
    EXPECT_LT(left[4], left[1]);
    EXPECT_LT(left[1], left[3]);
}

// A database that holds another program's tables is not a run library:
// refused, and not a table is added to it.
TEST_P(RunLibraryTest, AnotherProgramsDatabaseIsRefusedAndLeftAlone) {
    executeDirectly("CREATE TABLE other_program (x INTEGER)");
    std::string error;
    EXPECT_EQ(RunLibrary::open(location_, error), nullptr);
    EXPECT_NE(error.find("不是本程序的运行库"), std::string::npos) << error;
    EXPECT_EQ(tableCount(), 1) << "only the other program's table";
}

// Rows changed behind the program's back (or a damaged disk) are refused
// with "运行库已损坏", never followed: a section -1 read into the run was a
// crash, 2 000 000 000 an allocation of that many sections.
TEST_P(RunLibraryTest, TamperedRowsAreReportedDamagedNotTrusted) {
    const StoredRun run = analysedRun(plan("20261201220000"), scratch_.path().string());
    auto library = open();
    ASSERT_NE(library, nullptr);
    std::string error;
    const std::int64_t id = library->store(run, error);
    ASSERT_NE(id, 0) << error;
    const bool postgres = GetParam() == Kind::Postgres;
    const char* tampers[] = {
        "UPDATE run_sections SET section = -1 WHERE rail = 1 AND section = 0 AND band = 0",
        "UPDATE run_sections SET section = 2000000000 WHERE rail = 1 AND section = 0 AND band = 0",
        "UPDATE run_sections SET rail = 7 WHERE rail = 2 AND section = 0 AND band = 1",
        "UPDATE run_sections SET start_m = 1e300 WHERE section = 0",
        "UPDATE run_spectra SET section = 99 WHERE section = 0",
        postgres ? "UPDATE run_profiles SET samples = '\\x010203'::bytea"
                 : "UPDATE run_profiles SET samples = X'010203'",
        "UPDATE runs SET end_m = 1e13",
        "UPDATE runs SET acceptance = 'x y z'",
        "UPDATE run_files SET grind_length_m = -5",
    };
    for (const char* tamper : tampers) {
        executeDirectly(tamper);
        error.clear();
        EXPECT_FALSE(library->load(id, true, &error)) << tamper;
        EXPECT_NE(error.find("运行库已损坏"), std::string::npos) << tamper << ": " << error;
        // Stored again, the run is whole again.
        ASSERT_EQ(library->store(run, error), id) << error;
        ASSERT_TRUE(library->load(id, true, &error)) << tamper << ": " << error;
    }
    // What the history and the run list read is checked as well.
    executeDirectly("UPDATE run_sections SET end_m = 1e300 WHERE section = 1");
    EXPECT_FALSE(sectionHistory(*library, "京沪线下行", 1000, 1250, 0, error));
    EXPECT_NE(error.find("运行库已损坏"), std::string::npos) << error;
    executeDirectly("UPDATE runs SET start_m = -1e13");
    error.clear();
    EXPECT_TRUE(library->runs({}, &error).empty());
    EXPECT_NE(error.find("运行库已损坏"), std::string::npos) << error;
}

// --to inf, 1e300 or 1e12 asked for a history: refused, not a crash nor
// an allocation of 1e10 stretches; a range of the whole 10 000 km holds as
// many stretches as the stored sections cover.
TEST_P(RunLibraryTest, AHistoryRangeIsFiniteAndItsStretchesFollowTheStoredRuns) {
    auto library = open();
    ASSERT_NE(library, nullptr);
    std::string error;
    ASSERT_NE(library->store(analysedRun(plan("20261201220000"), scratch_.path().string()), error),
              0)
        << error;
    for (const double to : {std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(), 1e300, 1e12, -1e8}) {
        error.clear();
        EXPECT_FALSE(sectionHistory(*library, "京沪线下行", 1000, to, 0, error)) << to;
        EXPECT_NE(error.find("±10000 km"), std::string::npos) << to << ": " << error;
        EXPECT_FALSE(library->sectionValues("京沪线下行", 1000, to, 0, error)) << to;
    }
    EXPECT_FALSE(library->sectionValues("京沪线下行", 1000, 1250, 4, error)) << "band 5";
    const SectionHistory whole = testing::historyOf(*library, "京沪线下行", -1e7, 1e7, 0);
    ASSERT_EQ(whole.stretches.size(), 3u) << "the run's 250 m, not 200 000 stretches";
    EXPECT_DOUBLE_EQ(whole.stretches[0].fromM, 1000);
    EXPECT_DOUBLE_EQ(whole.stretches[2].toM, 1300);
    EXPECT_EQ(whole.runs.size(), 1u);
    EXPECT_TRUE(testing::historyOf(*library, "京沪线下行", 5000, 6000, 0).stretches.empty());
}

// A run whose km range is not finite, or lies beyond 10 000 km (a trailer
// that claims 1e13 m), is refused with a message of its own, and nothing
// of it is stored.
TEST_P(RunLibraryTest, ARunOfAnAbsurdRangeIsRefusedWithItsOwnMessage) {
    const StoredRun run = analysedRun(plan("20261201220000"), scratch_.path().string());
    auto library = open();
    ASSERT_NE(library, nullptr);
    std::string error;
    StoredRun far = run;
    far.endM = 1e13;
    EXPECT_EQ(library->store(far, error), 0);
    EXPECT_NE(error.find("±10000 km"), std::string::npos) << error;
    EXPECT_NE(error.find("20261201220000"), std::string::npos) << "names the run: " << error;
    StoredRun nan = run;
    nan.startM = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(library->store(nan, error), 0);
    EXPECT_NE(error.find("不是有限的数"), std::string::npos) << error;
    EXPECT_EQ(error.find("无法写入"), std::string::npos) << "not the library's fault: " << error;
    EXPECT_TRUE(library->runs().empty());

    // The recordings' trailers claim the pair ended 1e13 m on.
    const synth::RecordingPair pair =
        synth::writeRecordingPair(plan("20261202220000"), (scratch_.path() / "far").string());
    for (const std::string& path : {pair.leftPath, pair.rightPath}) {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(-static_cast<std::streamoff>(sizeof(recording::RawFileHeader)) +
                       static_cast<std::streamoff>(offsetof(recording::RawFileHeader, position)),
                   std::ios::end);
        const double claimed = 1e13;
        file.write(reinterpret_cast<const char*>(&claimed), sizeof claimed);
    }
    const analysis::PairResult result =
        analysis::PairAnalysis().analyse(pair.leftPath, {0.1, 0.1, 0.1, 0.1});
    const StoredRun claimed =
        storedRunOf(result, analysis::assessPair(result, assessment::defaultAcceptanceSettings()));
    ASSERT_EQ(claimed.rails.size(), 2u);
    EXPECT_EQ(claimed.endM, 1e13);
    EXPECT_EQ(library->store(claimed, error), 0);
    EXPECT_NE(error.find("±10000 km"), std::string::npos) << error;
    EXPECT_TRUE(library->runs().empty());
    EXPECT_NE(library->store(run, error), 0) << error;
}

// A line name with a tab, a newline, quotes and a backslash: the history's
// JSON is still JSON and gives the name back.
TEST_P(RunLibraryTest, TheHistoryJsonHoldsAnyLineName) {
    synth::RecordingPlan p = plan("20261201220000");
    p.lineName = "京沪\t线\n\"下行\"\\";
    auto library = open();
    ASSERT_NE(library, nullptr);
    std::string error;
    ASSERT_NE(library->store(analysedRun(p, scratch_.path().string()), error), 0) << error;
    const SectionHistory history = testing::historyOf(*library, p.lineName, 1000, 1250, 0);
    ASSERT_EQ(history.runs.size(), 1u);
    QJsonParseError parsed{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(report::historyJson(history)), &parsed);
    ASSERT_EQ(parsed.error, QJsonParseError::NoError) << report::historyJson(history);
    EXPECT_EQ(document.object().value("line").toString().toStdString(), p.lineName);
    EXPECT_EQ(document.object().value("stretches").toArray().size(), 3);
}

// The server went away between two pairs (its connection cut, or the
// server restarted): the next store connects again instead of failing.
TEST_P(RunLibraryTest, AStoreAfterTheServerWentAwayConnectsAgain) {
    if (GetParam() != Kind::Postgres) {
        GTEST_SKIP() << "a SQLite file has no server";
    }
    const StoredRun run = analysedRun(plan("20261201220000"), scratch_.path().string());
    auto library = open();
    ASSERT_NE(library, nullptr);
    std::string error;
    const std::int64_t first = library->store(run, error);
    ASSERT_NE(first, 0) << error;
    executeDirectly(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
        " WHERE datname = current_database() AND pid <> pg_backend_pid()");
    EXPECT_NE(library->store(testing::variantOf(run, 1), error), 0) << error;
    ASSERT_TRUE(testing::postgres().restart()) << testing::postgres().problem();
    EXPECT_NE(library->store(testing::variantOf(run, 2), error), 0) << error;
    executeDirectly(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
        " WHERE datname = current_database() AND pid <> pg_backend_pid()");
    EXPECT_TRUE(library->load(first, true, &error)) << error;
    EXPECT_EQ(library->runs({}, &error).size(), 3u) << error;
}

INSTANTIATE_TEST_SUITE_P(Both, RunLibraryTest, ::testing::Values(Kind::Sqlite, Kind::Postgres),
                         [](const ::testing::TestParamInfo<Kind>& param) {
                             return param.param == Kind::Sqlite ? "Sqlite" : "Postgres";
                         });

TEST(RunLibraryFailures, ALockedOrUnwritableLibraryIsReportedAndStoresNothing) {
    const sundrel::testing::ScratchFolder scratch;
    const StoredRun run = analysedRun(plan("20261201220000"), scratch.path().string());
    const LibraryLocation location = *libraryLocation("", scratch.path().string());
    std::string error;
    auto library = RunLibrary::open(location, error);
    ASSERT_NE(library, nullptr) << error;
    library->setLockWait(std::chrono::milliseconds(300));
    {
        // Another program holds the file for writing.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "holder");
        other.setDatabaseName(QString::fromStdString(location.path));
        ASSERT_TRUE(other.open());
        QSqlQuery hold(other);
        ASSERT_TRUE(hold.exec("BEGIN EXCLUSIVE"));
        EXPECT_EQ(library->store(run, error), 0);
        EXPECT_NE(error.find(location.path), std::string::npos) << error;
        hold.exec("ROLLBACK");
        other.close();
    }
    QSqlDatabase::removeDatabase("holder");
    EXPECT_TRUE(library->runs().empty());
    if (::geteuid() != 0) {  // root writes whatever the permissions say
        fs::permissions(location.path, fs::perms::owner_read, fs::perm_options::replace);
        auto readOnly = RunLibrary::open(location, error);
        if (readOnly) {
            EXPECT_EQ(readOnly->store(run, error), 0);
            EXPECT_FALSE(error.empty());
        }
    }
    // A folder that cannot hold the file.
    std::ofstream(scratch.file("plain")) << "x";
    EXPECT_EQ(RunLibrary::open(*libraryLocation(scratch.file("plain") + "/runs.sqlite", ""), error),
              nullptr);
    EXPECT_NE(error.find("运行库无法打开"), std::string::npos) << error;
}

TEST(RunLibraryFailures, AnUnreachableServerIsReported) {
    const auto location = libraryLocation("postgresql://sundrel@127.0.0.1:1/runs", "");
    ASSERT_TRUE(location);
    std::string error;
    EXPECT_EQ(RunLibrary::open(*location, error), nullptr);
    EXPECT_NE(error.find("postgresql://sundrel@127.0.0.1:1/runs"), std::string::npos) << error;
}

TEST(LibraryLocation, NamesAFileOrAServer) {
    const auto plainDefault = libraryLocation("", "/data/runs");
    ASSERT_TRUE(plainDefault);
    EXPECT_EQ(plainDefault->path, "/data/runs/runs.sqlite");
    const auto server =
        libraryLocation("postgresql://crew:secret@depot.local:6543/corrugation", "");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->kind, Kind::Postgres);
    EXPECT_EQ(server->host, "depot.local");
    EXPECT_EQ(server->port, 6543);
    EXPECT_EQ(server->database, "corrugation");
    EXPECT_EQ(server->user, "crew");
    EXPECT_EQ(server->password, "secret");
    EXPECT_EQ(server->describe().find("secret"), std::string::npos);
    EXPECT_EQ(libraryLocation("sqlite:///var/lib/runs.sqlite", "")->path, "/var/lib/runs.sqlite");
    EXPECT_FALSE(libraryLocation("ftp://x/y", ""));
    EXPECT_FALSE(libraryLocation("postgresql:///nohost", ""));
}

// What is not a run library, or a damaged one, is said so and left as it
// was: no table created, no journal left. An empty or missing file is a
// new library.
TEST(RunLibraryFiles, AFileThatIsNotALibraryOrIsDamagedIsRefusedAndLeftAlone) {
    const sundrel::testing::ScratchFolder scratch;
    const auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto refused = [&](const std::string& path, const char* expected) {
        const std::string before = bytesOf(path);
        std::string error;
        EXPECT_EQ(RunLibrary::open(*libraryLocation(path, ""), error), nullptr) << path;
        EXPECT_NE(error.find(expected), std::string::npos) << path << ": " << error;
        EXPECT_EQ(bytesOf(path), before) << path << " untouched";
        EXPECT_FALSE(fs::exists(path + "-journal")) << path;
    };
    const std::string text = scratch.file("text/runs.sqlite");
    fs::create_directories(fs::path(text).parent_path());
    std::ofstream(text) << "line,start\n1,2\n";
    refused(text, "不是本程序的运行库");

    // A library cut short (a copy that stopped half way), and one whose
    // pages after the header are noise.
    const std::string whole = scratch.file("whole/runs.sqlite");
    {
        std::string error;
        auto library = RunLibrary::open(*libraryLocation(whole, ""), error);
        ASSERT_NE(library, nullptr) << error;
        ASSERT_NE(library->store(analysedRun(plan("20261201220000"), scratch.file("pair")), error),
                  0)
            << error;
    }
    const std::string bytes = bytesOf(whole);
    ASSERT_GT(bytes.size(), 8192u);
    const std::string cut = scratch.file("cut/runs.sqlite");
    fs::create_directories(fs::path(cut).parent_path());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    refused(cut, "运行库已损坏");
    const std::string noise = scratch.file("noise/runs.sqlite");
    fs::create_directories(fs::path(noise).parent_path());
    std::string noisy = bytes;
    for (std::size_t i = 100; i < noisy.size(); ++i) {
        noisy[i] = static_cast<char>(i * 7919 % 251);
    }
    std::ofstream(noise, std::ios::binary) << noisy;
    refused(noise, "运行库已损坏");
    const std::string header = scratch.file("header/runs.sqlite");
    fs::create_directories(fs::path(header).parent_path());
    std::ofstream(header, std::ios::binary) << bytes.substr(0, 40);
    refused(header, "运行库已损坏");

    const std::string empty = scratch.file("empty/runs.sqlite");
    fs::create_directories(fs::path(empty).parent_path());
    std::ofstream{empty};
    std::string error;
    auto library = RunLibrary::open(*libraryLocation(empty, ""), error);
    ASSERT_NE(library, nullptr) << error;
    EXPECT_EQ(library->schemaVersion(), RunLibrary::kSchemaVersion);
}

// runs.sqlite is created with the mode of the program's other new files:
// 0666 less the umask, as a report or config.ini (SQLite alone would give
// 0644 less it, so a crew's shared folder under umask 002 got a library the
// group could not write).
TEST(RunLibraryFiles, ANewLibraryGetsTheModeOfTheProgramsOtherNewFiles) {
    const sundrel::testing::ScratchFolder scratch;
    const mode_t before = ::umask(002);
    std::string error;
    const auto library = RunLibrary::open(*libraryLocation("", scratch.path().string()), error);
    const std::string report = scratch.file("report.xlsx");
    const bool written = platform::replaceFileAtomically(report, "x");
    ::umask(before);
    ASSERT_NE(library, nullptr) << error;
    ASSERT_TRUE(written);
    const auto mode = [](const std::string& path) {
        return fs::status(path).permissions() & fs::perms::all;
    };
    EXPECT_EQ(mode(library->location().path), mode(report));
    EXPECT_EQ(mode(report), fs::perms(0664));
}

// A store that meets another writer holding the library past its wait
// fails, naming the run; once the writer is gone the same store succeeds.
TEST(RunLibraryFiles, AStoreThatCannotGetTheLibraryNamesTheRun) {
    const sundrel::testing::ScratchFolder scratch;
    const StoredRun run = analysedRun(plan("20261201220000"), scratch.path().string());
    const LibraryLocation location = *libraryLocation("", scratch.path().string());
    std::string error;
    auto library = RunLibrary::open(location, error);
    ASSERT_NE(library, nullptr) << error;
    library->setLockWait(std::chrono::milliseconds(200));
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "writer");
        other.setDatabaseName(QString::fromStdString(location.path));
        ASSERT_TRUE(other.open());
        QSqlQuery hold(other);
        ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE"));
        EXPECT_EQ(library->store(run, error), 0);
        EXPECT_NE(error.find("20261201220000"), std::string::npos) << error;
        EXPECT_NE(error.find("未存入"), std::string::npos) << error;
        hold.exec("ROLLBACK");
        other.close();
    }
    QSqlDatabase::removeDatabase("writer");
    EXPECT_NE(library->store(run, error), 0) << error;
}

// No password is ever shown: not of a URL recognised, nor of one that is
// not, nor in a libpq connection string or a query.
TEST(LibraryLocation, APasswordIsNeverShown) {
    for (const char* setting : {
             "postgresql://crew:s3cret@depot.local:6543/corrugation",
             "postgres://crew:s3cret@depot.local/corrugation?sslmode=require",
             "postgresql://crew:s3cret@/corrugation",
             "postgresql://crew:s3cret@depot.local/corrugation?password=s3cret",
             "postgresql://crew:s3cret@@depot.local/corrugation",
             "postgresql://crew:s3cret/x@depot.local/corrugation",
             "ftp://crew:s3cret@depot.local/corrugation",
             "postgresql://crew:s3cret@depot.local/corrugation?nonsense=1",
             "postgresql://crew:s3cret@depot.local:99999/corrugation",
             "postgresql://depot.local/corrugation?password=s3cret&sslmode=require",
             "host=depot.local password=s3cret dbname=corrugation",
             "host=depot.local password = 's3cret' dbname=corrugation",
             "Password=s3cret;Server=depot",
         }) {
        EXPECT_EQ(withoutPassword(setting).find("s3cret"), std::string::npos)
            << withoutPassword(setting);
        std::string error;
        const auto location = libraryLocation(setting, "", error);
        EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
        if (location) {
            EXPECT_EQ(location->describe().find("s3cret"), std::string::npos)
                << location->describe();
        } else {
            EXPECT_NE(error.find("运行库设置无法识别"), std::string::npos) << setting;
        }
    }
    EXPECT_EQ(withoutPassword("postgresql://crew:s3cret@depot.local:6543/runs"),
              "postgresql://crew:***@depot.local:6543/runs");
    EXPECT_EQ(libraryLocation("postgresql://crew:s3cret@depot.local:6543/runs", "")->describe(),
              "postgresql://crew:***@depot.local:6543/runs");
    EXPECT_EQ(withoutPassword("/data/runs.sqlite"), "/data/runs.sqlite");
    EXPECT_EQ(withoutPassword("postgresql://crew@depot.local:6543/runs"),
              "postgresql://crew@depot.local:6543/runs");

    // A tool: --library FTP://... is refused without the password.
    std::string error;
    EXPECT_FALSE(toolLibrary("ftp://crew:s3cret@depot/x", "", error));
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    EXPECT_NE(error.find("ftp://crew:***@depot/x"), std::string::npos) << error;

    // ps shows the tool's arguments: the password in --library leaves them.
    std::string program = "sundrel-report", option = "--library",
                value = "postgresql://crew:s3cret@depot/runs?password=s3cret", other = "x.raw";
    char* argv[] = {program.data(), option.data(), value.data(), other.data()};
    EXPECT_TRUE(hideLibraryPasswords(4, argv));
    EXPECT_EQ(std::string(argv[2]), "postgresql://crew:******@depot/runs?password=******");
    EXPECT_FALSE(hideLibraryPasswords(4, argv) &&
                 std::string(argv[2]).find("s3cret") != std::string::npos);
}

TEST(LibraryLocation, AServiceOrAPasswordFileKeepsThePasswordOutOfTheUrl) {
    const auto service = libraryLocation("postgresql:///?service=depot", "");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->kind, Kind::Postgres);
    EXPECT_TRUE(service->host.empty());
    EXPECT_TRUE(service->password.empty());
    EXPECT_EQ(service->port, 0) << "the service's port, not 5432";
    ASSERT_EQ(service->options.size(), 1u);
    EXPECT_EQ(service->options[0], (std::pair<std::string, std::string>{"service", "depot"}));
    EXPECT_EQ(service->describe(), "postgresql:///?service=depot");
    const auto file =
        libraryLocation("postgresql://crew@depot.local/runs?passfile=/home/crew/.pg%20pass", "");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->password.empty());
    EXPECT_EQ(file->options[0].second, "/home/crew/.pg pass");
    EXPECT_EQ(file->port, 0);
    std::string error;
    EXPECT_FALSE(libraryLocation("postgresql:///?service=a;password=b", "", error));
    EXPECT_FALSE(libraryLocation("postgresql:///?options=-c%20x=y", "", error));
    EXPECT_NE(error.find("options"), std::string::npos) << error;
    EXPECT_FALSE(libraryLocation("postgresql:///runs", "", error)) << "no server, no service";
}

// A chLibrary longer than config.ini's texts hold is refused, not cut: a
// cut one named another server or database (or was "unrecognised" and
// printed whole, password and all).
TEST(LibraryLocation, AChLibraryLongerThanConfigIniHoldsIsRefusedNotCut) {
    const sundrel::testing::ScratchFolder scratch;
    const std::string config = scratch.file("config.ini");
    const std::string setting =
        "postgresql://crew:s3cret@depot.example:5432/corrugation_" + std::string(240, 'x');
    std::ofstream(config) << "[PORT_INFO]\nnPortLeft=1\n[LIBRARY_PARA]\nchLibrary=" << setting
                          << "\n";
    std::string error;
    EXPECT_FALSE(toolLibrary("", config, error));
    EXPECT_NE(error.find("超过"), std::string::npos) << error;
    EXPECT_NE(error.find("254"), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    EXPECT_TRUE(cutLibrarySetting(setting.substr(0, 254), config));
    EXPECT_FALSE(cutLibrarySetting("postgresql://crew@depot/runs", config));

    // Exactly 254 bytes fit: used as they are.
    const std::string longest = "postgresql://crew@depot.example/" + std::string(222, 'y');
    ASSERT_EQ(longest.size(), 254u);
    std::ofstream(config) << "[LIBRARY_PARA]\nchLibrary=" << longest << "\n";
    const auto location = toolLibrary("", config, error);
    ASSERT_TRUE(location) << error;
    EXPECT_EQ(location->database, std::string(222, 'y'));
}

// The ways a password reaches the server without a URL holding it: the
// environment's PGPASSWORD, a password file (PGPASSFILE, ?passfile=), a
// service file (PGSERVICEFILE and postgresql:///?service=NAME).
class LibraryPasswords : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::passwordPostgres().problem().empty())
            << testing::passwordPostgres().problem();
        url_ = testing::passwordPostgres().createDatabase();
        for (const char* name : {"PGPASSWORD", "PGPASSFILE", "PGSERVICEFILE", "PGSERVICE"}) {
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const char* name : {"PGPASSWORD", "PGPASSFILE", "PGSERVICEFILE"}) {
            ::unsetenv(name);
        }
    }
    bool opens(const std::string& setting, std::string& error) {
        error.clear();
        const auto location = libraryLocation(setting, "", error);
        if (!location) {
            return false;
        }
        auto library = RunLibrary::open(*location, error);
        return library != nullptr && library->runs({}, &error).empty() && error.empty();
    }
    // A file only its owner reads, as libpq wants a password file.
    std::string privateFile(const std::string& name, const std::string& content) {
        const std::string path = scratch_.file(name);
        std::ofstream(path) << content;
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
        return path;
    }

    sundrel::testing::ScratchFolder scratch_;
    std::string url_;  // postgresql://sundrel@127.0.0.1:PORT/DB, no password
};

TEST_F(LibraryPasswords, ThePasswordComesFromTheEnvironmentOrAPasswordFile) {
    std::string error;
    EXPECT_FALSE(opens(url_, error)) << "the server asks for a password";
    EXPECT_NE(error.find("运行库无法打开"), std::string::npos) << error;

    ::setenv("PGPASSWORD", testing::kServerPassword, 1);
    EXPECT_TRUE(opens(url_, error)) << error;
    ::unsetenv("PGPASSWORD");

    const std::string port = std::to_string(testing::passwordPostgres().port());
    const std::string passfile = privateFile(
        "pgpass", "127.0.0.1:" + port + ":*:sundrel:" + testing::kServerPassword + "\n");
    ::setenv("PGPASSFILE", passfile.c_str(), 1);
    EXPECT_TRUE(opens(url_, error)) << error;
    ::unsetenv("PGPASSFILE");
    EXPECT_TRUE(opens(url_ + "?passfile=" + passfile, error)) << error;

    // In the URL it works too, and a wrong one is never shown.
    const std::string withPassword =
        "postgresql://sundrel:" + std::string(testing::kServerPassword) + "@" +
        url_.substr(std::string("postgresql://sundrel@").size());
    EXPECT_TRUE(opens(withPassword, error)) << error;
    const std::string wrong = "postgresql://sundrel:Wr0ngPa55@" +
                              url_.substr(std::string("postgresql://sundrel@").size());
    EXPECT_FALSE(opens(wrong, error));
    EXPECT_EQ(error.find("Wr0ngPa55"), std::string::npos) << error;
    EXPECT_NE(error.find("sundrel:***@"), std::string::npos) << error;
}

TEST_F(LibraryPasswords, AServiceFileNamesTheServerTheDatabaseAndThePassword) {
    const auto location = libraryLocation(url_, "");
    ASSERT_TRUE(location);
    const std::string services =
        privateFile("pg_service.conf",
                    "[sundrel-depot]\nhost=127.0.0.1\nport=" + std::to_string(location->port) +
                        "\ndbname=" + location->database +
                        "\nuser=sundrel\npassword=" + testing::kServerPassword + "\n");
    ::setenv("PGSERVICEFILE", services.c_str(), 1);
    std::string error;
    const auto service = libraryLocation("postgresql:///?service=sundrel-depot", "", error);
    ASSERT_TRUE(service) << error;
    auto library = RunLibrary::open(*service, error);
    ASSERT_NE(library, nullptr) << error;
    const StoredRun run = analysedRun(plan("20261201220000"), scratch_.path().string());
    EXPECT_NE(library->store(run, error), 0) << error;
    // The same database, reached by its URL and the password from the environment.
    ::setenv("PGPASSWORD", testing::kServerPassword, 1);
    auto direct = RunLibrary::open(*location, error);
    ASSERT_NE(direct, nullptr) << error;
    EXPECT_EQ(direct->runs({}, &error).size(), 1u) << error;
}

}  // namespace
}  // namespace sundrel::runs
