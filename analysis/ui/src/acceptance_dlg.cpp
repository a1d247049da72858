/*
 * Shows a pair's acceptance judgement in three parts: a range chooser (whole run or one section),
 * a grid of the acceptance table for that range with a summary line under it, and a grid of the
 * stretches to grind. showAssessment keeps its own copy of the assessment, offers its ranges and
 * fills both grids. A range change refills only the acceptance grid and the summary, because the
 * stretch grid always covers the whole assessment. Clicking a stretch row asks the analysis
 * container page to show that band's waveform around the stretch. The page starts cleared and
 * returns to that state on the Clear message.
 */
#include "analysis/ui/acceptance_dlg.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/ui/analyse_dlg.h"
#include "analysis/ui/range_chooser.h"
#include "assessment/acceptance_presets.h"
#include "core/number_text.h"
#include "core/panel_registry.h"
#include "core/ui_text.h"
#include "report/assessment_tables.h"

namespace sundrel::analysis {

using report::acceptanceTable;
using report::railName;
using report::StretchRow;
using report::stretchRows;
using report::stretchTable;
using report::TextTable;
using report::VerdictTable;

namespace {

// Fills a grid from a table whose first row is the header.
void fillGrid(QTableWidget& grid, const VerdictTable& judged) {
    const TextTable& table = judged.text;
    grid.clear();
    // Row 0 of the table is the header, so the grid has one row fewer than the table. An empty
    // table gives a 0 x 0 grid and returns before any header is set.
    grid.setRowCount(table.empty() ? 0 : static_cast<int>(table.size() - 1));
    grid.setColumnCount(table.empty() ? 0 : static_cast<int>(table[0].size()));
    if (table.empty()) {
        return;
    }
    QStringList header;
    for (const std::string& caption : table[0]) {
        header << QString::fromStdString(caption);
    }
    grid.setHorizontalHeaderLabels(header);
    for (std::size_t r = 1; r < table.size(); ++r) {
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(table[r][c]));
            // Cells can be selected but not edited.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // failing() is asked with the table's own row index, which counts the header. setItem
            // shifts the row up by one.
            if (judged.failing(r, c)) {
                item->setBackground(QColor(0xFF, 0xC7, 0xCE));
            }
            grid.setItem(static_cast<int>(r - 1), static_cast<int>(c), item);
        }
    }
    grid.resizeColumnsToContents();
}

void fillGrid(QTableWidget& grid, TextTable table) {
    // A plain text table is wrapped with no failing cells, so no cell is coloured.
    fillGrid(grid, VerdictTable{std::move(table), {}});
}

QTableWidget* makeGrid(QWidget* parent) {
    auto* grid = new QTableWidget(parent);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->setVisible(false);
    // Row height is the font height plus 6 pixels.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    return grid;
}

}  // namespace

CAcceptanceDlg::CAcceptanceDlg(const core::PanelContext& context, QWidget* parent)
    : Panel(parent, core::kWhiteBackground), context_(context) {
    setObjectName("CAcceptanceDlg");
    auto* layout = new QVBoxLayout(this);
    range_ = addRangeChooser(*layout, this);
    acceptance_ = makeGrid(this);
    layout->addWidget(acceptance_, 1);
    summary_ = new QLabel(this);
    layout->addWidget(summary_);
    layout->addWidget(new QLabel(core::uiText("打磨位置（点击一行在该波段的波形上查看）："), this));
    stretches_ = makeGrid(this);
    layout->addWidget(stretches_, 2);
    connect(range_, &QComboBox::currentIndexChanged, this, [this] { showAcceptance(); });
    connect(stretches_, &QTableWidget::cellClicked, this,
            [this](int row, int) { showStretch(row); });
    // Runs after the connections so the page starts empty, offering only "全程".
    clear();
}

void CAcceptanceDlg::applyBackgroundColour(std::uint32_t bgr) {
    Panel::applyBackgroundColour(bgr);
}

void CAcceptanceDlg::clear() {
    assessment_.reset();
    offerRanges(*range_, nullptr);
    fillGrid(*acceptance_, acceptanceTable({}));
    fillGrid(*stretches_, stretchTable({}));
    summary_->setText(QString());
}

void CAcceptanceDlg::showAssessment(const assessment::PairAssessment& assessment) {
    assessment_ = assessment;
    offerRanges(*range_, &assessment);
    showAcceptance();
    fillGrid(*stretches_, stretchTable(assessment));
}

void CAcceptanceDlg::showAcceptance() {
    if (!assessment_) {
        return;
    }
    // Item 0 of the chooser is the whole run and item i is section i - 1, so the index minus one
    // gives -1 for the run. For example, item 3 gives section 2.
    fillGrid(*acceptance_, acceptanceTable(*assessment_, range_->currentIndex() - 1));
    const assessment::AcceptanceSettings& settings = assessment_->settings;
    QString text =
        core::uiText("评判：%1。允许超限比例：%2%。打磨总长度：")
            .arg(QString::fromStdString(assessment::judgedByText(settings)),
                 QString::fromStdString(core::fixedText(settings.allowedSharePercent, 1)));
    QStringList lengths;
    for (const assessment::RailAssessment& rail : assessment_->rails) {
        lengths << core::uiText("%1 %2 m").arg(
            core::uiText(railName(rail.side)),
            QString::fromStdString(core::fixedText(rail.grindLengthM, 1)));
    }
    // The preset's note is added after "。" only when it has text.
    const std::string note = assessment::presetNote(settings.preset);
    summary_->setText(
        text + lengths.join(core::uiText("，")) +
        (note.empty() ? QString() : core::uiText("。") + QString::fromStdString(note)));
}

void CAcceptanceDlg::showStretch(int row) {
    if (!assessment_ || row < 0) {
        return;
    }
    // The clicked row is looked up in the rows stretchRows gives for the same assessment. A row
    // past their end is ignored.
    const std::vector<StretchRow> rows = stretchRows(*assessment_);
    if (static_cast<std::size_t>(row) >= rows.size()) {
        return;
    }
    const assessment::GrindStretch& stretch = rows[static_cast<std::size_t>(row)].stretch;
    static constexpr core::PanelSlot kBandViews[4] = {
        core::PanelSlot::Band30To100View, core::PanelSlot::Band100To300View,
        core::PanelSlot::Band300To1000View, core::PanelSlot::Band1000To3000View};
    // The band indexes kBandViews, so a band of 4 or more has no view to show and the click does
    // nothing.
    if (stretch.band >= 4) {
        return;
    }
    // Nothing happens when the container slot holds no CAnalyseDlg.
    if (auto* page = dynamic_cast<CAnalyseDlg*>(
            context_.messenger.registry().lookup(core::PanelSlot::AnalysisContainer))) {
        // A margin of a tenth of the stretch (at least 2 m) either side.
        const double start = stretch.startM;
        const double end = stretch.endM;
        // For a stretch from 100 m to 150 m the margin is max(2, 5) = 5, so 95..155 m is shown. A
        // 10 m stretch gets the 2 m floor. min and max also handle a stretch whose end lies before
        // its start.
        const double margin = std::max(2.0, std::abs(end - start) / 10);
        page->showOnView(kBandViews[stretch.band], std::min(start, end) - margin,
                         std::max(start, end) + margin);
    }
}

void CAcceptanceDlg::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
    switch (core::codeOf(message)) {
        // Only Clear is handled here. Every other code goes to Panel.
        case core::PanelCode::Clear:
            clear();
            break;
        default:
            Panel::handlePanelMessage(message, lparam);
            break;
    }
}

}  // namespace sundrel::analysis
