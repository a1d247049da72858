#pragma once

#include <memory>

#include "acquisition/measurement_run.h"
#include "acquisition/run_headers.h"
#include "acquisition/ui/window_channel_host.h"
#include "core/panel.h"
#include "core/panel_context.h"

class QLineEdit;
class QPushButton;

namespace sundrel::acquisition {

// The measurement control panel (left column, acquisition): starts both rails
// from the ribbon's entries and the settings, shows the km-post position the
// left rail has reached, pauses and continues, and stops the run with the
// end position typed into its edit.
class CMeasureCtrlDlg : public core::Panel {
    Q_OBJECT
public:
    explicit CMeasureCtrlDlg(const core::PanelContext& context, QWidget* parent = nullptr);
    ~CMeasureCtrlDlg() override;

    void start();
    void pauseOrContinue();
    void stop();
    void showPosition(std::uint32_t deliveredBytes);

    bool isRunning() const;
    bool isPaused() const;
    QPushButton* startButton() const { return start_; }
    QPushButton* pauseButton() const { return pause_; }
    QPushButton* stopButton() const { return stop_; }
    QLineEdit* positionEdit() const { return position_; }
    const AcquisitionChannel& leftChannel() const { return run_->left(); }
    const AcquisitionChannel& rightChannel() const { return run_->right(); }

    void handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) override;

    static constexpr const char* kStartPositionText = "0km+0m";

protected:
    void resizeEvent(QResizeEvent* event) override;
    void applyBackgroundColour(std::uint32_t bgr) override;

private:
    void writeBackSettings(const recording::RawFileHeader& left,
                           const recording::RawFileHeader& right);
    void showIdle();

    core::PanelContext context_;
    WindowChannelHost host_;  // before the run: its channels wait through it
    std::unique_ptr<MeasurementRun> run_;
    QPushButton* start_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLineEdit* position_ = nullptr;
    bool endTyped_ = false;  // the operator typed into the km-post box this run
};

}  // namespace sundrel::acquisition
