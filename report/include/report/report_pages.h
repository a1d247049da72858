#pragma once

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPdfWriter;

namespace sundrel::report {

// The pages of a printed report, filled from the top down. Each block asks
// for its height and lands on the current page when it fits, else on a new
// one; every page ends with a footer of the run's name and "第 n 页 / 共 m 页".
// Without a writer the pages are only laid out, which counts them for the
// footers of the pass that paints. Coordinates are 1/96 inch, as the views'
// pixels, so the charts keep the look they have on the screen.
class ReportPages {
public:
    static constexpr int kResolution = 96;

    // `pageTotal` 0: the footers leave the total out.
    ReportPages(QPdfWriter* writer, QString runName, int pageTotal,
                QPageLayout::Orientation firstPage = QPageLayout::Portrait);
    ~ReportPages();
    ReportPages(const ReportPages&) = delete;
    ReportPages& operator=(const ReportPages&) = delete;

    // Null while laying out.
    QPainter* painter() const { return painter_.get(); }
    // What text is measured against: the same resolution in both passes.
    const QPaintDevice& metrics() const { return metrics_; }

    // The current page's body: the page inside its margins, above the footer.
    QRectF body() const { return body_; }
    // The room left on the current page.
    double roomLeft() const { return body_.bottom() - y_; }
    // A block of `height` at the current position, on a new page of the same
    // orientation when the room left is too small; the position moves below
    // it.
    QRectF place(double height, double gapAfter = 8);
    // Goes on on a new page of `orientation`, unless the current page is
    // still empty and has it already.
    void breakPage(QPageLayout::Orientation orientation = QPageLayout::Portrait);
    bool pageEmpty() const { return y_ <= body_.top(); }
    QPageLayout::Orientation orientation() const { return orientation_; }

    int pageCount() const { return page_; }
    // The last page's footer; the pages are complete. True when the writer
    // (if any) finished without an error.
    bool finish();

private:
    void startBody(QPageLayout::Orientation orientation);
    void paintFooter();

    QPdfWriter* writer_;
    QString runName_;
    int pageTotal_;
    QImage metrics_;
    std::unique_ptr<QPainter> painter_;
    QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
    QRectF body_;
    double y_ = 0;
    int page_ = 1;
    bool finished_ = false;
};

// A table of texts as the report prints it: column widths in 1/96 inch,
// header rows repeated on every page the table runs on, cells spanning
// columns or rows, failing cells filled in the detailed report's colour.
struct ReportCell {
    QString text;
    int columns = 1;       // spanned to the right
    int rows = 1;          // spanned downwards (within a group)
    bool covered = false;  // inside another cell's span: not drawn
    bool failing = false;
    bool alignLeft = false;
};

struct ReportTable {
    std::vector<double> widths;
    std::vector<std::vector<ReportCell>> rows;
    int headerRows = 1;
    int groupRows = 1;  // body rows kept together on one page (a section's two rails)
};

// Column widths from the texts: each column as wide as its widest single
// cell, the room left shared out in proportion, or all narrowed in
// proportion when they do not fit (the longest texts are then cut short).
void fitColumns(ReportTable& table, const QFont& font, const QPaintDevice& metrics, double width);

// Places the table from the current position on, page after page of the
// current orientation; the header goes with at least one group.
void placeTable(ReportPages& pages, const ReportTable& table, const QFont& font);

// The report's font (the views' CJK face) at `tenths` of a point.
QFont reportFont(int tenths, bool bold = false);

// A block of text wrapped to the body's width.
void placeText(ReportPages& pages, const QString& text, const QFont& font, double gapAfter = 6);

// A table of texts (UTF-8) fitted to the page's width, the cells `failing`
// says marked.
ReportTable fittedTable(const ReportPages& pages,
                        const std::vector<std::vector<std::string>>& texts,
                        const std::function<bool(std::size_t row, std::size_t column)>& failing,
                        const QFont& font);

// Lays the pages out once to count them (the first of `firstPage`'s
// orientation), draws them with "page n of total"
// footers naming `runName`, and replaces `path` with the PDF whole (its
// folder made); false, said in `error` (UTF-8), when it cannot be.
bool writePdfPages(const QString& title, const QString& runName,
                   const std::function<void(ReportPages&)>& compose, const std::string& path,
                   std::string& error, QPageLayout::Orientation firstPage = QPageLayout::Portrait);

}  // namespace sundrel::report
