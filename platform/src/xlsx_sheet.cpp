/*
 * Holds one worksheet part as a pugixml tree and edits it in place: cells take inline text or a
 * style index, and merged ranges can be added. fromXml parses the part, keeps the root's namespace
 * prefix so new elements match it, and indexes rows by number, filling in row and cell references
 * that were left out. It also reads column styles and computes the used range. Impl::cell finds or
 * creates rows and cells in sorted position through the rows map. Each edit widens the row's spans
 * and the dimension and sets modified, which XlsxBook checks before toXml regenerates the part on
 * save. Shared strings are only read.
 */
#include "platform/xlsx_sheet.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "platform/xlsx_address.h"
#include "platform/xlsx_text.h"
#include "xlsx_xml.h"

namespace sundrel::platform {
namespace {

// Worksheet children that the schema places before <mergeCells>, in order;
// a new <mergeCells> goes after the last of them that the sheet has.
constexpr std::array<std::string_view, 9> kBeforeMergeCells = {
    "sheetData",  "sheetCalcPr", "sheetProtection", "protectedRanges", "scenarios",
    "autoFilter", "sortState",   "dataConsolidate", "customSheetViews"};

// The whole text must be a decimal int: "", "12a" and out-of-range values give nullopt.
std::optional<int> parseNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Both spellings of a true XML boolean are accepted.
bool isTrue(const pugi::xml_attribute& attribute) {
    const std::string_view value = attribute.value();
    return value == "1" || value == "true";
}

// One <col> element with a style; min and max are turned 0-based.
struct ColumnStyle {
    int first = 0;  // 0-based, inclusive
    int last = 0;
    std::string style;
};

// Bounding box of both ranges: B2:C3 and A5:B6 give A2:C6.
CellRange unite(const CellRange& a, const CellRange& b) {
    return {{std::min(a.first.row, b.first.row), std::min(a.first.column, b.first.column)},
            {std::max(a.last.row, b.last.row), std::max(a.last.column, b.last.column)}};
}

}  // namespace

struct XlsxSheet::Impl {
    pugi::xml_document document;
    pugi::xml_node worksheet;
    // fromXml refuses a part without it, so it is never null after loading.
    pugi::xml_node sheetData;
    std::string prefix;                  // namespace prefix of the part's elements, "" or "x:"
    // Kept in step with sheetData, so row() can place a new row by lookup.
    std::map<int, pugi::xml_node> rows;  // 0-based row number -> <row>
    // In the order of the <col> elements; the first range that holds a column wins.
    std::vector<ColumnStyle> columnStyles;
    // Empty until a cell is found or written; widened and never narrowed.
    std::optional<CellRange> usedRange;  // cells of the sheet and its <dimension>
    SharedStrings sharedStrings;
    // Set by every edit; XlsxBook regenerates the part only when it is set.
    bool modified = false;

    std::string elementName(std::string_view localName) const {
        return prefix + std::string(localName);
    }

    bool indexRows();
    void readColumnStyles();
    pugi::xml_node row(int row, bool create);
    pugi::xml_node cell(int row, int column, bool create);
    std::string styleForNewCell(const pugi::xml_node& rowNode, int column) const;
    void widenSpans(pugi::xml_node rowNode, int column) const;
    void widenDimension(int row, int column);
    pugi::xml_node mergeCells(bool create);
};

// Returns false for a row or column outside the sheet's limits, which makes fromXml refuse the
// part.
bool XlsxSheet::Impl::indexRows() {
    int previousRow = -1;
    for (pugi::xml_node rowNode : sheetData.children()) {
        if (rowNode.type() != pugi::node_element || xlsxLocalName(rowNode.name()) != "row") {
            continue;
        }
        // "r" may be left out, meaning the row after the previous one.
        auto number = parseNumber(rowNode.attribute("r").value());
        if (!number) {
            // After row 5 (previousRow 4) an unnumbered row becomes 6; the first unnumbered row
            // becomes 1. The number is written back so later lookups can parse it.
            number = previousRow + 2;
            rowNode.append_attribute("r") = *number;
        }
        // Row numbers in the XML are 1-based.
        if (*number < 1 || *number > kXlsxRowCount) {
            return false;
        }
        previousRow = *number - 1;
        // When a number repeats, emplace keeps the first row and the later one is not indexed.
        rows.emplace(previousRow, rowNode);
        int previousColumn = -1;
        for (pugi::xml_node cellNode : rowNode.children()) {
            if (cellNode.type() != pugi::node_element || xlsxLocalName(cellNode.name()) != "c") {
                continue;
            }
            // A missing or unparsable reference gets the column after the previous cell, and is
            // written back so that cell() can parse it later.
            const auto position = parseCellAddress(cellNode.attribute("r").value());
            if (position) {
                previousColumn = position->column;
            } else if (++previousColumn < kXlsxColumnCount) {
                const std::string address = cellAddress(previousRow, previousColumn);
                if (cellNode.attribute("r")) {
                    cellNode.attribute("r") = address.c_str();
                } else {
                    cellNode.append_attribute("r") = address.c_str();
                }
            } else {
                return false;
            }
            const CellRange cellRange{{previousRow, previousColumn}, {previousRow, previousColumn}};
            usedRange = usedRange ? unite(*usedRange, cellRange) : cellRange;
        }
    }
    // A blank sheet's dimension says "A1"; that corner is not content.
    const auto dimension =
        parseRangeAddress(xlsxChildNamed(worksheet, "dimension").attribute("ref").value());
    // The dimension only widens a range that real cells started.
    if (dimension && usedRange) {
        usedRange = unite(*usedRange, *dimension);
    }
    return true;
}

// A <col> without a parseable min and max or without a style is skipped, as it adds no format.
void XlsxSheet::Impl::readColumnStyles() {
    for (const pugi::xml_node cols : worksheet.children()) {
        if (xlsxLocalName(cols.name()) != "cols") {
            continue;
        }
        for (const pugi::xml_node col : cols.children()) {
            const auto first = parseNumber(col.attribute("min").value());
            const auto last = parseNumber(col.attribute("max").value());
            const std::string_view style = col.attribute("style").value();
            if (xlsxLocalName(col.name()) == "col" && first && last && !style.empty()) {
                columnStyles.push_back({*first - 1, *last - 1, std::string(style)});
            }
        }
    }
}

pugi::xml_node XlsxSheet::Impl::row(int rowIndex, bool create) {
    // Returns the existing row when there is one, whether or not `create` is set.
    if (const auto found = rows.find(rowIndex); found != rows.end()) {
        return found->second;
    }
    if (!create) {
        return {};
    }
    const std::string name = elementName("row");
    // The first existing row after rowIndex; the new row goes before it, which keeps sheetData in
    // row order, or at the end when there is none.
    const auto next = rows.upper_bound(rowIndex);
    pugi::xml_node rowNode = next == rows.end()
                                 ? sheetData.append_child(name.c_str())
                                 : sheetData.insert_child_before(name.c_str(), next->second);
    rowNode.append_attribute("r") = rowIndex + 1;
    rows.emplace(rowIndex, rowNode);
    return rowNode;
}

// Returns a null node when the cell is absent and `create` is false.
pugi::xml_node XlsxSheet::Impl::cell(int rowIndex, int column, bool create) {
    pugi::xml_node rowNode = row(rowIndex, create);
    if (!rowNode) {
        return {};
    }
    pugi::xml_node following;  // first cell to the right of `column`
    // The scan stops at the first cell past `column`, relying on cells being in column order as
    // indexRows left them.
    for (const pugi::xml_node cellNode : rowNode.children()) {
        if (cellNode.type() != pugi::node_element || xlsxLocalName(cellNode.name()) != "c") {
            continue;
        }
        const auto position = parseCellAddress(cellNode.attribute("r").value());
        if (position && position->column == column) {
            return cellNode;
        }
        if (position && position->column > column) {
            following = cellNode;
            break;
        }
    }
    if (!create) {
        return {};
    }
    const std::string name = elementName("c");
    pugi::xml_node cellNode = following ? rowNode.insert_child_before(name.c_str(), following)
                                        : rowNode.append_child(name.c_str());
    cellNode.append_attribute("r") = cellAddress(rowIndex, column).c_str();
    const std::string style = styleForNewCell(rowNode, column);
    // "0" is the default format, so it is not written.
    if (!style.empty() && style != "0") {
        cellNode.append_attribute("s") = style.c_str();
    }
    widenSpans(rowNode, column);
    return cellNode;
}

std::string XlsxSheet::Impl::styleForNewCell(const pugi::xml_node& rowNode, int column) const {
    // The format that spreadsheet programs show an empty cell in, and give
    // to a cell typed into it: the row's when the row has one, else the
    // column's.
    if (isTrue(rowNode.attribute("customFormat"))) {
        // May be empty when customFormat is set without "s".
        return rowNode.attribute("s").value();
    }
    for (const ColumnStyle& columnStyle : columnStyles) {
        if (column >= columnStyle.first && column <= columnStyle.last) {
            return columnStyle.style;
        }
    }
    return {};
}

// With spans "2:5" and column 6 (0-based, column G), the attribute becomes "2:7".
void XlsxSheet::Impl::widenSpans(pugi::xml_node rowNode, int column) const {
    // "spans" is only an optimisation hint ("first:last", 1-based), but it
    // must not claim less than the row holds.
    pugi::xml_attribute spans = rowNode.attribute("spans");
    if (!spans) {
        return;
    }
    const std::string_view value = spans.value();
    const auto colon = value.find(':');
    const auto first = parseNumber(value.substr(0, colon));
    const auto last =
        colon == std::string_view::npos ? std::nullopt : parseNumber(value.substr(colon + 1));
    if (!first || !last) {
        rowNode.remove_attribute(spans);  // a list of spans: drop rather than keep it wrong
        return;
    }
    // Widens at either end and never narrows.
    const std::string widened = std::to_string(std::min(*first, column + 1)) + ":" +
                                std::to_string(std::max(*last, column + 1));
    spans = widened.c_str();
}

// Keeps usedRange and an existing <dimension> covering a cell that was just written.
void XlsxSheet::Impl::widenDimension(int rowIndex, int column) {
    const CellRange cellRange{{rowIndex, column}, {rowIndex, column}};
    usedRange = usedRange ? unite(*usedRange, cellRange) : cellRange;
    pugi::xml_attribute ref = xlsxChildNamed(worksheet, "dimension").attribute("ref");
    if (ref) {  // the element is optional; without it there is nothing to keep right
        ref = rangeAddress(*usedRange).c_str();
    }
}

// Returns a null node when the list is absent and `create` is false.
pugi::xml_node XlsxSheet::Impl::mergeCells(bool create) {
    pugi::xml_node found = xlsxChildNamed(worksheet, "mergeCells");
    if (found || !create) {
        return found;
    }
    // sheetData is listed first and is always present, so the anchor always exists.
    pugi::xml_node anchor = sheetData;
    for (const pugi::xml_node child : worksheet.children()) {
        const std::string_view name = xlsxLocalName(child.name());
        if (child.type() == pugi::node_element &&
            std::find(kBeforeMergeCells.begin(), kBeforeMergeCells.end(), name) !=
                kBeforeMergeCells.end()) {
            // The last listed child in document order wins: with sheetData, sheetProtection,
            // autoFilter and conditionalFormatting, the list goes after autoFilter and before
            // conditionalFormatting.
            anchor = child;
        }
    }
    const std::string name = elementName("mergeCells");
    return worksheet.insert_child_after(name.c_str(), anchor);
}

// Private; fromXml is the only way to build a sheet, so impl_ is never null.
XlsxSheet::XlsxSheet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

XlsxSheet::~XlsxSheet() = default;

// Returns nullptr for XML that does not parse, a root that is not a worksheet, a missing
// sheetData, or rows or cells beyond the sheet's limits.
std::unique_ptr<XlsxSheet> XlsxSheet::fromXml(std::string_view xml, SharedStrings sharedStrings) {
    auto impl = std::make_unique<Impl>();
    if (!impl->document.load_buffer(xml.data(), xml.size(), kXlsxParseFlags, pugi::encoding_auto)) {
        return nullptr;
    }
    impl->worksheet = impl->document.document_element();
    const std::string_view rootName = impl->worksheet.name();
    if (xlsxLocalName(rootName.data()) != "worksheet") {
        return nullptr;
    }
    // "x:worksheet" gives "x:", and an unprefixed root gives "".
    impl->prefix =
        std::string(rootName.substr(0, rootName.size() - std::string_view("worksheet").size()));
    impl->sheetData = xlsxChildNamed(impl->worksheet, "sheetData");
    if (!impl->sheetData || !impl->indexRows()) {
        return nullptr;
    }
    impl->readColumnStyles();
    // The tree is saved as UTF-8 whatever the part was read in.
    const pugi::xml_node declaration = impl->document.first_child();
    if (declaration.type() == pugi::node_declaration && declaration.attribute("encoding")) {
        declaration.attribute("encoding") = "UTF-8";
    }
    impl->sharedStrings = std::move(sharedStrings);
    return std::unique_ptr<XlsxSheet>(new XlsxSheet(std::move(impl)));
}

// Returns false for a cell outside the sheet; empty text leaves the cell in place with no value
// but with its style.
bool XlsxSheet::writeText(int row, int column, std::string_view utf8) {
    if (cellAddress(row, column).empty()) {
        return false;
    }
    pugi::xml_node cellNode = impl_->cell(row, column, true);
    // The old value goes entirely, whatever its type, before the new one is written.
    cellNode.remove_children();
    cellNode.remove_attribute("t");
    cellNode.remove_attribute("cm");  // cell and value metadata belonged to the old value
    cellNode.remove_attribute("vm");
    if (!utf8.empty()) {
        const std::string stored = encodeXlsxText(utf8);
        cellNode.append_attribute("t") = "inlineStr";
        const std::string isName = impl_->elementName("is");
        const std::string tName = impl_->elementName("t");
        pugi::xml_node textNode = cellNode.append_child(isName.c_str()).append_child(tName.c_str());
        const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
        // Without xml:space="preserve", leading or trailing spaces, tabs and newlines could be
        // dropped by readers.
        if (isSpace(stored.front()) || isSpace(stored.back())) {
            textNode.append_attribute("xml:space") = "preserve";
        }
        textNode.text() = stored.c_str();
    }
    // Also covers an emptied cell, which still exists in the XML.
    impl_->widenDimension(row, column);
    impl_->modified = true;
    return true;
}

// Returns true when the range is added or already present, and false for an invalid range, a
// single cell, or an overlap with an existing merge.
bool XlsxSheet::merge(int firstRow, int lastRow, int firstColumn, int lastColumn) {
    const CellRange range{{firstRow, firstColumn}, {lastRow, lastColumn}};
    const std::string ref = rangeAddress(range);
    if (ref.empty() || range.first == range.last) {
        return false;
    }
    if (pugi::xml_node existing = impl_->mergeCells(false)) {
        for (const pugi::xml_node mergeCell : existing.children()) {
            if (xlsxLocalName(mergeCell.name()) != "mergeCell") {
                continue;
            }
            const auto other = parseRangeAddress(mergeCell.attribute("ref").value());
            // An identical range is already merged, so nothing is added and modified stays
            // unchanged.
            if (other && *other == range) {
                return true;
            }
            if (other && rangesOverlap(*other, range)) {
                return false;
            }
        }
    }
    pugi::xml_node list = impl_->mergeCells(true);
    const std::string name = impl_->elementName("mergeCell");
    list.append_child(name.c_str()).append_attribute("ref") = ref.c_str();
    // The count attribute is set from the actual children rather than incremented.
    int count = 0;
    for (const pugi::xml_node mergeCell : list.children()) {
        count += xlsxLocalName(mergeCell.name()) == "mergeCell" ? 1 : 0;
    }
    pugi::xml_attribute countAttribute = list.attribute("count");
    if (!countAttribute) {
        countAttribute = list.append_attribute("count");
    }
    countAttribute = count;
    impl_->modified = true;
    return true;
}

// Returns 0 for a cell outside the sheet and for an unparsable or non-positive index. A cell that
// does not exist reports the style a new cell there would get.
unsigned XlsxSheet::style(int row, int column) const {
    if (cellAddress(row, column).empty()) {
        return 0;
    }
    const pugi::xml_node cellNode = impl_->cell(row, column, false);
    const std::string text = cellNode ? std::string(cellNode.attribute("s").value())
                                      : impl_->styleForNewCell(impl_->row(row, false), column);
    const auto value = parseNumber(text);
    return value && *value > 0 ? static_cast<unsigned>(*value) : 0u;
}

// Creates the cell when needed; style 0 removes "s" instead of writing the default.
bool XlsxSheet::setStyle(int row, int column, unsigned style) {
    if (cellAddress(row, column).empty()) {
        return false;
    }
    pugi::xml_node cellNode = impl_->cell(row, column, true);
    pugi::xml_attribute attribute = cellNode.attribute("s");
    if (style == 0) {
        cellNode.remove_attribute(attribute);
    } else {
        if (!attribute) {
            // "s" comes after "r" by custom; attribute order carries no meaning.
            attribute = cellNode.insert_attribute_after("s", cellNode.attribute("r"));
        }
        attribute = style;
    }
    impl_->widenDimension(row, column);
    impl_->modified = true;
    return true;
}

// Returns "" for a missing cell or an out-of-range shared string index.
std::string XlsxSheet::text(int row, int column) const {
    if (cellAddress(row, column).empty()) {
        return {};
    }
    const pugi::xml_node cellNode = impl_->cell(row, column, false);
    if (!cellNode) {
        return {};
    }
    const std::string_view type = cellNode.attribute("t").value();
    if (type == "inlineStr") {
        return xlsxItemText(xlsxChildNamed(cellNode, "is"));
    }
    const std::string_view value = xlsxChildNamed(cellNode, "v").text().get();
    // Type "s" holds an index into the shared strings list.
    if (type == "s") {
        const auto index = parseNumber(value);
        const auto& items = impl_->sharedStrings;
        if (!index || !items || *index < 0 || static_cast<std::size_t>(*index) >= items->size()) {
            return {};
        }
        return (*items)[static_cast<std::size_t>(*index)];
    }
    // Other types, such as numbers and booleans, come back as the raw <v> text.
    return type == "str" ? decodeXlsxText(value) : std::string(value);
}

std::vector<std::string> XlsxSheet::mergedRanges() const {
    std::vector<std::string> ranges;
    // A missing <mergeCells> gives a null node, whose children are an empty range, so the result
    // is empty.
    for (const pugi::xml_node mergeCell : impl_->mergeCells(false).children()) {
        if (xlsxLocalName(mergeCell.name()) == "mergeCell") {
            ranges.emplace_back(mergeCell.attribute("ref").value());
        }
    }
    return ranges;
}

bool XlsxSheet::modified() const {
    return impl_->modified;
}

std::string XlsxSheet::toXml() const {
    XlsxStringWriter writer;
    // Written without indentation, so no whitespace is added to the text nodes.
    impl_->document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.text;
}

}  // namespace sundrel::platform
