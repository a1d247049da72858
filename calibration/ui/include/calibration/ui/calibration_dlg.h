#pragma once

#include <memory>
#include <vector>

#include "calibration/calibration_session.h"
#include "core/panel.h"
#include "core/panel_context.h"

namespace sundrel::widgets {
class CChartCtrl;
class CChartLineSerie;
class CChartPointsSerie;
class CMyChartSeriesMouseListener;
}  // namespace sundrel::widgets

namespace sundrel::calibration {

// The calibration page (" 标定 "): draws the calibration panel's session,
// each reading of the calibrated sensor as a point (raw word against
// distance), the least-squares line through the set, its equation and R² in
// the title; hands the boxes' bytes (code 8) to the session; shows the point
// under the mouse on the status bar.
class CCalibrationDlg : public core::Panel {
    Q_OBJECT
public:
    explicit CCalibrationDlg(const core::PanelContext& context, QWidget* parent = nullptr);
    ~CCalibrationDlg() override;

    // The readings, line and title of the calibration session, drawn anew.
    void showReadings();
    // What the session holds (none without a calibration panel).
    std::size_t pointCount() const;
    double slope() const;
    double intercept() const;

    widgets::CChartCtrl* chart() const { return chart_; }
    widgets::CChartLineSerie* measuredCurve() const { return measured_; }
    widgets::CChartPointsSerie* markerCurve() const { return markers_; }
    widgets::CChartLineSerie* fittedCurve() const { return fitted_; }

    void handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) override;

protected:
    void applyBackgroundColour(std::uint32_t bgr) override;

private:
    void buildChart();
    // The session of the calibration panel, whose readings this page draws.
    CalibrationSession* session() const;

    core::PanelContext context_;
    widgets::CChartCtrl* chart_ = nullptr;
    widgets::CChartLineSerie* measured_ = nullptr;
    widgets::CChartPointsSerie* markers_ = nullptr;
    widgets::CChartLineSerie* fitted_ = nullptr;
    std::unique_ptr<widgets::CMyChartSeriesMouseListener> listener_;
};

}  // namespace sundrel::calibration
