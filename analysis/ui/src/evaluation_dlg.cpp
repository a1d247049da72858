/*
 * Shows exceedance ratios in a chart built by buildEvaluationChart, which returns two point series
 * and a limit element. ExceedRatios messages carry pointers to x values (axis) and y values (data)
 * plus a count, and lparam chooses the series they go into. A Clear message empties both series
 * and leaves the limit as it is. The chart background follows the panel's background colour.
 */
#include "analysis/ui/evaluation_dlg.h"

#include <QVBoxLayout>

#include "core/ui_text.h"
#include "report/analysis_charts.h"
#include "widgets/chart_bar_serie.h"
#include "widgets/chart_ctrl.h"
#include "widgets/view_chart_style.h"

namespace sundrel::analysis {
using report::buildEvaluationChart;
using report::EvaluationChart;
using report::showExceedRatios;
using widgets::setViewChartBackground;

CEvaluationDlg::CEvaluationDlg(const core::PanelContext&, QWidget* parent) : Panel(parent) {
    setObjectName("CEvaluationDlg");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    chart_ = new widgets::CChartCtrl(this);
    layout->addWidget(chart_);

    const EvaluationChart built = buildEvaluationChart(chart_->model());
    left_ = built.left;
    right_ = built.right;
    limit_ = built.limit;
    // The chart starts with the panel's current background, and applyBackgroundColour keeps it in
    // step afterwards.
    setViewChartBackground(*chart_, backgroundColour());
}

void CEvaluationDlg::applyBackgroundColour(std::uint32_t bgr) {
    Panel::applyBackgroundColour(bgr);
    // The chart is touched only once it exists.
    if (chart_ != nullptr) {
        setViewChartBackground(*chart_, core::colourFromBgr(bgr));
    }
}

void CEvaluationDlg::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
    switch (core::codeOf(message)) {
        case core::PanelCode::Clear:
            // Redraws are suspended so that the chart repaints once, after both series are
            // emptied.
            chart_->suspendRedraws();
            left_->removeAllPoints();
            right_->removeAllPoints();
            chart_->resumeRedraws();
            break;
        case core::PanelCode::ExceedRatios:
            // The message is ignored when either pointer is zero. An lparam of 1 sends the points
            // to left_, and any other value sends them to right_.
            if (message.data != 0 && message.axis != 0) {
                chart_->suspendRedraws();
                (lparam == 1 ? left_ : right_)
                    ->addPoints(reinterpret_cast<const double*>(message.axis),
                                reinterpret_cast<const double*>(message.data), message.count);
                chart_->resumeRedraws();
            }
            break;
        default:
            Panel::handlePanelMessage(message, lparam);
            break;
    }
}

}  // namespace sundrel::analysis
