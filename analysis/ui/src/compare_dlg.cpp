/*
 * Shows a before-and-after comparison of two measurement runs, one rail at a time. The rail and
 * band choosers drive show(), which fills a nine-column section table, the section chooser, the
 * spectrum bar chart and the summary text. show() then calls showProfiles(), which draws the
 * chosen section's two profiles aligned by that section's offset. showComparison keeps the
 * comparison and fills the rail chooser. chosenRail is the bounds-checked step from the rail
 * chooser's index to that stored comparison, and it returns null when nothing is loaded. The
 * acceptance-sheet button is enabled by showComparison and disabled again by clear().
 */
#include "analysis/ui/compare_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analysis/analysis_rules.h"
#include "core/number_text.h"
#include "core/ui_text.h"
#include "recording/km_post.h"
#include "report/analysis_charts.h"
#include "report/assessment_tables.h"
#include "widgets/chart_bar_serie.h"
#include "widgets/chart_ctrl.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_standard_axis.h"
#include "widgets/chart_title.h"
#include "widgets/view_chart_style.h"

namespace sundrel::analysis {

using report::addBarSerie;
using report::addIsoLimitLine;
using report::addRoughnessBandAxis;
using report::railName;

namespace {

// Formats an optional value with a fixed number of decimals, and shows a dash when the value is
// empty. With signedValue set, only positive values get a "+" in front: 0.25 at two decimals gives
// "+0.25", while zero and negative values get no sign added here.
QString number(const std::optional<double>& value, int decimals, bool signedValue = false) {
    if (!value) {
        return QStringLiteral("—");
    }
    QString text = QString::fromStdString(core::fixedText(*value, decimals));
    return signedValue && *value > 0 ? QStringLiteral("+") + text : text;
}

// The chart is returned with redraws suspended, so the caller must call resumeRedraws once its
// axes and series are added, as the constructor does for both charts.
widgets::CChartCtrl* makeChart(QWidget* parent, const QString& title) {
    auto* chart = new widgets::CChartCtrl(parent);
    chart->suspendRedraws();
    widgets::styleViewChart(*chart, {title});
    chart->removeAllSeries();
    return chart;
}

}  // namespace

CCompareDlg::CCompareDlg(const core::PanelContext&, QWidget* parent)
    : Panel(parent, core::kWhiteBackground) {
    setObjectName("CCompareDlg");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    rail_ = new QComboBox(this);
    band_ = new QComboBox(this);
    // The chooser's index is used directly as the band index into each section's per-band arrays
    // in show().
    for (std::size_t band = 0; band < 4; ++band) {
        band_->addItem(QString::fromUtf8(bandName(band)));
    }
    section_ = new QComboBox(this);
    section_->setMinimumContentsLength(20);
    top->addWidget(new QLabel(core::uiText("钢轨："), this));
    top->addWidget(rail_);
    top->addWidget(new QLabel(core::uiText("波段："), this));
    top->addWidget(band_);
    top->addWidget(new QLabel(core::uiText("廓形区段："), this));
    top->addWidget(section_);
    top->addStretch();
    sheet_ = new QPushButton(core::uiText("验收单…"), this);
    sheet_->setToolTip(core::uiText("打磨作业质量验收表：按打磨前、后两次测量生成"));
    sheet_->setEnabled(false);
    connect(sheet_, &QPushButton::clicked, this, &CCompareDlg::sheetAsked);
    top->addWidget(sheet_);
    layout->addLayout(top);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    layout->addWidget(summary_);

    auto* split = new QSplitter(Qt::Vertical, this);
    grid_ = new QTableWidget(split);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setVisible(false);
    // Rows are the font height plus 6 pixels tall.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    auto* charts = new QWidget(split);
    auto* chartRow = new QHBoxLayout(charts);
    chartRow->setContentsMargins(0, 0, 0, 0);

    spectrum_ = makeChart(charts, core::uiText("粗 糙 度 谱（前 / 后）"));
    addRoughnessBandAxis(spectrum_->model());
    auto* levels = spectrum_->createStandardAxis(widgets::ChartAxisSlot::Left);
    widgets::styleViewAxis(*levels, core::uiText("dB（1μm）"));
    // The level axis is fixed at -20 to 40 dB, so the bars below are based at -20, the bottom of
    // the axis.
    levels->setRange(-20, 40);
    levels->setTickStep(10);
    const auto bars = [&](const char* name, QColor colour) {
        widgets::CChartBarSerie* serie =
            addBarSerie(spectrum_->model(), core::uiText(name), colour, 6);
        serie->setBaseLine(false, -20);
        return serie;
    };
    // Before is grey and after is blue, the same colours used for the two profile lines, so both
    // charts read alike.
    beforeLevels_ = bars("之前", QColor(160, 160, 160));
    afterLevels_ = bars("之后", QColor(0, 0, 255));
    addIsoLimitLine(spectrum_->model());
    widgets::dockViewLegend(*spectrum_);
    // Redraws resume only after every series and the limit line are in place.
    spectrum_->resumeRedraws();

    profiles_ = makeChart(charts, core::uiText("廓 形（前 / 后，已对齐）"));
    auto* distance = profiles_->createStandardAxis(widgets::ChartAxisSlot::Bottom);
    widgets::styleViewAxis(*distance, core::uiText("公里标/m"));
    distance->setAutomaticRange(true);
    auto* height = profiles_->createStandardAxis(widgets::ChartAxisSlot::Left);
    widgets::styleViewAxis(*height, core::uiText("廓形/mm"));
    height->setAutomaticRange(true);
    beforeProfile_ = profiles_->createLineSerie();
    beforeProfile_->setColor(QColor(160, 160, 160));
    beforeProfile_->setName(core::uiText("之前"));
    afterProfile_ = profiles_->createLineSerie();
    afterProfile_->setColor(QColor(0, 0, 255));
    afterProfile_->setName(core::uiText("之后"));
    widgets::dockViewLegend(*profiles_);
    profiles_->resumeRedraws();

    chartRow->addWidget(spectrum_);
    chartRow->addWidget(profiles_);
    split->addWidget(grid_);
    split->addWidget(charts);
    layout->addWidget(split, 1);
    // A rail or band change rebuilds the table, the section list and both charts, while a section
    // change redraws only the profiles.
    for (QComboBox* chooser : {rail_, band_}) {
        connect(chooser, &QComboBox::currentIndexChanged, this, [this] { show(); });
    }
    connect(section_, &QComboBox::currentIndexChanged, this, [this] { showProfiles(); });
    // Puts every widget into the empty state, and relies on all the members above already
    // existing.
    clear();
}

const runs::RailComparison* CCompareDlg::chosenRail() const {
    // Returns null with no comparison loaded, with an empty chooser (index -1), or with an index
    // past the stored rails.
    if (!comparison_ || rail_->currentIndex() < 0 ||
        static_cast<std::size_t>(rail_->currentIndex()) >= comparison_->rails.size()) {
        return nullptr;
    }
    return &comparison_->rails[static_cast<std::size_t>(rail_->currentIndex())];
}

void CCompareDlg::clear() {
    comparison_.reset();
    sheet_->setEnabled(false);
    {
        // Blocks signals so that clearing the chooser does not fire show() on its own; show() is
        // then called once below.
        const QSignalBlocker quiet(rail_);
        rail_->clear();
    }
    summary_->setText(core::uiText("分析一对数据文件后，在功能区选择“前后对比”。"));
    show();
}

void CCompareDlg::show() {
    const runs::RailComparison* rail = chosenRail();
    // An unselected band chooser (-1) is treated as band 0.
    const auto band = static_cast<std::size_t>(std::max(0, band_->currentIndex()));
    // clear() also drops the header labels, which is why they are set again on every call.
    grid_->clear();
    grid_->setColumnCount(9);
    grid_->setHorizontalHeaderLabels(
        {core::uiText("区段"), core::uiText("对齐偏移(m)"), core::uiText("之前峰峰值(mm)"),
         core::uiText("之后峰峰值(mm)"), core::uiText("变化(mm)"), core::uiText("之前超限比例(%)"),
         core::uiText("之后超限比例(%)"), core::uiText("变化(%)"), core::uiText("对齐方式")});
    grid_->setRowCount(rail != nullptr ? static_cast<int>(rail->sections.size()) : 0);
    {
        // Blocked so that each added section does not trigger showProfiles(); it runs once at the
        // end instead.
        const QSignalBlocker quiet(section_);
        section_->clear();
    }
    spectrum_->suspendRedraws();
    beforeLevels_->removeAllPoints();
    afterLevels_->removeAllPoints();
    if (rail != nullptr) {
        for (std::size_t s = 0; s < rail->sections.size(); ++s) {
            const runs::SectionComparison& c = rail->sections[s];
            const runs::ValueChange& ptp = c.peakToPeakMm[band];
            const runs::ValueChange& share = c.windowSharePercent[band];
            // The cells follow the order of the nine header labels. The changes are signed, so a
            // fall of 0.12 mm shows as "-0.120" and a rise as "+0.120".
            const QStringList cells = {QString::fromStdString(c.range),
                                       number(c.offsetM, 2, true),
                                       number(ptp.before, 3),
                                       number(ptp.after, 3),
                                       number(ptp.change(), 3, true),
                                       number(share.before, 1),
                                       number(share.after, 1),
                                       number(share.change(), 1, true),
                                       core::uiText(assessment::placementText(c.placement))};
            for (int column = 0; column < cells.size(); ++column) {
                grid_->setItem(static_cast<int>(s), column, new QTableWidgetItem(cells[column]));
            }
            section_->addItem(QString::fromStdString(c.range));
        }
        // Band b is drawn at x = b + 1, so the first band sits at 1; a band with no level leaves a
        // gap in that series.
        for (std::size_t b = 0; b < assessment::kRoughnessBandCount; ++b) {
            if (rail->levelBeforeDb[b]) {
                beforeLevels_->addPoint(static_cast<double>(b + 1), *rail->levelBeforeDb[b]);
            }
            if (rail->levelAfterDb[b]) {
                afterLevels_->addPoint(static_cast<double>(b + 1), *rail->levelAfterDb[b]);
            }
        }
        QStringList pieces;
        // A placed piece is shown as its start post, its signed offset and how it was aligned; a
        // piece that was not placed shows only its start post and how it was handled.
        for (const assessment::PieceAlignment& piece : rail->pieces) {
            const QString from =
                QString::fromStdString(comparison_->chainage.postText(piece.fromM));
            const QString how = core::uiText(assessment::placementText(piece.placement));
            pieces << (piece.placed() ? core::uiText("%1 %2 m（%3）")
                                            .arg(from, number(piece.offsetM, 2, true), how)
                                      : core::uiText("%1 %2").arg(from, how));
        }
        // The inversion note is added on a new line only when it is not empty.
        summary_->setText(
            core::uiText("之前 %1，之后 %2。打磨长度：之前 %3 m，之后 %4 m。分段对齐（每200 m，"
                         "相关性弱的区段按相邻区段或公里标推算）：%5")
                .arg(QString::fromStdString(startTimeText(comparison_->beforeStartTime, 14)),
                     QString::fromStdString(startTimeText(comparison_->afterStartTime, 14)),
                     number(rail->grindBeforeM, 1), number(rail->grindAfterM, 1),
                     pieces.join(core::uiText("；"))) +
            (comparison_->inversionNote.empty()
                 ? QString()
                 : QStringLiteral("\n") + QString::fromStdString(comparison_->inversionNote)));
    }
    spectrum_->resumeRedraws();
    grid_->resizeColumnsToContents();
    // Runs after the section chooser has been refilled, so it reads the new current section.
    showProfiles();
}

void CCompareDlg::showProfiles() {
    profiles_->suspendRedraws();
    beforeProfile_->removeAllPoints();
    afterProfile_->removeAllPoints();
    const runs::RailComparison* rail = chosenRail();
    // This is -1 when the section list is empty.
    const int s = section_->currentIndex();
    if (rail != nullptr && s >= 0 && static_cast<std::size_t>(s) < rail->sections.size()) {
        const runs::SectionComparison& section = rail->sections[static_cast<std::size_t>(s)];
        // Ordering the ends lets a section whose startM is larger than its endM still filter
        // samples correctly.
        const double low = std::min(section.startM, section.endM);
        const double high = std::max(section.startM, section.endM);
        // With no offset, the earlier run is drawn unshifted.
        const double offset = section.offsetM.value_or(0);
        const auto draw = [&](const runs::StoredRail& stored, double shift,
                              widgets::CChartLineSerie* serie) {
            // With a zero step every sample would land on firstM, so such a rail is left undrawn.
            if (stored.stepM == 0) {
                return;
            }
            // Drawn at the later run's positions: an earlier sample at p is
            // the later run's p - offset.
            for (std::size_t i = 0; i < stored.profileMm.size(); ++i) {
                // For example, with firstM 1000, stepM 0.5, i = 4 and shift 2, the sample is drawn
                // at 1000 + 2 - 2 = 1000.
                const double at = stored.firstM + stored.stepM * static_cast<double>(i) - shift;
                // Only samples falling inside the section after the shift are drawn.
                if (at >= low && at <= high) {
                    serie->addPoint(at, stored.profileMm[i]);
                }
            }
        };
        // Only the earlier run is shifted; the later run is drawn at its own positions.
        draw(rail->before, offset, beforeProfile_);
        draw(rail->after, 0, afterProfile_);
    }
    profiles_->resumeRedraws();
}

void CCompareDlg::showComparison(const runs::RunComparison& comparison) {
    // Keeps the comparison so that later rail, band or section changes redraw without the caller.
    comparison_ = comparison;
    sheet_->setEnabled(true);
    {
        // Without the blocker, the first added rail would fire show() while the list is still
        // partly filled.
        const QSignalBlocker quiet(rail_);
        rail_->clear();
        for (const runs::RailComparison& rail : comparison_->rails) {
            // The chooser order matches the order of rails, which chosenRail relies on when it
            // indexes by position.
            rail_->addItem(core::uiText(railName(rail.side)));
        }
    }
    show();
}

void CCompareDlg::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
    // A Clear message empties the view; every other message goes to Panel.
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
