#pragma once

#include <array>
#include <optional>

#include "core/panel.h"
#include "core/panel_context.h"
#include "report/history_chart.h"
#include "runs/section_history.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace sundrel::widgets {
class CChartCtrl;
class CChartLineSerie;
}  // namespace sundrel::widgets

namespace sundrel::analysis {

// The history page (" M：历史趋势 "): for a band and a 100 m stretch of the
// pair's km range, every run of the library on that line in time order:
// each rail's largest window value as a line through the runs (the chart
// report::buildHistoryChart draws, as the web view does), and
// the values with the window share in a table.
class CHistoryDlg : public core::Panel {
    Q_OBJECT
public:
    explicit CHistoryDlg(const core::PanelContext& context, QWidget* parent = nullptr);

    QComboBox* bandChooser() const { return band_; }
    QComboBox* stretchChooser() const { return stretch_; }
    QTableWidget* valueGrid() const { return grid_; }
    widgets::CChartLineSerie* leftLine() const { return drawn_.left; }
    widgets::CChartLineSerie* rightLine() const { return drawn_.right; }
    // The acceptance limit, and each rail's fitted growth since its last
    // grind (at the runs it rests on), drawn dashed.
    widgets::CChartLineSerie* limitLine() const { return drawn_.limit; }
    widgets::CChartLineSerie* leftFit() const { return drawn_.leftFit; }
    widgets::CChartLineSerie* rightFit() const { return drawn_.rightFit; }
    // "左轨：年增长 35.2%，预计超限 2027-05-14；右轨：数据不足".
    QString forecastText() const;

    // Each band's history of the pair's km range.
    void showHistory(const std::array<runs::SectionHistory, 4>& history);

    void handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) override;

private:
    void clear();
    void showStretches();
    void show();

    std::optional<std::array<runs::SectionHistory, 4>> history_;
    QComboBox* band_ = nullptr;
    QComboBox* stretch_ = nullptr;
    QTableWidget* grid_ = nullptr;
    widgets::CChartCtrl* chart_ = nullptr;
    report::HistoryChart drawn_;  // built on chart_'s model
    QLabel* forecast_ = nullptr;
};

}  // namespace sundrel::analysis
