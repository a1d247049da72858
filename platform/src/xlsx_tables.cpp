/*
 * Builds a complete xlsx workbook in memory from table sheets. tablesWorkbook gathers the distinct
 * failing colours, then adds each package part to a MemoryZip and stops at the first add that
 * fails: content types, relationships, workbook, styles and one worksheet per sheet. The styles
 * part fixes format 0 as plain and 1 as the bold grey header, then adds one format per distinct
 * failing colour from index 2; each sheet's failing cells use the format for that sheet's colour.
 * A worksheet freezes its leading header rows, sizes columns to their widest text, and stores text
 * that isPlainNumber accepts as numbers and everything else as inline strings.
 */
#include "platform/xlsx_tables.h"

#include <pugixml.hpp>

#include <algorithm>
#include <set>
#include <sstream>

#include "memory_zip.h"
#include "platform/xlsx_address.h"
#include "platform/xlsx_text.h"

namespace sundrel::platform {
namespace {

constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRelNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kSheetRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char* kStylesRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr const char* kDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// Matches the second cellXfs entry that stylesXml writes, the bold font on the grey fill.
constexpr unsigned kHeaderStyle = 1;
// Failing formats follow the header format in colour order, so the n-th distinct colour (from 0)
// uses format 2 + n.
constexpr unsigned kFirstFailingStyle = 2;

std::string xmlText(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return out.str();
}

// Writes the XML declaration, then the root element carrying the default namespace, and returns
// that root for the caller to fill.
pugi::xml_node declared(pugi::xml_document& document, const char* root, const char* ns) {
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    declaration.append_attribute("standalone") = "yes";
    pugi::xml_node node = document.append_child(root);
    node.append_attribute("xmlns") = ns;
    return node;
}

// "FF" for opaque alpha, then bits 23 down to 0 as six hex digits; e.g. 0xD9D9D9 gives "FFD9D9D9",
// and bits above 23 are ignored.
std::string hexColour(std::uint32_t rgb) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "FF";
    for (int shift = 20; shift >= 0; shift -= 4) {
        text += kDigits[(rgb >> shift) & 0xF];
    }
    return text;
}

void addSolidFill(pugi::xml_node fills, std::uint32_t rgb) {
    pugi::xml_node pattern = fills.append_child("fill").append_child("patternFill");
    pattern.append_attribute("patternType") = "solid";
    pattern.append_child("fgColor").append_attribute("rgb") = hexColour(rgb).c_str();
    pattern.append_child("bgColor").append_attribute("indexed") = 64;
}

// The apply flags are written only for non-zero font or fill, so the plain format carries neither.
void addFormat(pugi::xml_node formats, unsigned font, unsigned fill) {
    pugi::xml_node xf = formats.append_child("xf");
    xf.append_attribute("numFmtId") = 0;
    xf.append_attribute("fontId") = font;
    xf.append_attribute("fillId") = fill;
    xf.append_attribute("borderId") = 0;
    xf.append_attribute("xfId") = 0;
    if (font != 0) {
        xf.append_attribute("applyFont") = 1;
    }
    if (fill != 0) {
        xf.append_attribute("applyFill") = 1;
    }
}

// Fonts: plain, bold. Fills: none and gray125 (both required), the
// headers' grey, then one per failing colour. Formats: plain, header, then
// one per failing colour in `colours`' order.
std::string stylesXml(const std::vector<std::uint32_t>& colours) {
    pugi::xml_document document;
    pugi::xml_node root = declared(document, "styleSheet", kMainNs);
    pugi::xml_node fonts = root.append_child("fonts");
    for (const bool bold : {false, true}) {
        pugi::xml_node font = fonts.append_child("font");
        if (bold) {
            font.append_child("b");
        }
        font.append_child("sz").append_attribute("val") = 11;
        font.append_child("name").append_attribute("val") = "等线";
        font.append_child("charset").append_attribute("val") = 134;
    }
    pugi::xml_node fills = root.append_child("fills");
    // These two required fills take indices 0 and 1, which puts the header grey at 2 and the
    // failing colours from 3.
    fills.append_child("fill").append_child("patternFill").append_attribute("patternType") = "none";
    fills.append_child("fill").append_child("patternFill").append_attribute("patternType") =
        "gray125";
    addSolidFill(fills, 0xD9D9D9);
    for (const std::uint32_t rgb : colours) {
        addSolidFill(fills, rgb);
    }
    pugi::xml_node borders = root.append_child("borders");
    pugi::xml_node border = borders.append_child("border");
    for (const char* side : {"left", "right", "top", "bottom", "diagonal"}) {
        border.append_child(side);
    }
    pugi::xml_node styleFormats = root.append_child("cellStyleXfs");
    addFormat(styleFormats, 0, 0);
    pugi::xml_node formats = root.append_child("cellXfs");
    addFormat(formats, 0, 0);
    // The header format: bold font 1 on the grey fill 2.
    addFormat(formats, 1, 2);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Colour i uses fill 3 + i and becomes format 2 + i, which is the numbering tablesWorkbook
        // relies on through kFirstFailingStyle.
        addFormat(formats, 0, static_cast<unsigned>(3 + i));
    }
    pugi::xml_node normal = root.append_child("cellStyles").append_child("cellStyle");
    normal.append_attribute("name") = "Normal";
    normal.append_attribute("xfId") = 0;
    normal.append_attribute("builtinId") = 0;
    // Gives every top-level list a count equal to its number of children, placed as the first
    // attribute.
    for (pugi::xml_node list : root.children()) {
        list.prepend_attribute("count") =
            static_cast<unsigned>(std::distance(list.children().begin(), list.children().end()));
    }
    return xmlText(document);
}

// The width of a text in a spreadsheet's character units: a wide (CJK)
// character counts two.
std::size_t displayWidth(const std::string& text) {
    // Width comes from each UTF-8 lead byte: one-byte and two-byte characters count 1, three- and
    // four-byte ones count 2, so "ab中" is 4.
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        width += length >= 3 ? 2 : 1;
        i += length;
    }
    return width;
}

// Uses every row, including rows beyond the written row limit. Each width is the widest text plus
// 2, clamped to 6..60: "ab中" gives 6 and a 100-character text gives 60.
void addColumns(pugi::xml_node worksheet, const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], displayWidth(row[c]));
        }
    }
    if (widths.empty()) {
        return;
    }
    // No cols element is written when every row is empty.
    pugi::xml_node columns = worksheet.append_child("cols");
    for (std::size_t c = 0; c < widths.size(); ++c) {
        pugi::xml_node column = columns.append_child("col");
        column.append_attribute("min") = static_cast<unsigned>(c + 1);
        column.append_attribute("max") = static_cast<unsigned>(c + 1);
        column.append_attribute("width") =
            static_cast<double>(std::clamp<std::size_t>(widths[c] + 2, 6, 60));
        column.append_attribute("customWidth") = 1;
    }
}

void addCell(pugi::xml_node row, int r, int c, const std::string& text, unsigned style) {
    pugi::xml_node cell = row.append_child("c");
    cell.append_attribute("r") = cellAddress(r, c).c_str();
    if (style != 0) {
        cell.append_attribute("s") = style;
    }
    // Numbers go in a plain v element with no type. Any other text becomes an inline string whose
    // preserve attribute keeps leading and trailing spaces.
    if (isPlainNumber(text)) {
        cell.append_child("v").text() = text.c_str();
        return;
    }
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node t = cell.append_child("is").append_child("t");
    t.append_attribute("xml:space") = "preserve";
    t.text() = encodeXlsxText(text).c_str();
}

std::string sheetXml(const XlsxTableSheet& sheet, unsigned failingStyle) {
    pugi::xml_document document;
    pugi::xml_node root = declared(document, "worksheet", kMainNs);
    const std::set<std::size_t> headers(sheet.headerRows.begin(), sheet.headerRows.end());
    const std::set<std::pair<std::size_t, std::size_t>> failing(sheet.failing.begin(),
                                                                sheet.failing.end());
    // Panes are frozen only when row 0 is a header. The run of consecutive header rows from 0 is
    // frozen: headers {0, 1, 4} freeze 2 rows, while {1} freezes none.
    if (!headers.empty() && *headers.begin() == 0) {
        std::size_t frozen = 0;
        while (headers.count(frozen) != 0) {
            ++frozen;
        }
        pugi::xml_node pane = root.append_child("sheetViews").append_child("sheetView");
        pane.append_attribute("workbookViewId") = 0;
        pane = pane.append_child("pane");
        pane.append_attribute("ySplit") = static_cast<unsigned>(frozen);
        pane.append_attribute("topLeftCell") = cellAddress(static_cast<int>(frozen), 0).c_str();
        pane.append_attribute("activePane") = "bottomLeft";
        pane.append_attribute("state") = "frozen";
    }
    addColumns(root, sheet.rows);
    pugi::xml_node data = root.append_child("sheetData");
    // Rows past kXlsxRowCount and cells past kXlsxColumnCount are left out of the sheet data.
    const std::size_t rowCount = std::min<std::size_t>(sheet.rows.size(), kXlsxRowCount);
    for (std::size_t r = 0; r < rowCount; ++r) {
        pugi::xml_node row = data.append_child("row");
        row.append_attribute("r") = static_cast<unsigned>(r + 1);
        const auto& cells = sheet.rows[r];
        const std::size_t columns = std::min<std::size_t>(cells.size(), kXlsxColumnCount);
        for (std::size_t c = 0; c < columns; ++c) {
            // The header style wins, so a failing cell inside a header row is still shown as a
            // header.
            const unsigned style = headers.count(r) != 0        ? kHeaderStyle
                                   : failing.count({r, c}) != 0 ? failingStyle
                                                                : 0;
            // Empty unstyled cells are omitted, while an empty styled cell is still written so
            // that its fill shows.
            if (!cells[c].empty() || style != 0) {
                addCell(row, static_cast<int>(r), static_cast<int>(c), cells[c], style);
            }
        }
    }
    return xmlText(document);
}

// Tab names as a spreadsheet accepts them: at most 31 characters, none of
// []:*?/\, not empty, each once.
std::vector<std::string> tabNames(const std::vector<XlsxTableSheet>& sheets) {
    std::vector<std::string> names;
    for (const XlsxTableSheet& sheet : sheets) {
        std::string name;
        std::size_t characters = 0;
        // Steps by UTF-8 lead byte, so the limit counts characters rather than bytes and never
        // cuts inside a sequence.
        for (std::size_t i = 0; i < sheet.name.size() && characters < 28; ++characters) {
            const auto lead = static_cast<unsigned char>(sheet.name[i]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            const std::string character = sheet.name.substr(i, length);
            name += character.find_first_of("[]:*?/\\") == std::string::npos ? character : "_";
            i += length;
        }
        name = name.empty() ? "Sheet" : name;
        std::string unique = name;
        for (int n = 2; std::find(names.begin(), names.end(), unique) != names.end(); ++n) {
            unique = name + "(" + std::to_string(n) + ")";
        }
        names.push_back(unique);
    }
    return names;
}

// Sheet i gets sheetId i + 1 and relationship "rId" i + 1, the same ids workbookRelsXml assigns to
// worksheets/sheet i + 1.
std::string workbookXml(const std::vector<std::string>& names) {
    pugi::xml_document document;
    pugi::xml_node root = declared(document, "workbook", kMainNs);
    // Declares the r prefix that the r:id attributes below use.
    root.append_attribute("xmlns:r") = kRelNs;
    pugi::xml_node list = root.append_child("sheets");
    for (std::size_t i = 0; i < names.size(); ++i) {
        pugi::xml_node sheet = list.append_child("sheet");
        sheet.append_attribute("name") = encodeXlsxText(names[i]).c_str();
        sheet.append_attribute("sheetId") = static_cast<unsigned>(i + 1);
        sheet.append_attribute("r:id") = ("rId" + std::to_string(i + 1)).c_str();
    }
    return xmlText(document);
}

void addRelationship(pugi::xml_node root, const std::string& id, const char* type,
                     const std::string& target) {
    pugi::xml_node relationship = root.append_child("Relationship");
    relationship.append_attribute("Id") = id.c_str();
    relationship.append_attribute("Type") = type;
    relationship.append_attribute("Target") = target.c_str();
}

std::string workbookRelsXml(std::size_t sheetCount) {
    pugi::xml_document document;
    pugi::xml_node root = declared(document, "Relationships", kPackageRelNs);
    for (std::size_t i = 1; i <= sheetCount; ++i) {
        addRelationship(root, "rId" + std::to_string(i), kSheetRel,
                        "worksheets/sheet" + std::to_string(i) + ".xml");
    }
    // The styles relationship takes the id after the last sheet, so it never collides with a sheet
    // id.
    addRelationship(root, "rId" + std::to_string(sheetCount + 1), kStylesRel, "styles.xml");
    return xmlText(document);
}

std::string packageRelsXml() {
    pugi::xml_document document;
    pugi::xml_node root = declared(document, "Relationships", kPackageRelNs);
    addRelationship(root, "rId1", kDocumentRel, "xl/workbook.xml");
    return xmlText(document);
}

// Default entries cover every .rels and .xml part, and each workbook, worksheet and styles part
// gets its own override with its specific content type.
std::string contentTypesXml(std::size_t sheetCount) {
    pugi::xml_document document;
    pugi::xml_node root =
        declared(document, "Types", "http://schemas.openxmlformats.org/package/2006/content-types");
    const auto addDefault = [&](const char* extension, const char* type) {
        pugi::xml_node node = root.append_child("Default");
        node.append_attribute("Extension") = extension;
        node.append_attribute("ContentType") = type;
    };
    const auto addOverride = [&](const std::string& part, const char* type) {
        pugi::xml_node node = root.append_child("Override");
        node.append_attribute("PartName") = part.c_str();
        node.append_attribute("ContentType") = type;
    };
    addDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
    addDefault("xml", "application/xml");
    addOverride("/xl/workbook.xml",
                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    for (std::size_t i = 1; i <= sheetCount; ++i) {
        addOverride("/xl/worksheets/sheet" + std::to_string(i) + ".xml",
                    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    }
    addOverride("/xl/styles.xml",
                "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
    return xmlText(document);
}

}  // namespace

// Accepts an optional leading '-', 1 to 15 integer digits with no leading zero unless the integer
// part is a single digit, then optionally '.' and at least one digit. "0.5" and "-12" pass; "007",
// "1.", ".5", "+1", "1e3" and "-" stay text. Integer parts longer than 15 digits also stay text.
bool isPlainNumber(const std::string& text) {
    std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    const std::size_t intStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    const std::size_t intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0') || intDigits > 15) {
        return false;
    }
    if (i == text.size()) {
        return true;
    }
    if (text[i] != '.' || i + 1 == text.size()) {
        return false;
    }
    for (++i; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

std::optional<std::string> tablesWorkbook(const std::vector<XlsxTableSheet>& sheets) {
    // Distinct colours in first-seen order; a colour's position decides its fill and format index
    // in stylesXml.
    std::vector<std::uint32_t> colours;
    for (const XlsxTableSheet& sheet : sheets) {
        if (std::find(colours.begin(), colours.end(), sheet.failingRgb) == colours.end()) {
            colours.push_back(sheet.failingRgb);
        }
    }
    MemoryZip zip;
    // The && chain stops at the first add that fails, and then no worksheet is added.
    bool ok = zip.add("[Content_Types].xml", contentTypesXml(sheets.size())).has_value() &&
              zip.add("_rels/.rels", packageRelsXml()).has_value() &&
              zip.add("xl/workbook.xml", workbookXml(tabNames(sheets))).has_value() &&
              zip.add("xl/_rels/workbook.xml.rels", workbookRelsXml(sheets.size())).has_value() &&
              zip.add("xl/styles.xml", stylesXml(colours)).has_value();
    for (std::size_t i = 0; ok && i < sheets.size(); ++i) {
        const auto colour = std::find(colours.begin(), colours.end(), sheets[i].failingRgb);
        // E.g. with colours [red, blue], a sheet whose failing colour is blue gets style 2 + 1 =
        // 3.
        const auto style =
            kFirstFailingStyle + static_cast<unsigned>(std::distance(colours.begin(), colour));
        ok = zip.add("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml",
                     sheetXml(sheets[i], style))
                 .has_value();
    }
    // The archive is finished only when every part was added; otherwise the result is nullopt.
    return ok ? zip.finish() : std::nullopt;
}

}  // namespace sundrel::platform
