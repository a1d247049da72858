/*
 * Lays report content onto A4 PDF pages. ReportPages keeps a vertical cursor inside the current
 * page's body area, moves blocks that don't fit onto a new page and paints a footer with the run
 * name and page number on each page it closes. It also runs with no writer, as a layout-only pass
 * that counts pages, and measures fonts against its own image at kResolution so both passes lay
 * out alike. writePdfPages calls the compose callback twice, first to count pages and then to
 * paint with the known total, and writes the finished bytes in one replacement. placeTable,
 * placeText and fittedTable are the helpers compose uses to measure and place content.
 */
#include "report/report_pages.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <filesystem>
#include <numeric>

#include "analysis/analysis_rules.h"
#include "core/ui_text.h"
#include "platform/atomic_file.h"
#include "widgets/chart_font.h"

namespace sundrel::report {
namespace {

// Page margins in millimetres, the same on all four sides and in both orientations.
constexpr double kMarginMm = 15;
// Space in device pixels at kResolution, taken off the bottom of the body for the footer.
constexpr double kFooterHeight = 22;
// Pixels of padding on each side of a cell's text; fitColumns and the row height both count it.
constexpr double kCellPadding = 3;

QPageLayout a4(QPageLayout::Orientation orientation) {
    return QPageLayout(QPageSize(QPageSize::A4), orientation,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                       QPageLayout::Millimeter);
}

}  // namespace

QFont reportFont(int tenths, bool bold) {
    return widgets::ChartFont{QStringLiteral("微软雅黑"), tenths, bold}.toQFont(
        widgets::ChartFont::Medium::Print);
}

// metrics_ is a 1×1 image with the writer's resolution, so text measures the same in the
// writerless pass and the painting pass. If begin() fails, the writer is dropped and finished_ is
// set, so finish() later reports false while layout calls still work.
ReportPages::ReportPages(QPdfWriter* writer, QString runName, int pageTotal,
                         QPageLayout::Orientation firstPage)
    : writer_(writer),
      runName_(std::move(runName)),
      pageTotal_(pageTotal),
      metrics_(1, 1, QImage::Format_RGB32) {
    // Dots per inch divided by metres per inch, rounded to the nearest integer.
    const int dotsPerMetre = static_cast<int>(kResolution / 0.0254 + 0.5);
    metrics_.setDotsPerMeterX(dotsPerMetre);
    metrics_.setDotsPerMeterY(dotsPerMetre);
    if (writer_ != nullptr) {
        writer_->setResolution(kResolution);
        writer_->setPageLayout(a4(firstPage));
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(writer_)) {
            painter_.reset();
            writer_ = nullptr;
            finished_ = true;  // nothing can be painted
        }
    }
    // The body is set up even without a writer, so the counting pass sees the same page geometry.
    startBody(firstPage);
}

// Ends a still-active painter when finish() was never reached.
ReportPages::~ReportPages() {
    if (painter_ && painter_->isActive()) {
        painter_->end();
    }
}

// The body is the page's paint rectangle in pixels, origin at top-left, shortened by the footer
// height. The cursor restarts at its top.
void ReportPages::startBody(QPageLayout::Orientation orientation) {
    orientation_ = orientation;
    const QRect paint = a4(orientation).paintRectPixels(kResolution);
    body_ = QRectF(0, 0, paint.width(), paint.height() - kFooterHeight);
    y_ = body_.top();
}

// A block that doesn't fit goes to a new page, unless the page is still empty. An oversized block
// on an empty page is placed anyway, so breaking never repeats.
QRectF ReportPages::place(double height, double gapAfter) {
    if (height > roomLeft() && !pageEmpty()) {
        breakPage(orientation_);
    }
    const QRectF block(body_.left(), y_, body_.width(), height);
    y_ += height + gapAfter;
    return block;
}

// Does nothing on an empty page of the same orientation, so repeated breaks add no blank pages.
// The footer is painted before newPage because it belongs to the page being closed. page_ advances
// even without a writer, which is how the counting pass counts.
void ReportPages::breakPage(QPageLayout::Orientation orientation) {
    if (pageEmpty() && orientation == orientation_) {
        return;
    }
    paintFooter();
    if (writer_ != nullptr) {
        writer_->setPageLayout(a4(orientation));
        writer_->newPage();
    }
    ++page_;
    startBody(orientation);
}

// Paints 6 px below the body: a grey hairline, the run name on the left and "第 n 页" on the right.
// " / 共 N 页" is added only when a total greater than zero was given, which happens only in the
// painting pass.
void ReportPages::paintFooter() {
    if (!painter_) {
        return;
    }
    QPainter& p = *painter_;
    p.save();
    const double top = body_.bottom() + 6;
    p.setPen(QPen(QColor(160, 160, 160), 0.5));
    p.drawLine(QPointF(body_.left(), top), QPointF(body_.right(), top));
    p.setPen(Qt::black);
    p.setFont(reportFont(80));
    const QRectF line(body_.left(), top + 2, body_.width(), kFooterHeight - 8);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, runName_);
    QString number = core::uiText("第 %1 页").arg(page_);
    if (pageTotal_ > 0) {
        number += core::uiText(" / 共 %1 页").arg(pageTotal_);
    }
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, number);
    p.restore();
}

// The first call paints the last page's footer and returns the result of ending the painter, or
// true when there is none. Later calls return whether a writer is attached.
bool ReportPages::finish() {
    if (finished_) {
        return writer_ != nullptr;
    }
    finished_ = true;
    paintFooter();
    if (painter_) {
        return painter_->end();
    }
    return true;
}

namespace {

// Sums the widths of the columns a cell spans, clamped at the table's last column, with a span
// below 1 counting as 1. Widths {10, 20, 30} from column 1 spanning 5 give 50.
double spanWidth(const ReportTable& table, std::size_t column, int columns) {
    const auto first = table.widths.begin() + static_cast<std::ptrdiff_t>(column);
    const auto last =
        table.widths.begin() +
        static_cast<std::ptrdiff_t>(
            std::min(table.widths.size(), column + static_cast<std::size_t>(std::max(columns, 1))));
    return std::accumulate(first, last, 0.0);
}

// Cells beyond the row's size or covered by a span are skipped, but x still moves by each column's
// width so later cells stay aligned. The failing fill takes precedence over the header fill, and
// text is elided on the right to fit the padded box.
void paintRow(QPainter& p, const ReportTable& table, std::size_t row, QPointF at, double rowHeight,
              bool header) {
    double x = at.x();
    const auto& cells = table.rows[row];
    for (std::size_t c = 0; c < table.widths.size(); ++c) {
        const double width = table.widths[c];
        if (c < cells.size() && !cells[c].covered) {
            const ReportCell& cell = cells[c];
            const QRectF box(x, at.y(), spanWidth(table, c, cell.columns),
                             rowHeight * std::max(cell.rows, 1));
            if (cell.failing) {
                p.fillRect(box, QColor(QRgb{analysis::kFailingSectionColour}));
            } else if (header) {
                p.fillRect(box, QColor(235, 240, 235));
            }
            p.setPen(QPen(QColor(120, 120, 120), 0.5));
            p.drawRect(box);
            p.setPen(Qt::black);
            const QRectF inner = box.adjusted(kCellPadding, 0, -kCellPadding, 0);
            const QString text = p.fontMetrics().elidedText(cell.text, Qt::ElideRight,
                                                            static_cast<int>(inner.width() + 0.5));
            p.drawText(inner,
                       (cell.alignLeft ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter,
                       text);
        }
        x += width;
    }
}

}  // namespace

// A column's natural width is the widest text advance plus padding on both sides plus 4, counting
// only uncovered single-column cells. Widths are then scaled to sum to `width`: natural {50, 150}
// with width 400 gives {100, 300}. The column count is that of the longest row.
void fitColumns(ReportTable& table, const QFont& font, const QPaintDevice& metrics, double width) {
    const QFontMetricsF measure(font, &metrics);
    std::vector<double> natural;
    for (const auto& row : table.rows) {
        natural.resize(std::max(natural.size(), row.size()), 0.0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (!row[c].covered && row[c].columns <= 1) {
                natural[c] = std::max(
                    natural[c], measure.horizontalAdvance(row[c].text) + 2 * kCellPadding + 4);
            }
        }
    }
    const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
    table.widths.clear();
    for (const double w : natural) {
        // An all-zero total splits the width evenly; with no columns the loop adds nothing.
        table.widths.push_back(total > 0 ? w * width / total : width / double(natural.size()));
    }
}

// Header rows are repeated at the top of each page the table reaches. Body rows are placed in
// groups of groupRows, and a group is never split across pages. Every row has the same height,
// taken from the font.
void placeTable(ReportPages& pages, const ReportTable& table, const QFont& font) {
    const double rowHeight = QFontMetricsF(font, &pages.metrics()).height() + 2 * kCellPadding;
    const std::size_t headerRows =
        std::min(table.rows.size(), static_cast<std::size_t>(std::max(table.headerRows, 0)));
    const std::size_t group = static_cast<std::size_t>(std::max(table.groupRows, 1));
    const double headerHeight = rowHeight * static_cast<double>(headerRows);
    bool headerOnPage = false;
    const auto paintHeader = [&](double top) {
        if (QPainter* p = pages.painter()) {
            p->save();
            p->setFont(font);
            for (std::size_t r = 0; r < headerRows; ++r) {
                paintRow(*p, table, r, {pages.body().left(), top + rowHeight * double(r)},
                         rowHeight, true);
            }
            p->restore();
        }
    };
    // A table with only header rows is placed as one block and gets no trailing gap.
    if (table.rows.size() == headerRows) {
        paintHeader(pages.place(headerHeight).top());
        return;
    }
    for (std::size_t first = headerRows; first < table.rows.size(); first += group) {
        const std::size_t count = std::min(group, table.rows.size() - first);
        const double height = rowHeight * static_cast<double>(count);
        // When a group won't fit under the header already on this page, a new page is started and
        // the header repainted there.
        if (headerOnPage && height > pages.roomLeft()) {
            pages.breakPage(pages.orientation());
            headerOnPage = false;
        }
        if (!headerOnPage) {
            // The header and the first group must fit together, so a header is never left alone at
            // the foot of a page. On an empty page they are placed regardless.
            if (headerHeight + height > pages.roomLeft() && !pages.pageEmpty()) {
                pages.breakPage(pages.orientation());
            }
            // No gap, so the body rows join the header.
            paintHeader(pages.place(headerHeight, 0).top());
            headerOnPage = true;
        }
        const double top = pages.place(height, 0).top();
        if (QPainter* p = pages.painter()) {
            p->save();
            p->setFont(font);
            for (std::size_t r = 0; r < count; ++r) {
                paintRow(*p, table, first + r,
                         {pages.body().left(), top + rowHeight * static_cast<double>(r)}, rowHeight,
                         false);
            }
            p->restore();
        }
    }
    // Adds an 8 px gap after the table, without painting.
    pages.place(0, 8);
}

// The height comes from word-wrapping at body width on the metrics device, with an effectively
// unlimited height, so both passes break lines alike.
void placeText(ReportPages& pages, const QString& text, const QFont& font, double gapAfter) {
    const QRectF bounds =
        QFontMetricsF(font, &pages.metrics())
            .boundingRect(QRectF(0, 0, pages.body().width(), 1e6), Qt::TextWordWrap, text);
    const QRectF block = pages.place(bounds.height(), gapAfter);
    if (QPainter* p = pages.painter()) {
        p->save();
        p->setFont(font);
        p->drawText(block, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        p->restore();
    }
}

// `failing` may be empty, and then no cell is marked. Columns are fitted to the body width of the
// current page.
ReportTable fittedTable(const ReportPages& pages,
                        const std::vector<std::vector<std::string>>& texts,
                        const std::function<bool(std::size_t row, std::size_t column)>& failing,
                        const QFont& font) {
    ReportTable table;
    for (std::size_t r = 0; r < texts.size(); ++r) {
        std::vector<ReportCell>& cells = table.rows.emplace_back();
        for (std::size_t c = 0; c < texts[r].size(); ++c) {
            // Only the text is set; the other cell members keep their defaults.
            cells.push_back({QString::fromStdString(texts[r][c])});
            cells.back().failing = failing && failing(r, c);
        }
    }
    fitColumns(table, font, pages.metrics(), pages.body().width());
    return table;
}

// compose runs twice and must lay out identically both times, otherwise the page total in the
// footers is wrong.
bool writePdfPages(const QString& title, const QString& runName,
                   const std::function<void(ReportPages&)>& compose, const std::string& path,
                   std::string& error, QPageLayout::Orientation firstPage) {
    int pageTotal = 0;
    {
        // Counting pass: with no writer nothing is painted, but page breaks are still counted.
        ReportPages layout(nullptr, runName, 0, firstPage);
        compose(layout);
        layout.finish();
        pageTotal = layout.pageCount();
    }
    QByteArray bytes;
    {
        // The PDF is built in memory, so a failure before the final write leaves the target path
        // untouched.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Sundrel"));
        ReportPages pages(&writer, runName, pageTotal, firstPage);
        compose(pages);
        if (!pages.finish()) {
            error = title.toStdString() + "无法生成";
            return false;
        }
    }
    // Directory creation errors are ignored; a failed write is still reported below.
    std::error_code ignored;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ignored);
    }
    if (!platform::replaceFileAtomically(
            path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        error = "无法写入 " + path;
        return false;
    }
    return true;
}

}  // namespace sundrel::report
