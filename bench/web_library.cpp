// A run library of the depot's size for the web view's load run
// (bench/web_load.py): 1 000 runs of 10 km, 100 on each of ten lines over
// two years, their corrugation growing so that stretches fail, pass and
// are forecast. Stored as values through the library, nothing analysed.
//
//   build/release/bench/web_library FOLDER   (writes FOLDER/runs.sqlite)
#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "runs/run_library.h"

namespace {

using namespace sundrel;

constexpr int kLines = 10;
constexpr int kRunsPerLine = 100;
constexpr std::size_t kSections = 100;  // 10 km

// The largest window value of a section on the run'th survey: each
// section grows at its own pace from its own start, a few beyond 0.02 mm.
double valueOf(int line, std::size_t section, int run, std::size_t band) {
    const double start = 0.004 + 0.002 * static_cast<double>((section * 7 + line) % 5);
    const double pace = 0.01 * static_cast<double>((section * 13 + line * 3) % 11);
    const double value = start * std::exp(pace * run / 10.0);
    return band == 0 ? value : value * (0.5 + 0.5 * static_cast<double>(band));
}

runs::StoredRun surveyOf(int line, int k) {
    runs::StoredRun r;
    char time[32];
    std::snprintf(time, sizeof time, "%04d%02d%02d22%02d00", 2025 + k / 48, 1 + k / 4 % 12,
                  1 + k % 4 * 7, line);
    r.startTime = time;
    r.line = "线路" + std::to_string(10 + line);
    r.department = "工务段";
    r.staff = "班组" + std::to_string(k % 5);
    const double startM = 10000.0 * (line + 1);
    r.startM = startM;
    r.endM = startM + 10000;
    r.metresPerFrame = 0.02;
    r.limitsMm = {0.1, 0.1, 0.1, 0.1};
    r.acceptance = assessment::defaultAcceptanceSettings();
    r.analysedAt = "2026-12-12T00:00:00Z";
    for (const auto side : {recording::RailSide::Left, recording::RailSide::Right}) {
        runs::StoredRail rail;
        rail.side = side;
        rail.path = std::string("/nowhere/") + time +
                    (side == recording::RailSide::Left ? "_left.raw" : "_right.raw");
        rail.sha256 = std::string(58, 'a') + std::to_string(100000 + line * 1000 + k);
        rail.firstM = startM;
        rail.stepM = 0.02;
        for (std::size_t s = 0; s < kSections; ++s) {
            runs::StoredSection section;
            section.startM = startM + 100.0 * static_cast<double>(s);
            section.endM = section.startM + 99.98;
            section.range = std::to_string(s);
            for (std::size_t b = 0; b < section.bands.size(); ++b) {
                const double value = valueOf(line, s, k, b);
                const double limit = r.acceptance.limitMm[b];
                const double share = limit > 0 ? std::max(0.0, 40 * (value / limit - 0.9)) : 0;
                section.bands[b] = {1.0, value, limit > 0 ? std::optional(share) : std::nullopt,
                                    value};
            }
            section.levelDb.fill(3.0);
            rail.sections.push_back(section);
        }
        rail.runLevelDb.fill(3.0);
        r.rails.push_back(std::move(rail));
    }
    r.identity = runs::runIdentity(r);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: web_library FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder / "runs.sqlite");
    std::string error;
    auto library = runs::RunLibrary::open(*runs::libraryLocation("", folder.string()), error);
    if (!library) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (int line = 0; line < kLines; ++line) {
        for (int k = 0; k < kRunsPerLine; ++k) {
            if (library->store(surveyOf(line, k), error) == 0) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
        }
    }
    std::printf("%s\n", (folder / "runs.sqlite").string().c_str());
    return 0;
}
