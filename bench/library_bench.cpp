// The run library at the size of a night's work: storing a 10 km pair in
// SQLite, comparing two 10 km runs (alignment included), the acceptance
// sheet of a 10 km grinding job, the history of 100 runs over 10 km, its
// growth forecast, and the grinding plan over those 1 000 km of runs.
//
//   build/release/bench/library_bench [folder]
#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "best_time.h"
#include "runs/acceptance_sheet.h"
#include "runs/grinding_plan.h"
#include "runs/run_comparison.h"
#include "runs/run_library.h"
#include "runs/section_history.h"

namespace {

using namespace sundrel;

// At the 0.02 m step these samples span exactly the 10 000 to 20 000 m stretch that each stored
// run claims.
constexpr std::size_t kSamples = 500000;  // 10 km at 20 mm
// Section s starts at 10000 + 100·s, so the sections tile the whole 10 km.
constexpr std::size_t kSections = 100;

// A rail's long-wave profile: the same track for every run of `seed`,
// read from `firstM` on.
std::vector<float> track(double firstM, double stepM, std::uint32_t seed) {
    // The seed alone fixes the waves, so every run of one rail draws the same track, and runs
    // differ only in where they start reading it.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    struct Wave {
        double k;
        double a;
        double phase;
    };
    std::vector<Wave> waves;
    for (int i = 0; i < 24; ++i) {
        // Wavelengths run from 0.5 m (u = 0) toward 3 m (u near 1); u = 0.5 gives 0.5·√6 ≈ 1.22 m.
        const double wavelength = 0.5 * std::pow(6.0, unit(random));
        // The 24 waves have amplitude 0.01 each, so a height never exceeds 0.24 in magnitude.
        waves.push_back({2 * M_PI / wavelength, 0.01, 2 * M_PI * unit(random)});
    }
    std::vector<float> profile(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i) {
        // x is an absolute position, so a rail starting 3.7 m later samples the same profile
        // shifted by 3.7 m.
        const double x = firstM + stepM * static_cast<double>(i);
        double h = 0;
        for (const Wave& w : waves) {
            h += w.a * std::sin(w.k * x + w.phase);
        }
        profile[i] = static_cast<float>(h);
    }
    return profile;
}

// Two rails over 10 000 to 20 000 m, each with identical band values in every section; offsetM
// moves where the profiles start, and with profiles false profileMm stays empty, as for the 100
// history runs.
runs::StoredRun run(const std::string& startTime, double offsetM, bool profiles) {
    runs::StoredRun r;
    r.startTime = startTime;
    r.line = "京沪线下行";
    r.startM = 10000;
    r.endM = 20000;
    r.metresPerFrame = 0.02;
    r.limitsMm = {0.1, 0.1, 0.1, 0.1};
    r.acceptance = assessment::defaultAcceptanceSettings();
    r.analysedAt = "2026-12-12T00:00:00Z";
    for (const auto side : {recording::RailSide::Left, recording::RailSide::Right}) {
        runs::StoredRail rail;
        rail.side = side;
        rail.path = startTime + (side == recording::RailSide::Left ? "_left.raw" : "_right.raw");
        rail.sha256 = std::string(64, 'a');
        rail.firstM = 10000 + offsetM;
        rail.stepM = 0.02;
        if (profiles) {
            // The side's enum value is the seed, so left and right get different tracks that
            // repeat from run to run.
            rail.profileMm = track(rail.firstM, rail.stepM, static_cast<std::uint32_t>(side));
        }
        for (std::size_t s = 0; s < kSections; ++s) {
            runs::StoredSection section;
            section.startM = 10000 + 100.0 * static_cast<double>(s);
            // 99.98 m ends a section on its last 0.02 m sample before the next one starts.
            section.endM = section.startM + 99.98;
            section.range = std::to_string(s);
            for (auto& band : section.bands) {
                band = {1.0, 0.1, 2.0, 0.05};
            }
            section.levelDb.fill(3.0);
            rail.sections.push_back(section);
        }
        rail.runLevelDb.fill(3.0);
        r.rails.push_back(std::move(rail));
    }
    // The store timing below renames each copy, because this identity alone would name the same
    // run every time.
    r.identity = startTime;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::filesystem::path folder =
        argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "sundrel-library-bench";
    // Clearing the folder first makes every timing start from an empty library.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string error;
    auto library = runs::RunLibrary::open(*runs::libraryLocation("", folder.string()), error);
    if (!library) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Only this pair and the later run carry profiles, so the comparison and the acceptance sheet
    // are timed with profiles present.
    runs::StoredRun pair = run("20261201000000", 0, true);
    int stores = 0;
    const double store = bench::bestMs([&] {
        pair.identity = "store-" + std::to_string(stores++);  // a new run each time
        library->store(pair, error);
    });
    std::printf("store a 10 km pair (SQLite):             %7.1f ms\n", store);

    const runs::StoredRun later = run("20270101000000", 3.7, true);
    const double compare = bench::bestMs([&] { runs::compareRuns(pair, later); }, 3);
    std::printf("compare two 10 km runs (with alignment): %7.1f ms\n", compare);
    const double sheet = bench::bestMs(
        [&] {
            runs::acceptanceSheet(pair, later, 10000, 20000, {"打磨一队", "二班", "王工"});
        },
        3);
    std::printf("acceptance sheet of a 10 km job:         %7.1f ms\n", sheet);

    for (int i = 0; i < 100; ++i) {
        char time[32];
        // Month 1 + i/28 and day 1 + i%28 give 100 distinct times: i = 0 gives 20260101000000, i =
        // 28 gives 20260201000000, and i = 99 gives 20260416000000.
        std::snprintf(time, sizeof time, "2026%02d%02d000000", 1 + i / 28, 1 + i % 28);
        library->store(run(time, 0, false), error);
    }
    const double history = bench::bestMs(
        [&] { runs::sectionHistory(*library, "京沪线下行", 10000, 20000, 0, error); });
    std::printf("history of 100 runs over 10 km:          %7.1f ms\n", history);
    // The history is traced once outside the timing, so the forecast below is timed on its own.
    auto traced = runs::sectionHistory(*library, "京沪线下行", 10000, 20000, 0, error);
    const double forecast = bench::bestMs([&] { runs::forecastHistory(*traced, 0.02); });
    std::printf("growth forecast, 100 runs over 10 km:    %7.1f ms\n", forecast);
    runs::PlanSettings settings;
    settings.limitMm = assessment::defaultAcceptanceSettings().limitMm;
    settings.today = 20800;
    std::size_t jobs = 0;
    const double plan = bench::bestMs(
        [&] { jobs = runs::makeGrindingPlan(*library, settings, error)->jobs.size(); }, 3);
    std::printf("plan over 1 000 km of runs (%zu jobs):    %7.1f ms\n", jobs, plan);
    // The library files are removed so repeated runs do not accumulate data.
    std::filesystem::remove_all(folder);
    return 0;
}
