// Window-thread time from the open command to the last view filled, for a
// pair of 10 km recordings, in the real main window (offscreen).
//
//   QT_QPA_PLATFORM=offscreen build/release/bench/workspace_bench
#include <QApplication>
#include <QSettings>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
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
    plan.lengthM = 10000;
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
    frame->show();
    for (int id : {sundrel::core::ID_THRESHOLD_30_100, sundrel::core::ID_THRESHOLD_100_300,
                   sundrel::core::ID_THRESHOLD_300_1000, sundrel::core::ID_THRESHOLD_1000_3000}) {
        frame->ribbon()->setText(id, "0.1");
    }
    QApplication::processEvents();
    const auto [started, startPeak] = residentMb();
    auto* panel = dynamic_cast<sundrel::analysis::CAnalyseCtrlDlg*>(
        registry.lookup(sundrel::core::PanelSlot::AnalysisControl));
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        panel->analyseFile(QString::fromStdString(pair.leftPath));
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
        QApplication::processEvents();
    }
    const auto [shown, peak] = residentMb();
    std::printf("open to last view filled, two 10 km recordings (%zu frames each): %.0f ms\n",
                pair.frames, best);
    std::printf(
        "resident memory: %.0f MB started (peak %.0f MB while writing the recordings), "
        "%.0f MB with the pair shown, peak %.0f MB\n",
        started, startPeak, shown, peak);
    frame.reset();
    fs::remove_all(folder);
    return 0;
}
