// The rows of a run as a library hands them over, checked before they are
// trusted: what a damaged or tampered library holds is refused, never
// followed into an index, an allocation or a conversion.
#include "runs/run_rows.h"

#include "assessment/acceptance_presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace sundrel::runs {
namespace {

// Shared NaN for the tampers that put a non-finite value into a double field, and for the
// isPlausiblePosition checks.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Copies the floats' bytes as they lie in memory, sizeof(float) each in host order, into a string,
// the form a profile row's samples take; three values give three floats' worth of bytes.
std::string floats(std::initializer_list<float> values) {
    std::string bytes(values.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Rows of a sound run: both rails, two sections of four bands each, the
// spectra of the rails and their sections, the profiles.
RunRows soundRows() {
    RunRows rows;
    rows.id = 7;
    // The acceptance text is read as window and limit pairs followed by the allowed share: the
    // first test expects windowMm[2] = 5000 and a share of 5 from it.
    rows.run = {"identity",
                "20261201220000",
                "京沪线下行",
                "北京工务段",
                "张工",
                1,
                1000,
                1150,
                0.02,
                {0.1, 0.1, 0.1, 0.1},
                "2026-12-12T10:00:00Z",
                "600.000 0.020000 1000.000 0.030000 5000.000 0.150000 10000.000 0.000000 5.000"};
    // Rails 1 and 2, each with a file; rail 1 comes back as the left rail.
    for (const std::int64_t rail : {1, 2}) {
        rows.files.push_back({rail, "/data/x.raw", std::string(64, 'a'), 12.5, "four-sensor"});
        for (std::int64_t section = 0; section < 2; ++section) {
            for (std::int64_t band = 0; band < 4; ++band) {
                // Every band of a section shares its start and end, 1000 to 1099.98 m for section
                // 0 and 1100 to 1149.98 m for section 1; only band 3 leaves its window share
                // empty.
                const auto at = static_cast<double>(section);
                rows.sections.push_back({rail, section, band, "1+0-->1+100", 1000 + 100.0 * at,
                                         1099.98 + 50.0 * at, 1.5, 0.04,
                                         band < 3 ? std::optional(2.5) : std::nullopt, 0.05});
            }
        }
        // Section -1 holds the rail's whole-run spectrum, 0 and 1 those of its sections; each sets
        // level 3 to -12.5 dB so the tests can see where it lands.
        for (const std::int64_t section : {-1, 0, 1}) {
            SpectrumRow spectrum{rail, section, {}};
            spectrum.levelDb[3] = -12.5;
            rows.spectra.push_back(spectrum);
        }
        // A profile that starts at 1000 m with a 0.02 m step and three samples.
        rows.profiles.push_back({rail, 1000, 0.02, floats({0.01f, -0.02f, 0.03f})});
    }
    return rows;
}

TEST(RunRows, SoundRowsMakeTheRun) {
    std::string problem;
    const std::optional<StoredRun> run = runFromRows(soundRows(), problem);
    ASSERT_TRUE(run) << problem;
    EXPECT_EQ(run->id, 7);
    EXPECT_EQ(run->line, "京沪线下行");
    EXPECT_TRUE(run->forward);
    EXPECT_EQ(run->acceptance.windowMm[2], 5000);
    EXPECT_EQ(run->acceptance.allowedSharePercent, 5);
    ASSERT_EQ(run->rails.size(), 2u);
    const StoredRail& left = run->rails[0];
    EXPECT_EQ(left.side, recording::RailSide::Left);
    ASSERT_EQ(left.sections.size(), 2u);
    EXPECT_EQ(left.sections[1].startM, 1100);
    // Band 3 was stored with no window share, so none comes back.
    EXPECT_FALSE(left.sections[1].bands[3].windowSharePercent);
    EXPECT_EQ(left.runLevelDb[3], -12.5);
    EXPECT_EQ(left.sections[1].levelDb[3], -12.5);
    EXPECT_EQ(left.profileMm, (std::vector<float>{0.01f, -0.02f, 0.03f}));
    // A run made from rows passes the same check a run to be stored gets.
    EXPECT_FALSE(runProblem(*run));
}

// Each change makes rows no library of this program holds.
TEST(RunRows, RowsNoLibraryHoldsAreRefused) {
    struct Tamper {
        const char* what;
        void (*apply)(RunRows&);
    };
    // Indexes follow soundRows' order: sections 0-3 are rail 1 section 0 bands 0-3, 4-7 rail 1
    // section 1, 8-15 rail 2; spectra 0-2 are rail 1 sections -1, 0, 1, and 3-5 those of rail 2.
    const Tamper tampers[] = {
        {"section -1", [](RunRows& r) { r.sections[0].section = -1; }},
        {"section 2 000 000 000", [](RunRows& r) { r.sections[0].section = 2000000000; }},
        {"the largest section", [](RunRows& r) { r.sections[0].section = kUndecoded; }},
        {"a gap in the sections", [](RunRows& r) { r.sections[7].section = 5; }},
        {"a section of 100 002", [](RunRows& r) { r.sections[7].section = 100002; }},
        {"a band twice", [](RunRows& r) { r.sections[1].band = 0; }},
        {"band 4", [](RunRows& r) { r.sections[1].band = 4; }},
        {"a rail without a file", [](RunRows& r) { r.sections[0].rail = 3; }},
        {"rail 0 of a file", [](RunRows& r) { r.files[0].rail = 0; }},
        {"a rail twice", [](RunRows& r) { r.files[1].rail = 1; }},
        {"bands placed apart", [](RunRows& r) { r.sections[1].startM = 1001; }},
        {"a NaN position", [](RunRows& r) { r.sections[0].startM = kNan; }},
        {"an endless position",
         [](RunRows& r) { r.sections[0].endM = std::numeric_limits<double>::infinity(); }},
        {"a section 1e13 m on",
         [](RunRows& r) {
             // Every section's end moves, so the bands of each section still agree and only the
             // 1e13 m position is left to refuse the rows.
             for (SectionRow& s : r.sections) {
                 s.endM = 1e13;
             }
         }},
        {"a run of 1e13 m", [](RunRows& r) { r.run.endM = 1e13; }},
        {"a NaN start", [](RunRows& r) { r.run.startM = kNan; }},
        {"a ratio of 250 %", [](RunRows& r) { r.sections[2].ratioPercent = 250; }},
        {"a negative peak-to-peak", [](RunRows& r) { r.sections[2].peakToPeakMm = -1; }},
        {"a NaN window share", [](RunRows& r) { r.sections[2].windowSharePercent = kNan; }},
        {"a level of 1e300 dB", [](RunRows& r) { r.spectra[1].levelDb[0] = 1e300; }},
        {"a spectrum of section 2", [](RunRows& r) { r.spectra[2].section = 2; }},
        {"a spectrum of section -2", [](RunRows& r) { r.spectra[0].section = -2; }},
        {"a spectrum twice", [](RunRows& r) { r.spectra[1].section = -1; }},
        {"a profile of 7 bytes", [](RunRows& r) { r.profiles[0].samples.resize(7); }},
        {"a NaN sample",
         [](RunRows& r) {
             const float nan = std::numeric_limits<float>::quiet_NaN();
             std::memcpy(r.profiles[0].samples.data(), &nan, sizeof nan);
         }},
        {"a profile beyond 10 000 km",
         [](RunRows& r) {
             // 9 999 000 m plus two steps of 999 m ends at 10 000 998 m, just past the ±1e7 m that
             // isPlausiblePosition allows.
             r.profiles[0].stepM = 999;
             r.profiles[0].firstM = 9999000;
         }},
        {"a NaN step", [](RunRows& r) { r.profiles[0].stepM = kNan; }},
        {"a profile twice", [](RunRows& r) { r.profiles[1].rail = 1; }},
        {"forward 5", [](RunRows& r) { r.run.forward = 5; }},
        {"a NaN limit", [](RunRows& r) { r.run.limitsMm[1] = kNan; }},
        {"acceptance that is no numbers", [](RunRows& r) { r.run.acceptance = "a b c"; }},
        {"acceptance with a NaN",
         [](RunRows& r) { r.run.acceptance = "600 nan 1000 0.03 5000 0.15 10000 0 5"; }},
        {"a NaN grind length", [](RunRows& r) { r.files[0].grindLengthM = kNan; }},
    };
    // Each tamper starts from fresh sound rows, so the one change alone must be what refuses them.
    for (const Tamper& tamper : tampers) {
        RunRows rows = soundRows();
        tamper.apply(rows);
        std::string problem;
        EXPECT_FALSE(runFromRows(rows, problem)) << tamper.what;
        // Whichever field was refused, the problem text must carry the run's marker with its id, 7
        // here.
        EXPECT_NE(problem.find("运行 7"), std::string::npos) << tamper.what << ": " << problem;
    }
}

TEST(RunRows, AnOldRunWithoutAcceptanceOrBandsOrProfilesIsSound) {
    RunRows rows = soundRows();
    rows.run.acceptance.clear();  // version 1
    rows.profiles.clear();
    rows.spectra.clear();
    rows.sections.erase(rows.sections.begin() + 1, rows.sections.end());  // one band of one section
    std::string problem;
    // Missing profiles and spectra and a section with a single band are all accepted; rail 2 ends
    // up with no sections at all.
    const std::optional<StoredRun> run = runFromRows(rows, problem);
    ASSERT_TRUE(run) << problem;
    // An empty acceptance text falls back to the default settings.
    EXPECT_EQ(run->acceptance.windowMm, assessment::defaultAcceptanceSettings().windowMm);
    EXPECT_EQ(run->rails[0].sections.size(), 1u);
    EXPECT_TRUE(run->rails[1].sections.empty());
}

// The statistic and preset a run was judged by come back with it; a run
// stored before they were kept was judged by the window's range.
TEST(RunRows, TheAcceptanceKeepsWhatItJudgedBy) {
    // Each preset's settings must survive the text round trip with their statistic, preset and
    // limit unchanged.
    for (const auto preset :
         {assessment::AcceptancePreset::ShippedTable, assessment::AcceptancePreset::WindowRange,
          assessment::AcceptancePreset::Rms}) {
        const assessment::AcceptanceSettings settings = *assessment::presetSettings(preset);
        const auto back = acceptanceOfText(acceptanceText(settings));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->statistic, settings.statistic);
        EXPECT_EQ(back->preset, preset);
        EXPECT_EQ(back->limitMm, settings.limitMm);
    }
    const std::string before =
        "600.000 0.020000 1000.000 0.030000 5000.000 0.150000 "
        "10000.000 0.000000 5.000";
    for (const std::string& old : {before, std::string()}) {
        const auto judged = acceptanceOfText(old);
        ASSERT_TRUE(judged);
        EXPECT_EQ(judged->statistic, assessment::WindowStatistic::Range) << old;
        EXPECT_EQ(judged->preset, assessment::AcceptancePreset::WindowRange) << old;
    }
    // Each of these suffixes on the old text makes the whole text refused rather than read in
    // part.
    for (const char* damaged : {" mvd 0", " rms", " rms 9", " rms 1 x", " range -1"}) {
        EXPECT_FALSE(acceptanceOfText(before + damaged)) << damaged;
    }
}

TEST(RunRows, ARunToStoreIsCheckedAlike) {
    std::string problem;
    StoredRun run = *runFromRows(soundRows(), problem);
    EXPECT_FALSE(runProblem(run));
    run.endM = 1e13;  // a trailer that claims it
    ASSERT_TRUE(runProblem(run));
    // The bound is reported in km: 1e13 m is far beyond 10 000 km.
    EXPECT_NE(runProblem(run)->find("±10000 km"), std::string::npos) << *runProblem(run);
    run.endM = 1150;
    run.startM = kNan;
    ASSERT_TRUE(runProblem(run));
    EXPECT_NE(runProblem(run)->find("不是有限的数"), std::string::npos) << *runProblem(run);
    // The bound is ±1e7 m: -9 999 999 m lies inside it, 1e7 + 1 m outside, and NaN is never
    // plausible.
    EXPECT_TRUE(isPlausiblePosition(-9999999));
    EXPECT_FALSE(isPlausiblePosition(1.0e7 + 1));
    EXPECT_FALSE(isPlausiblePosition(kNan));
}

}  // namespace
}  // namespace sundrel::runs
