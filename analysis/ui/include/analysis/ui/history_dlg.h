#pragma once

#include <array>
#include <optional>

#include "core/panel.h"
#include "core/panel_context.h"
#include "runs/section_history.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace sundrel::widgets {
class CChartCtrl;
class CChartLineSerie;
class CChartPointsSerie;
class CChartLabelledAxis;
}  // namespace sundrel::widgets

namespace sundrel::analysis {

// The history page (" M：历史趋势 "): for a band and a 100 m stretch of the
// pair's km range, every run of the library on that line in time order:
// each rail's largest window peak-to-peak as a line through the runs, and
// the values with the window share in a table.
class CHistoryDlg : public core::Panel {
    Q_OBJECT
public:
    explicit CHistoryDlg(const core::PanelContext& context, QWidget* parent = nullptr);

    QComboBox* bandChooser() const { return band_; }
    QComboBox* stretchChooser() const { return stretch_; }
    QTableWidget* valueGrid() const { return grid_; }
    widgets::CChartLineSerie* leftLine() const { return left_; }
    widgets::CChartLineSerie* rightLine() const { return right_; }
    // The acceptance limit, and each rail's fitted growth since its last
    // grind (at the runs it rests on), drawn dashed.
    widgets::CChartLineSerie* limitLine() const { return limit_; }
    widgets::CChartLineSerie* leftFit() const { return leftFit_; }
    widgets::CChartLineSerie* rightFit() const { return rightFit_; }
    // "左轨：年增长 35.2%，预计超限 2027-05-14；右轨：数据不足".
    QString forecastText() const;

    // Each band's history of the pair's km range.
    void showHistory(const std::array<runs::SectionHistory, 4>& history);

    void handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) override;

private:
    void clear();
    void showStretches();
    void show();
    void showForecast(const runs::SectionHistory& history, const runs::HistoryStretch& stretch);

    std::optional<std::array<runs::SectionHistory, 4>> history_;
    QComboBox* band_ = nullptr;
    QComboBox* stretch_ = nullptr;
    QTableWidget* grid_ = nullptr;
    widgets::CChartCtrl* chart_ = nullptr;
    widgets::CChartLabelledAxis* runsAxis_ = nullptr;
    widgets::CChartLineSerie* left_ = nullptr;
    widgets::CChartLineSerie* right_ = nullptr;
    widgets::CChartPointsSerie* leftMarks_ = nullptr;
    widgets::CChartPointsSerie* rightMarks_ = nullptr;
    widgets::CChartLineSerie* limit_ = nullptr;
    widgets::CChartLineSerie* leftFit_ = nullptr;
    widgets::CChartLineSerie* rightFit_ = nullptr;
    QLabel* forecast_ = nullptr;
};

}  // namespace sundrel::analysis
