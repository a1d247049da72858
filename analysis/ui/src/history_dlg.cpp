/*
 * Shows how one stretch's roughness values changed over successive runs: a chart, a table with one
 * row per value and a forecast line. The history is held as four SectionHistory entries, one per
 * band. The band chooser picks which entry to use. The stretch chooser is filled from the first
 * entry's stretches and its index is looked up, bounds-checked, in the chosen band's list.
 * showHistory keeps the data and refills the stretch chooser. show() redraws the chart, the table
 * and the forecast, and clear() drops everything.
 */
#include "analysis/ui/history_dlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/analysis_rules.h"
#include "assessment/rail_assessment.h"
#include "core/number_text.h"
#include "core/ui_text.h"
#include "report/assessment_tables.h"
#include "report/history_chart.h"
#include "widgets/chart_ctrl.h"
#include "widgets/chart_line_serie.h"

namespace sundrel::analysis {

using report::railName;

CHistoryDlg::CHistoryDlg(const core::PanelContext&, QWidget* parent)
    : Panel(parent, core::kWhiteBackground) {
    setObjectName("CHistoryDlg");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    band_ = new QComboBox(this);
    // Four bands, matching the four-entry history array that the band index picks from.
    for (std::size_t band = 0; band < 4; ++band) {
        band_->addItem(QString::fromUtf8(bandName(band)));
    }
    stretch_ = new QComboBox(this);
    stretch_->setMinimumContentsLength(20);
    top->addWidget(new QLabel(core::uiText("波段："), this));
    top->addWidget(band_);
    top->addWidget(new QLabel(core::uiText("区段："), this));
    top->addWidget(stretch_);
    top->addStretch();
    layout->addLayout(top);
    auto* split = new QSplitter(Qt::Vertical, this);
    chart_ = new widgets::CChartCtrl(split);
    // The chart is built with redraws suspended, and drawn_ keeps what buildHistoryChart returns
    // for later calls to showHistoryStretch.
    chart_->suspendRedraws();
    drawn_ = report::buildHistoryChart(chart_->model());
    chart_->resumeRedraws();
    grid_ = new QTableWidget(split);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    split->addWidget(chart_);
    split->addWidget(grid_);
    layout->addWidget(split, 1);
    forecast_ = new QLabel(this);
    layout->addWidget(forecast_);
    // Either chooser changing redraws the chart, the table and the forecast.
    connect(band_, &QComboBox::currentIndexChanged, this, [this] { show(); });
    connect(stretch_, &QComboBox::currentIndexChanged, this, [this] { show(); });
    // Starts with no history, an empty stretch list and an empty chart.
    clear();
}

void CHistoryDlg::clear() {
    // Drops the history, then refills the stretch chooser, which leaves it empty, and redraws.
    history_.reset();
    showStretches();
}

void CHistoryDlg::showStretches() {
    {
        // Blocked so that refilling does not call show() once per item; show() runs once below.
        const QSignalBlocker quiet(stretch_);
        stretch_->clear();
        if (history_) {
            // Stretches are taken from the first band's history and labelled "from-->to" in post
            // text.
            for (const runs::HistoryStretch& s : (*history_)[0].stretches) {
                const chainage::ChainageTable& posts = (*history_)[0].chainage;
                stretch_->addItem(QString::fromStdString(posts.postText(s.fromM) + "-->" +
                                                         posts.postText(s.toM)));
            }
        }
    }
    show();
}

void CHistoryDlg::show() {
    // The table and forecast are reset on every call; the forecast stays empty when no stretch is
    // shown.
    forecast_->clear();
    grid_->clear();
    grid_->setColumnCount(4);
    grid_->setHorizontalHeaderLabels({core::uiText("测量时间"), core::uiText("钢轨"),
                                      core::uiText("最大窗口值(mm)"), core::uiText("超限比例(%)")});
    grid_->setRowCount(0);
    // An unselected band chooser (-1) is treated as band 0.
    const auto band = static_cast<std::size_t>(std::max(0, band_->currentIndex()));
    const int stretch = stretch_->currentIndex();
    const runs::HistoryStretch* shown = nullptr;
    if (history_ && stretch >= 0 &&
        static_cast<std::size_t>(stretch) < (*history_)[band].stretches.size()) {
        shown = &(*history_)[band].stretches[static_cast<std::size_t>(stretch)];
    }
    // A static empty history lets showHistoryStretch receive a reference even when nothing is
    // loaded; shown is null in that case.
    static const runs::SectionHistory kNone;
    const runs::SectionHistory& history = history_ ? (*history_)[band] : kNone;
    report::showHistoryStretch(drawn_, history, shown);
    if (shown != nullptr) {
        // One row is appended for each value of the shown stretch.
        for (const runs::HistoryValue& v : shown->values) {
            const int row = grid_->rowCount();
            grid_->insertRow(row);
            const QStringList cells = {
                QString::fromStdString(startTimeText(history.runs[v.run].startTime, 14)),
                core::uiText(railName(v.side)),
                QString::fromStdString(core::fixedText(v.peakToPeakMm, 3)),
                v.windowSharePercent
                    ? QString::fromStdString(core::fixedText(*v.windowSharePercent, 1))
                    : core::uiText("未评判")};
            for (int column = 0; column < cells.size(); ++column) {
                grid_->setItem(row, column, new QTableWidgetItem(cells[column]));
            }
        }
        // The forecast is computed only when a stretch is shown.
        forecast_->setText(report::historyForecastText(history, *shown));
    }
    grid_->resizeColumnsToContents();
}

// Returns the forecast as displayed, which is empty when no stretch is shown.
QString CHistoryDlg::forecastText() const {
    return forecast_->text();
}

void CHistoryDlg::showHistory(const std::array<runs::SectionHistory, 4>& history) {
    // Keeps the history so the choosers can redraw from it, then rebuilds the stretch list.
    history_ = history;
    showStretches();
}

void CHistoryDlg::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
    // A Clear message drops the history; every other message goes to Panel.
    switch (core::codeOf(message)) {
        case core::PanelCode::Clear:
            clear();
            break;
        default:
            Panel::handlePanelMessage(message, lparam);
            break;
    }
}

}  // namespace sundrel::analysis
