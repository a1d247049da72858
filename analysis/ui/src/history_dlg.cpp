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
#include "assessment/growth_forecast.h"
#include "assessment/rail_assessment.h"
#include "core/number_text.h"
#include "core/ui_text.h"
#include "recording/km_post.h"
#include "report/assessment_tables.h"
#include "widgets/chart_ctrl.h"
#include "widgets/chart_labelled_axis.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_points_serie.h"
#include "widgets/chart_standard_axis.h"
#include "widgets/view_chart_style.h"

namespace sundrel::analysis {

using report::railName;

CHistoryDlg::CHistoryDlg(const core::PanelContext&, QWidget* parent)
    : Panel(parent, core::kWhiteBackground) {
    setObjectName("CHistoryDlg");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    band_ = new QComboBox(this);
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
    chart_->suspendRedraws();
    widgets::styleViewChart(*chart_, {core::uiText("区 段 历 史 趋 势（最大窗口峰峰值）")});
    runsAxis_ = chart_->createAxis<widgets::CChartLabelledAxis>(widgets::ChartAxisSlot::Bottom);
    widgets::styleViewAxis(*runsAxis_, core::uiText("测量日期"));
    runsAxis_->setTickStep(1);
    auto* values = chart_->createStandardAxis(widgets::ChartAxisSlot::Left);
    widgets::styleViewAxis(*values, core::uiText("峰峰值/mm"));
    values->setAutomaticRange(true);
    chart_->removeAllSeries();
    const auto line = [&](const char* name, QColor colour) {
        widgets::CChartLineSerie* serie = chart_->createLineSerie();
        serie->setPointOrdering(widgets::ChartPointOrdering::None);
        serie->setColor(colour);
        serie->setLineWidth(2);
        serie->setName(core::uiText(name));
        return serie;
    };
    const auto marks = [&](QColor colour) {
        widgets::CChartPointsSerie* serie = chart_->createPointsSerie();
        serie->setPointOrdering(widgets::ChartPointOrdering::None);
        serie->setColor(colour);
        serie->setMarkerSize(9, 9);
        serie->setMarkerBorderColor(colour);
        return serie;
    };
    left_ = line("左轨", QColor(0, 170, 0));
    right_ = line("右轨", QColor(0, 0, 255));
    const auto dashed = [&](const char* name, QColor colour) {
        widgets::CChartLineSerie* serie = line(name, colour);
        serie->setPenStyle(Qt::DashLine);
        serie->setLineWidth(1);
        return serie;
    };
    leftFit_ = dashed("左轨增长拟合", QColor(0, 170, 0));
    rightFit_ = dashed("右轨增长拟合", QColor(0, 0, 255));
    limit_ = dashed("验收限值", QColor(220, 0, 0));
    leftMarks_ = marks(QColor(0, 170, 0));
    rightMarks_ = marks(QColor(0, 0, 255));
    widgets::dockViewLegend(*chart_);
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
    connect(band_, &QComboBox::currentIndexChanged, this, [this] { show(); });
    connect(stretch_, &QComboBox::currentIndexChanged, this, [this] { show(); });
    clear();
}

void CHistoryDlg::clear() {
    history_.reset();
    showStretches();
}

void CHistoryDlg::showStretches() {
    {
        const QSignalBlocker quiet(stretch_);
        stretch_->clear();
        if (history_) {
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
    chart_->suspendRedraws();
    for (widgets::CChartXYSerie* serie : std::initializer_list<widgets::CChartXYSerie*>{
             left_, right_, leftMarks_, rightMarks_, limit_, leftFit_, rightFit_}) {
        serie->removeAllPoints();
    }
    forecast_->clear();
    grid_->clear();
    grid_->setColumnCount(4);
    grid_->setHorizontalHeaderLabels({core::uiText("测量时间"), core::uiText("钢轨"),
                                      core::uiText("最大窗口峰峰值(mm)"),
                                      core::uiText("超限比例(%)")});
    grid_->setRowCount(0);
    QStringList labels;
    const auto band = static_cast<std::size_t>(std::max(0, band_->currentIndex()));
    const int stretch = stretch_->currentIndex();
    if (history_ && stretch >= 0 &&
        static_cast<std::size_t>(stretch) < (*history_)[band].stretches.size()) {
        const runs::SectionHistory& history = (*history_)[band];
        for (const runs::HistoryRun& run : history.runs) {
            labels << QString::fromStdString(startTimeText(run.startTime, 8));
        }
        const runs::HistoryStretch& s = history.stretches[static_cast<std::size_t>(stretch)];
        for (const runs::HistoryValue& v : s.values) {
            const double x = static_cast<double>(v.run + 1);
            const bool left = v.side == recording::RailSide::Left;
            (left ? left_ : right_)->addPoint(x, v.peakToPeakMm);
            (left ? leftMarks_ : rightMarks_)->addPoint(x, v.peakToPeakMm);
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
    }
    if (history_ && stretch >= 0 &&
        static_cast<std::size_t>(stretch) < (*history_)[band].stretches.size()) {
        showForecast((*history_)[band],
                     (*history_)[band].stretches[static_cast<std::size_t>(stretch)]);
    }
    runsAxis_->setLabels(labels);
    runsAxis_->setRange(0, static_cast<double>(labels.size()) + 1);
    chart_->resumeRedraws();
    grid_->resizeColumnsToContents();
}

void CHistoryDlg::showForecast(const runs::SectionHistory& history,
                               const runs::HistoryStretch& stretch) {
    const double count = static_cast<double>(history.runs.size());
    if (history.limitMm > 0 && count > 0) {
        limit_->addPoint(0.5, history.limitMm);
        limit_->addPoint(count + 0.5, history.limitMm);
    }
    QStringList said;
    for (const runs::StretchForecast& f : stretch.forecasts) {
        const bool left = f.side == recording::RailSide::Left;
        if (f.growth.enough) {
            // The fit at each run it rests on, where the run is drawn.
            for (std::size_t r = 0; r < history.runs.size(); ++r) {
                const std::string& time = history.runs[r].startTime;
                const auto day = assessment::dayOfTime(time.c_str(), time.size());
                if (day && *day >= f.growth.fromDay) {
                    (left ? leftFit_ : rightFit_)
                        ->addPoint(static_cast<double>(r + 1), f.growth.fittedMm(*day));
                }
            }
        }
        const std::string forecast = assessment::forecastText(f.growth, history.limitMm);
        // A date reads "预计 … 超限"; the other words stand alone.
        const QString when =
            f.growth.crossingDay && forecast.size() == 10
                ? core::uiText("预计 %1 超限").arg(QString::fromStdString(forecast))
                : QString::fromStdString(forecast);
        said << (f.growth.enough
                     ? core::uiText("%1：年增长 %2%，%3")
                           .arg(core::uiText(railName(f.side)),
                                QString::fromStdString(
                                    core::fixedText(f.growth.growthPercentPerYear(), 1)),
                                when)
                     : core::uiText("%1：%2").arg(core::uiText(railName(f.side)), when));
    }
    forecast_->setText(said.join(core::uiText("；")));
}

QString CHistoryDlg::forecastText() const {
    return forecast_->text();
}

void CHistoryDlg::showHistory(const std::array<runs::SectionHistory, 4>& history) {
    history_ = history;
    showStretches();
}

void CHistoryDlg::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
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
