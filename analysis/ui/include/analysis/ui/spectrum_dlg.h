#pragma once

#include <optional>

#include "assessment/rail_assessment.h"
#include "core/panel.h"
#include "core/panel_context.h"
#include "report/analysis_charts.h"

class QComboBox;

namespace sundrel::widgets {
class CChartCtrl;
}  // namespace sundrel::widgets

namespace sundrel::analysis {

// The roughness spectrum page (" K：粗糙度谱 "): both rails' levels per
// one-third-octave band as bars, the ISO 3095 limit as a line, for the whole
// run or a chosen section. Bands the chord cannot see carry a "*".
class CSpectrumDlg : public core::Panel {
    Q_OBJECT
public:
    explicit CSpectrumDlg(const core::PanelContext& context, QWidget* parent = nullptr);

    QComboBox* rangeChooser() const { return range_; }
    widgets::CChartCtrl* chart() const { return chart_; }
    widgets::CChartBarSerie* leftBars() const { return spectrum_.left; }
    widgets::CChartBarSerie* rightBars() const { return spectrum_.right; }
    widgets::CChartLineSerie* isoLimit() const { return spectrum_.iso; }

    // The roughness spectra of the pair's judgement.
    void showAssessment(const assessment::PairAssessment& judged);

    void handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) override;

protected:
    void applyBackgroundColour(std::uint32_t bgr) override;

private:
    void clear();
    void showLevels();

    std::optional<assessment::PairAssessment> assessment_;
    QComboBox* range_ = nullptr;
    widgets::CChartCtrl* chart_ = nullptr;
    report::SpectrumChart spectrum_;
};

}  // namespace sundrel::analysis
