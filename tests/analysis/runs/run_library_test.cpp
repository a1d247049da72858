// The run library against a SQLite file and a PostgreSQL server of the
// tests' own: the same tests for both.
#include "runs/run_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "run_fixtures.h"
#include "runs/comparison_candidates.h"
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
            ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
        }
        QSqlDatabase::removeDatabase(name);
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
    const analysis::AcceptanceSettings usual = analysis::defaultAcceptanceSettings();
    const StoredRun lenient =
        storedRunOf(result, analysis::assessPair(result, usual), "2026-12-12T10:00:00Z");
    // The right rail's 450 mm corrugation, 0.14 mm peak-to-peak, exceeds a
    // 300-1000 mm limit of 0.1 mm and passes the usual 0.15 mm.
    analysis::AcceptanceSettings strict = usual;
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
    const SectionHistory history = sectionHistory(*library, "京沪线下行", 1000, 1250, 2);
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
    EXPECT_EQ(library->sectionValues("京沪线下行", 1000, 1250, 0).size(), 2u)
        << "the merged run's section and the other pair's";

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
    EXPECT_EQ(old->acceptance.windowMm, analysis::defaultAcceptanceSettings().windowMm);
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
    const SectionHistory history = sectionHistory(*library, "京沪线下行", 1000, 1250, 0);
    ASSERT_EQ(history.runs.size(), 5u);
    for (std::size_t i = 1; i < history.runs.size(); ++i) {
        EXPECT_LT(history.runs[i - 1].startTime, history.runs[i].startTime);
    }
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

}  // namespace
}  // namespace sundrel::runs
