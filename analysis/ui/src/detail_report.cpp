/*
 * Shows the detail table in a read-only grid whose header rows are ordinary cells, and keeps the
 * first two columns in view with a second table view laid over the grid's left edge. The overlay
 * shares the grid's model and selection model, copies its spans, column widths and row heights,
 * and follows its vertical scrolling in both directions. The DetailTable is built from four
 * thresholds in the settings and holds the cell texts, the failing flags and the merged ranges.
 * Sections messages fill it, Clear rebuilds it from the settings, and showTable copies it into
 * both views. placeFrozenColumns must run again whenever column widths or the viewport geometry
 * change.
 */
#include "analysis/ui/detail_report.h"

#include <algorithm>

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sundrel::analysis {

using report::CellRange;
using report::DetailTable;

namespace {

// Columns 0 ("里程") and 1 ("股别") name the row and never scroll away.
constexpr int kFrozenColumns = 2;

}  // namespace

// Collects the four threshold settings in field order for the table.
Thresholds thresholdsOf(const core::SettingsRecord& settings) {
    return {settings.dTh30_100, settings.dTh100_300, settings.dTh300_1000, settings.dTh1000_3000};
}

CCDetailReport::CCDetailReport(const core::PanelContext& context, QWidget* parent)
    : Panel(parent), settings_(context.settings), table_(thresholdsOf(context.settings)) {
    setObjectName("CCDetailReport");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new QTableWidget(this);
    grid_->setObjectName("detailGrid");
    grid_->horizontalHeader()->hide();  // the header rows are ordinary cells
    grid_->verticalHeader()->hide();
    grid_->setSortingEnabled(false);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both views scroll per pixel, so a scroll bar value means the same offset in each when the
    // values are copied across.
    grid_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(grid_);

    // A second view of the same cells over the grid's left edge, showing the
    // frozen columns only and following the grid's vertical scrolling.
    frozen_ = new QTableView(grid_);
    frozen_->setObjectName("frozenColumns");
    // The shared model and selection model let a selection made in either view show in both.
    frozen_->setModel(grid_->model());
    frozen_->setSelectionModel(grid_->selectionModel());
    // Keyboard focus stays with the grid.
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->horizontalHeader()->hide();
    frozen_->verticalHeader()->hide();
    // The overlay has no scroll bars of its own; the grid's vertical bar moves it.
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    frozen_->setFrameShape(QFrame::NoFrame);
    // Puts the grid's viewport beneath the overlay so that the overlay paints over the frozen
    // part.
    grid_->viewport()->stackUnder(frozen_);
    // The link runs both ways. QAbstractSlider emits valueChanged only when the value actually
    // changes, so copying the value back does not loop.
    connect(grid_->verticalScrollBar(), &QAbstractSlider::valueChanged,
            frozen_->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged,
            grid_->verticalScrollBar(), &QAbstractSlider::setValue);
    // Row heights are mirrored so the overlay's rows stay level with the grid's.
    connect(grid_->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int height) { frozen_->setRowHeight(row, height); });
    // Only the frozen columns' widths matter here; widening one moves the overlay's right edge.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                if (column < kFrozenColumns) {
                    frozen_->setColumnWidth(column, width);
                    placeFrozenColumns();
                }
            });
    // Watches the grid for resize and show, which move its viewport.
    grid_->installEventFilter(this);
    // Shows the table as built from the settings, which starts with no sections.
    showTable();
}

bool CCDetailReport::eventFilter(QObject* watched, QEvent* event) {
    // Resize and Show change where the viewport sits, so the overlay is placed again.
    if (watched == grid_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        placeFrozenColumns();
    }
    // The filter never consumes the event.
    return Panel::eventFilter(watched, event);
}

void CCDetailReport::placeFrozenColumns() {
    // Sums the frozen columns' widths and caps the total at the viewport width: 80 + 60 = 140 in a
    // 100-pixel viewport gives an overlay 100 pixels wide.
    int width = 0;
    for (int column = 0; column < kFrozenColumns; ++column) {
        width += grid_->columnWidth(column);
    }
    // The overlay is a child of the grid and the viewport's geometry is in grid coordinates, so
    // the overlay covers the viewport itself and not the grid's frame.
    const QRect viewport = grid_->viewport()->geometry();
    frozen_->setGeometry(viewport.x(), viewport.y(), std::min(width, viewport.width()),
                         viewport.height());
}

void CCDetailReport::applyBackgroundColour(std::uint32_t bgr) {
    Panel::applyBackgroundColour(bgr);
    // Both views get the new base colour so the overlay does not stand out from the grid; a null
    // view is skipped.
    for (QTableView* view : {static_cast<QTableView*>(grid_), frozen_}) {
        if (view != nullptr) {
            QPalette colours = view->palette();
            colours.setColor(QPalette::Base, core::colourFromBgr(bgr));
            view->setPalette(colours);
        }
    }
}

void CCDetailReport::reset() {
    // Rebuilds the table with the thresholds currently in the settings, then redraws.
    table_.reset(thresholdsOf(settings_));
    showTable();
}

// Copies the table into the grid: texts, merged cells and column widths.
void CCDetailReport::showTable() {
    // Spans and contents are cleared, and the row and column counts are then set from the table.
    grid_->clearSpans();
    grid_->clearContents();
    grid_->setColumnCount(DetailTable::kColumns);
    grid_->setRowCount(table_.rowCount());
    for (int column = 0; column < DetailTable::kColumns; ++column) {
        const int width = DetailTable::kColumnWidths[static_cast<std::size_t>(column)];
        // A width of zero or less keeps the grid's current width for that column.
        if (width > 0) {
            grid_->setColumnWidth(column, width);
        }
    }
    for (int row = 0; row < table_.rowCount(); ++row) {
        for (int column = 0; column < DetailTable::kColumns; ++column) {
            const std::string& text = table_.text(row, column);
            // Empty cells get no item at all.
            if (!text.empty()) {
                auto* item = new QTableWidgetItem(QString::fromStdString(text));
                item->setTextAlignment(Qt::AlignCenter);
                // Cells the table marks as failing get the failing colour as their background.
                if (table_.failing(row, column)) {
                    item->setBackground(QColor(QRgb{kFailingSectionColour}));
                }
                grid_->setItem(row, column, item);
            }
        }
    }
    // Spans belong to each view and not to the shared model, so the overlay's spans are cleared
    // and set separately.
    frozen_->clearSpans();
    for (const CellRange& range : table_.merges()) {
        grid_->setSpan(range.firstRow, range.firstColumn, range.lastRow - range.firstRow + 1,
                       range.lastColumn - range.firstColumn + 1);
        // Only merges lying wholly inside the frozen columns are copied to the overlay; a merge
        // reaching past column 1 exists only in the grid.
        if (range.lastColumn < kFrozenColumns) {
            frozen_->setSpan(range.firstRow, range.firstColumn, range.lastRow - range.firstRow + 1,
                             range.lastColumn - range.firstColumn + 1);
        }
    }
    for (int column = 0; column < DetailTable::kColumns; ++column) {
        // The overlay hides every column from index 2 on and copies the grid's widths for the
        // first two.
        frozen_->setColumnHidden(column, column >= kFrozenColumns);
        if (column < kFrozenColumns) {
            frozen_->setColumnWidth(column, grid_->columnWidth(column));
        }
    }
    // Row heights are copied so the two views line up from the start.
    for (int row = 0; row < table_.rowCount(); ++row) {
        frozen_->setRowHeight(row, grid_->rowHeight(row));
    }
    // Column widths may have changed, so the overlay is placed again.
    placeFrozenColumns();
}

void CCDetailReport::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
    switch (core::codeOf(message)) {
        case core::PanelCode::Clear:
            reset();
            break;
        case core::PanelCode::Sections:
            // data is read as count SectionRecord entries; the table is filled from them and then
            // copied into the grid.
            table_.fill(reinterpret_cast<const SectionRecord*>(message.data), message.count);
            showTable();
            break;
        default:
            Panel::handlePanelMessage(message, lparam);
            break;
    }
}

}  // namespace sundrel::analysis
