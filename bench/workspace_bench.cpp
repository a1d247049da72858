// Window-thread time from the open command to the last view filled (and to
// the pair stored with its history traced), for a pair of 10 km
// recordings, in the real main window (offscreen): the pair opened again
// (the engines kept what they prepared for its length), its first open,
// and then a pair of another length, as a crew's next recording is:
// 500 009 frames, a prime, whose inversion is prepared as a convolution.
// Also the processor time an open takes on all threads, and the memory it
// touches afresh: on a shared machine these vary less than the wall time.
//
//   QT_QPA_PLATFORM=offscreen build/release/bench/workspace_bench [METRES [--library URL]]
#include <sys/resource.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "analysis/ui/analyse_ctrl_dlg.h"
#include "app/ui/main_frame.h"
#include "app/ui/ribbon_bar.h"
#include "core/panel_registry.h"
#include "core/ribbon_ids.h"
#include "core/user_messages.h"
#include "synth/recording_synth.h"

namespace {

// Resident memory now and at its peak, in MB (Linux).
std::pair<double, double> residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    double now = 0;
    double peak = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            now = std::stod(line.substr(6)) / 1024;
        } else if (line.rfind("VmHWM:", 0) == 0) {
            peak = std::stod(line.substr(6)) / 1024;
        }
    }
    return {now, peak};
}

// Processor time the process has used so far, every thread's, in ms, and
// the pages it touched for the first time (a fresh page costs the kernel
// more than the program's work on it).
struct ProcessorUse {
    double ms = 0;
    double freshPages = 0;

    static ProcessorUse now() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto ms = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
        };
        return {ms(usage.ru_utime) + ms(usage.ru_stime), static_cast<double>(usage.ru_minflt)};
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "workspace-bench";
    fs::remove_all(folder);
    fs::create_directories(folder / "runs");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((folder / "user").string()));
    sundrel::core::setUserMessageSink([](const sundrel::core::UserMessage&) {});

    sundrel::synth::RecordingPlan plan;
    plan.lengthM = argc > 1 ? std::strtod(argv[1], nullptr) : 10000;
    // --library URL: store into that library (a PostgreSQL server, say)
    // instead of runs.sqlite in the bench's folder.
    std::string library;
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--library") {
            library = argv[i + 1];
        }
    }
    plan.startTime = "20261210000000";
    plan.left.corrugations = {{60.0, 0.05}, {250.0, 0.08}};
    plan.right.corrugations = {{450.0, 0.07}};
    const auto pair = sundrel::synth::writeRecordingPair(plan, (folder / "runs").string());

    sundrel::core::PanelRegistry registry;
    sundrel::core::PanelMessenger messenger(registry);
    auto frame =
        std::make_unique<sundrel::app::CMainFrame>(messenger, (folder / "config.ini").string());
    // The run library (kept in the storage folder) goes with the bench's files.
    const std::string storage = (folder / "runs").string();
    std::snprintf(frame->settings().chFilePath, sizeof frame->settings().chFilePath, "%s",
                  storage.c_str());
    std::snprintf(frame->settings().chLibrary, sizeof frame->settings().chLibrary, "%s",
                  library.c_str());
    frame->show();
    for (int id : {sundrel::core::ID_THRESHOLD_30_100, sundrel::core::ID_THRESHOLD_100_300,
                   sundrel::core::ID_THRESHOLD_300_1000, sundrel::core::ID_THRESHOLD_1000_3000}) {
        frame->ribbon()->setText(id, "0.1");
    }
    QApplication::processEvents();
    const auto [started, startPeak] = residentMb();
    auto* panel = dynamic_cast<sundrel::analysis::CAnalyseCtrlDlg*>(
        registry.lookup(sundrel::core::PanelSlot::AnalysisControl));
    // The window thread's longest stretch without turning its event loop
    // while pairs are analysed, judged, stored and shown: a timer asks to
    // run every millisecond and notes the longest wait between its calls.
    QElapsedTimer sinceTick;
    double longestGapMs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    // The views are filled once the judgement was delivered and every view
    // step taken; the store and the history may still be under way.
    bool judged = false;
    std::optional<std::chrono::steady_clock::time_point> viewsFilled;
    QObject::connect(&panel->workspace(), &sundrel::analysis::AnalysisWorkspace::pairAssessed,
                     [&] { judged = true; });
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (judged && !viewsFilled && !panel->viewsPending()) {
            viewsFilled = std::chrono::steady_clock::now();
        }
    });
    double best = 1e300;
    double first = 0;
    double bestViews = 1e300;
    ProcessorUse leastProcessor{1e300, 0};
    for (int run = 0; run < 4; ++run) {
        judged = false;
        viewsFilled.reset();
        const auto start = std::chrono::steady_clock::now();
        const ProcessorUse processorBefore = ProcessorUse::now();
        sinceTick.start();
        ticker.start(1);
        watcher.start(1);
        panel->analyseFile(QString::fromStdString(pair.leftPath));
        panel->waitForAnalysis();
        ticker.stop();
        watcher.stop();
        const auto end = std::chrono::steady_clock::now();
        if (run > 0) {
            const ProcessorUse after = ProcessorUse::now();
            if (after.ms - processorBefore.ms < leastProcessor.ms) {
                leastProcessor = {after.ms - processorBefore.ms,
                                  after.freshPages - processorBefore.freshPages};
            }
        }
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        (run == 0 ? first : best) = run == 0 ? ms : std::min(best, ms);
        if (run > 0 && viewsFilled) {
            bestViews = std::min(
                bestViews, std::chrono::duration<double, std::milli>(*viewsFilled - start).count());
        }
        QApplication::processEvents();
    }
    const auto [shown, peak] = residentMb();
    double another = 0;
    std::size_t anotherFrames = 0;
    {
        sundrel::synth::RecordingPlan other = plan;
        other.lengthM = plan.lengthM + 0.18;  // 10 000.18 m: 500 009 frames
        other.startTime = "20261211000000";
        const auto second = sundrel::synth::writeRecordingPair(other, (folder / "runs").string());
        const auto start = std::chrono::steady_clock::now();
        panel->analyseFile(QString::fromStdString(second.leftPath));
        panel->waitForAnalysis();
        const auto end = std::chrono::steady_clock::now();
        another = std::chrono::duration<double, std::milli>(end - start).count();
        anotherFrames = second.frames;
        QApplication::processEvents();
    }
    std::printf(
        "open to last view filled, two %.0f km recordings (%zu frames each): %.0f ms; with the "
        "pair stored and its history traced %.0f ms; the first open, while the engines prepare "
        "for the length, %.0f ms\n",
        plan.lengthM / 1000, pair.frames, bestViews, best, first);
    std::printf(
        "processor time of an open up to the pair stored, every thread's: %.0f ms (wall time "
        "on two cores is at least half of it), %.0f MB of pages touched afresh\n",
        leastProcessor.ms, leastProcessor.freshPages * 4096 / 1e6);
    std::printf("then a pair of another length (%zu frames each): %.0f ms\n", anotherFrames,
                another);
    std::printf(
        "window thread: longest time between two turns of its event loop while a pair was "
        "analysed, judged, stored%s and shown: %.0f ms\n",
        library.empty() ? " (runs.sqlite)" : " (--library)", longestGapMs);
    std::printf(
        "resident memory: %.0f MB started (peak %.0f MB while writing the recordings), "
        "%.0f MB with the pair shown, peak %.0f MB\n",
        started, startPeak, shown, peak);
    frame.reset();
    fs::remove_all(folder);
    return 0;
}
