/*
 * Tests XlsxBook and XlsxStyles. XlsxBook loads an xlsx file (a zip of XML parts), exposes its
 * worksheets as XlsxSheet objects for reading and editing text and merges, and saves the result to
 * a new file; XlsxStyles reads solid fills and appends solid-fill cell formats in the styles part.
 * Helpers read and write zips through libzip and query worksheet XML through pugixml, so tests can
 * compare saved parts with the originals entry by entry. The order of use throughout is load, then
 * edit sheets or fills, then save. A failed load leaves the book empty with a load error, and save
 * refuses when nothing is loaded or when the target is the loaded file.
 */
#include "platform/xlsx_book.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <zip.h>
#include "test_support/scratch_folder.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/xlsx_address.h"
#include "platform/xlsx_styles.h"

namespace sundrel::platform {
namespace {

namespace fs = std::filesystem;

using Entries = std::vector<std::pair<std::string, std::string>>;  // name, content

// Path of the shipped report template, taken from the SUNDREL_REPORT_TEMPLATE macro. Tests load it
// and save elsewhere, and one test checks that its bytes and write time stay the same.
const std::string kTemplate = SUNDREL_REPORT_TEMPLATE;
// Name of the first worksheet part, the one sheet(0) edits in both the template and
// sharedStringWorkbook. Tests treat it as the part that save may rewrite when only text and merges
// change.
const std::string kSheetPart = "xl/worksheets/sheet1.xml";

// An unopenable path yields an empty string, because the stream gives no characters.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry of a zip archive, uncompressed, in archive order.
Entries readZip(const std::string& path) {
    Entries entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return entries;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_index(archive, index, 0, &stat);
        // stat.size is the uncompressed size, so content is sized for the unpacked part, and a
        // read that returns fewer bytes fails the EXPECT below.
        std::string content(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        const zip_int64_t n = zip_fread(file, content.data(), stat.size);
        EXPECT_EQ(static_cast<zip_uint64_t>(n), stat.size);
        zip_fclose(file);
        entries.emplace_back(stat.name, std::move(content));
    }
    // The archive was only read, so it is discarded rather than closed.
    zip_discard(archive);
    return entries;
}

std::string zipEntry(const std::string& path, const std::string& name) {
    // Reads the whole archive to find one part. A missing name fails the test and returns empty,
    // so a CellLookup built from the result also reports a parse failure.
    for (const auto& [entryName, content] : readZip(path)) {
        if (entryName == name) {
            return content;
        }
    }
    ADD_FAILURE() << name << " not in " << path;
    return {};
}

void writeZip(const std::string& path, const Entries& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : entries) {
        // With free flag 0 the source borrows content's buffer, and libzip reads it only in
        // zip_close. The entries must therefore live until then, which the caller's reference
        // ensures.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        // An ASSERT in a void helper returns only from the helper, so the calling test continues
        // and fails later when it loads the incomplete file.
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// The <c> element of `address` in a worksheet's XML, and its row.
struct CellLookup {
    pugi::xml_document document;
    // Matches on the r attribute through XPath. An absent cell gives a null node whose attribute
    // values read as empty strings, so tests can compare before and after without a null check.
    pugi::xml_node cell(const std::string& address) {
        return document.select_node(("//c[@r='" + address + "']").c_str()).node();
    }
    // number is one-based, as the r attribute is in the XML.
    pugi::xml_node row(int number) {
        return document.select_node(("//row[@r='" + std::to_string(number) + "']").c_str()).node();
    }
    // Parses on construction. A parse failure fails the test but leaves an empty document, whose
    // queries give null nodes.
    explicit CellLookup(const std::string& xml) {
        EXPECT_TRUE(document.load_buffer(xml.data(), xml.size()));
    }
};

// A small workbook as a spreadsheet program writes it: shared strings with
// rich text, a pretty-printed sheet with column and row formats, no merged
// cells, and a second sheet.
Entries sharedStringWorkbook() {
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Sheet one uses shared strings 0 and 1, the second being a rich text of two runs. Row 3 has
    // its own style 2, columns B and C use style 1, and phoneticPr follows sheetData. The
    // workbook's relationships list rId2 before rId1, so a loader that matched sheets by position
    // rather than by id would swap the two sheets.
    return {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
         "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
         "</Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel + "/officeDocument\" Target=\"/xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<workbook xmlns=\"" +
             main + "\" xmlns:rel=\"" + rel +
             "\"><sheets><sheet name=\"数据\" sheetId=\"1\" rel:id=\"rId1\"/>"
             "<sheet name=\"说明\" sheetId=\"2\" rel:id=\"rId2\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId2\" Type=\"" +
             rel +
             "/worksheet\" Target=\"worksheets/sheet2.xml\"/><Relationship Id=\"rId1\" Type=\"" +
             rel +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId3\" Type=\"" +
             rel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId4\" Type=\"" +
             rel + "/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<sst xmlns=\"" +
             main +
             "\" count=\"2\" uniqueCount=\"2\"><si><t>里程</t></si>"
             "<si><r><t>峰峰值</t></r><r><rPr><b/></rPr><t>/mm</t></r></si></sst>"},
        {"xl/styles.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<styleSheet xmlns=\"" +
             main +
             "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"宋体\"/></font></fonts>"
             "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
             "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
             "<borders count=\"1\"><border/></borders>"
             "<cellXfs count=\"3\"><xf fontId=\"0\"/><xf fontId=\"0\"/><xf fontId=\"0\"/></cellXfs>"
             "</styleSheet>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<worksheet xmlns=\"" +
             main +
             "\">\n"
             "  <dimension ref=\"A1:C3\"/>\n"
             "  <cols><col min=\"2\" max=\"3\" width=\"12\" style=\"1\" "
             "customWidth=\"1\"/></cols>\n"
             "  <sheetData>\n"
             "    <row r=\"1\" spans=\"1:3\">\n"
             "      <c r=\"A1\" s=\"2\" t=\"s\"><v>0</v></c>\n"
             "      <c r=\"C1\" t=\"s\"><v>1</v></c>\n"
             "    </row>\n"
             "    <row r=\"3\" spans=\"1:1\" s=\"2\" customFormat=\"1\">\n"
             "      <c r=\"A3\"><v>42</v></c>\n"
             "    </row>\n"
             "  </sheetData>\n"
             "  <phoneticPr fontId=\"1\" type=\"noConversion\"/>\n"
             "  <pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
             "header=\"0.3\" "
             "footer=\"0.3\"/>\n"
             "</worksheet>\n"},
        {"xl/worksheets/sheet2.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<worksheet xmlns=\"" +
             main +
             "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>说明</t></is></c>"
             "</row></sheetData></worksheet>"},
    };
}

// Each test gets its own scratch folder. folder_ reads scratch_ in its initialiser, which works
// because members are built in declaration order.
class XlsxBookTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    std::vector<std::string> folderContents() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        // Sorted so that a comparison with an expected list does not depend on directory order.
        std::sort(names.begin(), names.end());
        return names;
    }

    sundrel::testing::ScratchFolder scratch_;
    fs::path folder_ = scratch_.path();
};

TEST_F(XlsxBookTest, LoadsTheShippedTemplate) {
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    EXPECT_TRUE(book.loaded());
    // The report, then the acceptance, the roughness spectrum and the comparison.
    EXPECT_EQ(book.sheetCount(), 4u);
    // Sheets are indexed from 0, so sheet(4), past the last of four, gives nullptr.
    ASSERT_NE(book.sheet(1), nullptr);
    EXPECT_EQ(book.sheet(1)->text(0, 0), "钢轨打磨验收评估（移动窗口峰峰值）");
    ASSERT_NE(book.sheet(3), nullptr);
    EXPECT_EQ(book.sheet(3)->text(0, 0), "钢轨打磨前后对比");
    EXPECT_EQ(book.sheet(4), nullptr);
    XlsxSheet* sheet = book.sheet(0);
    ASSERT_NE(sheet, nullptr);
    // A fresh load is unmodified; writeText sets the flag, as later tests show.
    EXPECT_FALSE(sheet->modified());

    // Captions beside the cells the report fills, and the table header.
    EXPECT_EQ(sheet->text(0, 0), "钢轨波磨检测报表");
    EXPECT_EQ(sheet->text(1, 0), "线路名称");
    EXPECT_EQ(sheet->text(1, 3), "运行方向");
    EXPECT_EQ(sheet->text(1, 5), "公里标");
    EXPECT_EQ(sheet->text(1, 8), "作业单位");
    EXPECT_EQ(sheet->text(1, 11), "作业人员");
    EXPECT_EQ(sheet->text(1, 14), "采集时间");
    EXPECT_EQ(sheet->text(2, 0), "里程");
    EXPECT_EQ(sheet->text(2, 1), "股别");
    EXPECT_EQ(sheet->text(2, 14), "轨道高低");
    // The five bands of three columns start at column C: band b spans columns 2+3b to 4+3b, so
    // band 4 covers 14 to 16, O to Q, matching the O3:Q3 merge below.
    for (int band = 0; band < 5; ++band) {
        EXPECT_EQ(sheet->text(3, 2 + 3 * band), "超限比");
        EXPECT_EQ(sheet->text(3, 3 + 3 * band), "峰峰值/mm");
        EXPECT_EQ(sheet->text(3, 4 + 3 * band), "波磨集中区段");
    }
    // The cells the report writes are empty in the template.
    for (const auto& [row, column] : {std::pair{1, 1},
                                      {1, 4},
                                      {1, 6},
                                      {1, 9},
                                      {1, 12},
                                      {1, 15},
                                      {2, 2},
                                      {2, 5},
                                      {2, 8},
                                      {2, 11},
                                      {4, 0}}) {
        // cellAddress turns a zero-based row and column into A1 form, e.g. (4, 0) into A5, so a
        // failure names the cell.
        EXPECT_EQ(sheet->text(row, column), "") << cellAddress(row, column);
    }
    const auto merged = sheet->mergedRanges();
    for (const char* range :
         {"A1:Q1", "A3:A4", "B3:B4", "C3:E3", "F3:H3", "I3:K3", "L3:N3", "O3:Q3"}) {
        // Checks membership only, so the template may hold other merges as well.
        EXPECT_NE(std::find(merged.begin(), merged.end(), range), merged.end()) << range;
    }
}

TEST_F(XlsxBookTest, WrittenCellsAndMergesSurviveSaveAndReload) {
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    XlsxSheet* sheet = book.sheet(0);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->writeText(1, 1, "京沪高速线"));
    ASSERT_TRUE(sheet->writeText(1, 4, "前进"));
    ASSERT_TRUE(sheet->writeText(1, 6, "12km+300m--->15km+800m"));
    ASSERT_TRUE(sheet->writeText(2, 2, "30-100mm【阈值:0.050mm】"));
    ASSERT_TRUE(sheet->writeText(1, 0, "线路"));  // overwrites a template caption
    ASSERT_TRUE(sheet->writeText(4, 0, "12+300-->12+400"));
    // Merging A5:A6 after writing A5 keeps the text, as the reload shows.
    ASSERT_TRUE(sheet->merge(4, 5, 0, 0));
    ASSERT_TRUE(sheet->writeText(4, 1, "左轨"));
    ASSERT_TRUE(sheet->writeText(5, 1, "右轨"));
    ASSERT_TRUE(sheet->writeText(4, 2, "12.35%"));
    // Spaces at both ends, XML special characters and quotes must come back unchanged after the
    // save and reload below.
    ASSERT_TRUE(sheet->writeText(5, 16, " <&> \"引号\" "));
    EXPECT_EQ(sheet->text(1, 1), "京沪高速线");
    EXPECT_EQ(sheet->text(1, 0), "线路");
    EXPECT_TRUE(sheet->modified());

    const std::string report = path("20240102030405.xlsx");
    ASSERT_TRUE(book.save(report));
    // Only the report is in the folder, so save left no temporary file beside it.
    EXPECT_EQ(folderContents(), std::vector<std::string>{"20240102030405.xlsx"});

    XlsxBook reloaded;
    ASSERT_TRUE(reloaded.load(report));
    const XlsxSheet* again = reloaded.sheet(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(1, 1), "京沪高速线");
    EXPECT_EQ(again->text(1, 4), "前进");
    EXPECT_EQ(again->text(1, 6), "12km+300m--->15km+800m");
    EXPECT_EQ(again->text(2, 2), "30-100mm【阈值:0.050mm】");
    EXPECT_EQ(again->text(1, 0), "线路");
    EXPECT_EQ(again->text(4, 0), "12+300-->12+400");
    EXPECT_EQ(again->text(4, 1), "左轨");
    EXPECT_EQ(again->text(5, 1), "右轨");
    EXPECT_EQ(again->text(4, 2), "12.35%");
    EXPECT_EQ(again->text(5, 16), " <&> \"引号\" ");
    EXPECT_EQ(again->text(3, 2), "超限比");  // untouched template text
    const auto merged = again->mergedRanges();
    // merge(4, 5, 0, 0) takes zero-based rows 4 to 5 and column 0, which is A5:A6.
    EXPECT_EQ(std::count(merged.begin(), merged.end(), "A5:A6"), 1);
    // The same count as the edited sheet shows that the save lost or doubled no template merge.
    EXPECT_EQ(merged.size(), sheet->mergedRanges().size());
}

TEST_F(XlsxBookTest, WrittenCellsKeepTheTemplateFormat) {
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    CellLookup before(zipEntry(kTemplate, kSheetPart));
    XlsxSheet* sheet = book.sheet(0);
    ASSERT_TRUE(sheet->writeText(1, 1, "线路"));  // a styled empty cell
    ASSERT_TRUE(sheet->writeText(1, 0, "名称"));  // a styled caption
    ASSERT_TRUE(sheet->writeText(6, 3, "0.00"));  // no cell there: the column's format
    const std::string report = path("r.xlsx");
    ASSERT_TRUE(book.save(report));
    CellLookup after(zipEntry(report, kSheetPart));

    for (const char* address : {"B2", "A2"}) {
        // Style indices come from the template's own XML, so the test holds whatever numbers the
        // template uses.
        const std::string style = before.cell(address).attribute("s").value();
        EXPECT_FALSE(style.empty()) << address;
        EXPECT_EQ(after.cell(address).attribute("s").value(), style) << address;
        // Written text is stored as an inline string, not added to a shared string table.
        EXPECT_STREQ(after.cell(address).attribute("t").value(), "inlineStr") << address;
    }
    // Column D is the fourth column, so its col element has min 4; that style must reach D7, which
    // had no cell in the template.
    const std::string columnStyle =
        before.document.select_node("//col[@min='4']").node().attribute("style").value();
    EXPECT_FALSE(columnStyle.empty());
    EXPECT_EQ(after.cell("D7").attribute("s").value(), columnStyle);
}

// The <xf> elements of <cellXfs> in a styles part, each as written.
std::vector<std::string> cellFormats(const std::string& stylesXml) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_buffer(stylesXml.data(), stylesXml.size()));
    std::vector<std::string> formats;
    for (const pugi::xpath_node xf : document.select_nodes("/styleSheet/cellXfs/xf")) {
        std::ostringstream text;
        // format_raw prints without indentation or newlines, so two formats compare equal only
        // when they are written the same way.
        xf.node().print(text, "", pugi::format_raw);
        formats.push_back(text.str());
    }
    return formats;
}

TEST_F(XlsxBookTest, CellFillsSurviveSaveAndReloadOverTheCellsOwnLook) {
    // cellFill returns the colour as this 24-bit number; the styles part stores it with an FF
    // prefix, as the XlsxStyles test shows.
    const std::uint32_t red = 0xFFC7CE;
    const std::uint32_t amber = 0xFFEB9C;
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    XlsxSheet* sheet = book.sheet(0);
    ASSERT_NE(book.styles(), nullptr);
    // Number of cellXfs entries in the template, the base for counting new formats.
    const std::size_t templateFormats = book.styles()->formatCount();
    const unsigned captionStyle = sheet->style(1, 0);  // bold, grey fill, border
    const unsigned columnStyle = sheet->style(6, 2);   // no cell there: the column's
    ASSERT_NE(captionStyle, columnStyle);
    ASSERT_TRUE(sheet->writeText(6, 2, "7.00%"));
    ASSERT_TRUE(book.setCellFill(*sheet, 6, 2, red));
    ASSERT_TRUE(book.setCellFill(*sheet, 6, 3, red));  // blank cell, same format: shared
    ASSERT_TRUE(sheet->writeText(6, 3, "0.120"));      // text after the fill keeps it
    ASSERT_TRUE(book.setCellFill(*sheet, 1, 0, red));  // another base format
    ASSERT_TRUE(book.setCellFill(*sheet, 7, 2, amber));
    // kXlsxRowCount is one past the last row, so the fill is refused and adds no format.
    EXPECT_FALSE(book.setCellFill(*sheet, kXlsxRowCount, 0, red));
    // Three new formats: the column format with red (shared by C7 and D7), the caption format with
    // red, and the column format with amber for C8.
    EXPECT_EQ(book.styles()->formatCount(), templateFormats + 3);
    // The same base and colour give the same index, so C7 and D7 end up equal.
    EXPECT_EQ(sheet->style(6, 2), sheet->style(6, 3));
    const std::string report = path("filled.xlsx");
    ASSERT_TRUE(book.save(report));

    XlsxBook reloaded;
    ASSERT_TRUE(reloaded.load(report));
    const XlsxSheet* again = reloaded.sheet(0);
    EXPECT_EQ(reloaded.cellFill(*again, 6, 2), red);
    EXPECT_EQ(reloaded.cellFill(*again, 6, 3), red);
    EXPECT_EQ(reloaded.cellFill(*again, 1, 0), red);
    EXPECT_EQ(reloaded.cellFill(*again, 7, 2), amber);
    // E7 was never filled, so it has no solid fill.
    EXPECT_EQ(reloaded.cellFill(*again, 6, 4), std::nullopt);
    EXPECT_EQ(reloaded.cellFill(*again, 2, 0), 0xDDEBF7u);  // the template's header fills
    EXPECT_EQ(reloaded.cellFill(*again, 1, 3), 0xF2F2F2u);
    EXPECT_EQ(again->text(6, 2), "7.00%");
    EXPECT_EQ(again->text(6, 3), "0.120");
    // Filling A2 changed only its format, so the template caption stays.
    EXPECT_EQ(again->text(1, 0), "线路名称");

    // The template's formats are kept as they were, and the new ones are
    // copies of their base with only the fill changed.
    const auto before = cellFormats(zipEntry(kTemplate, "xl/styles.xml"));
    const auto after = cellFormats(zipEntry(report, "xl/styles.xml"));
    ASSERT_EQ(after.size(), before.size() + 3);
    // The template's formats come first and unchanged, so new formats are only appended and
    // existing style indices stay valid.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    pugi::xml_document base;
    pugi::xml_document filled;
    // captionStyle indexes cellXfs, so before[captionStyle] is A2's original format, and the
    // reloaded A2's index picks out its filled copy.
    ASSERT_TRUE(base.load_string(before[captionStyle].c_str()));
    ASSERT_TRUE(filled.load_string(after[again->style(1, 0)].c_str()));
    // Font, border and number format must match the base; fillId, which is left out of this list,
    // is what changes.
    for (const char* attribute : {"fontId", "borderId", "numFmtId"}) {
        EXPECT_STREQ(filled.first_child().attribute(attribute).value(),
                     base.first_child().attribute(attribute).value())
            << attribute;
    }
    EXPECT_STREQ(filled.first_child().attribute("applyFill").value(), "1");
    // Child elements such as alignment are carried into the copy as well.
    EXPECT_EQ(filled.first_child().child("alignment").attribute("horizontal").value(),
              std::string("center"));
}

TEST_F(XlsxBookTest, AWorkbookWithoutStylesTakesNoFillButKeepsItsTexts) {
    Entries entries = sharedStringWorkbook();
    // Drops the styles part, which leaves a workbook with no cell formats.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const auto& entry) { return entry.first == "xl/styles.xml"; }),
                  entries.end());
    writeZip(path("plain.xlsx"), entries);
    XlsxBook book;
    ASSERT_TRUE(book.load(path("plain.xlsx")));
    // Without a styles part, styles() is nullptr and setCellFill fails, but writing text and
    // saving still work.
    EXPECT_EQ(book.styles(), nullptr);
    XlsxSheet* sheet = book.sheet(0);
    EXPECT_FALSE(book.setCellFill(*sheet, 4, 2, 0xFFC7CE));
    EXPECT_TRUE(sheet->writeText(4, 2, "7.00%"));
    ASSERT_TRUE(book.save(path("out.xlsx")));
    XlsxBook reloaded;
    ASSERT_TRUE(reloaded.load(path("out.xlsx")));
    EXPECT_EQ(reloaded.sheet(0)->text(4, 2), "7.00%");
    EXPECT_EQ(reloaded.cellFill(*reloaded.sheet(0), 4, 2), std::nullopt);
}

TEST(XlsxStyles, AddsEachFillOnceAndReadsOnlyPlainColours) {
    // The part uses the x: prefix for the main namespace. Fill 2 is solid but set by a theme
    // colour rather than rgb, and format 1 points at it.
    const std::string xml =
        "<x:styleSheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<x:fills count=\"3\"><x:fill><x:patternFill patternType=\"none\"/></x:fill>"
        "<x:fill><x:patternFill patternType=\"gray125\"/></x:fill>"
        "<x:fill><x:patternFill patternType=\"solid\"><x:fgColor theme=\"4\"/></x:patternFill>"
        "</x:fill></x:fills>"
        "<x:cellXfs count=\"2\"><x:xf fontId=\"0\" fillId=\"0\"/><x:xf fontId=\"1\" "
        "fillId=\"2\"/></x:cellXfs></x:styleSheet>";
    auto styles = XlsxStyles::fromXml(xml);
    ASSERT_NE(styles, nullptr);
    EXPECT_EQ(styles->formatCount(), 2u);
    EXPECT_EQ(styles->solidFill(0), std::nullopt);  // no fill
    EXPECT_EQ(styles->solidFill(1), std::nullopt);  // a theme colour
    EXPECT_EQ(styles->solidFill(2), std::nullopt);  // no such format
    // Reading alone leaves the part unmodified.
    EXPECT_FALSE(styles->modified());

    // Format 2 does not exist yet, so it cannot serve as a base.
    EXPECT_EQ(styles->withSolidFill(2, 0xFFC7CE), std::nullopt);
    // New formats are appended after the existing two. Base 1 with 0xFFC7CE becomes 2 and a repeat
    // returns 2 again; base 0 with the same colour is a different pair and gets 3; base 1 with
    // another colour gets 4.
    EXPECT_EQ(styles->withSolidFill(1, 0xFFC7CE), 2u);
    EXPECT_EQ(styles->withSolidFill(1, 0xFFC7CE), 2u);  // the same pair again
    EXPECT_EQ(styles->withSolidFill(0, 0xFFC7CE), 3u);
    EXPECT_EQ(styles->withSolidFill(1, 0x123456), 4u);
    EXPECT_TRUE(styles->modified());
    // New formats read back their rgb fill, unlike the theme-coloured base 1.
    EXPECT_EQ(styles->solidFill(2), 0xFFC7CEu);
    EXPECT_EQ(styles->solidFill(4), 0x123456u);

    // Written back in the part's own prefix, with the counts kept right.
    auto again = XlsxStyles::fromXml(styles->toXml());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->formatCount(), 5u);
    EXPECT_EQ(again->solidFill(3), 0xFFC7CEu);
    const std::string text = styles->toXml();
    // The count attributes are rewritten to match the elements: 6 fills and 5 formats, not the 3
    // and 2 the part began with.
    EXPECT_NE(text.find("<x:fills count=\"6\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<x:cellXfs count=\"5\">"), std::string::npos) << text;
    // A colour is written as an rgb attribute with FF before its six hex digits.
    EXPECT_NE(text.find("<x:fgColor rgb=\"FFFFC7CE\"/>"), std::string::npos) << text;

    // A styles part without cellXfs, a different root element, and XML that does not parse all
    // give nullptr.
    EXPECT_EQ(XlsxStyles::fromXml("<styleSheet><fills/></styleSheet>"), nullptr);
    EXPECT_EQ(XlsxStyles::fromXml("<worksheet/>"), nullptr);
    EXPECT_EQ(XlsxStyles::fromXml("<styleSheet><fills/><cellXfs>"), nullptr);
}

TEST_F(XlsxBookTest, EveryOtherPartIsCopiedUnchanged) {
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    // A single text edit, which changes only the worksheet part.
    book.sheet(0)->writeText(7, 2, "7.00%");
    const std::string report = path("r.xlsx");
    ASSERT_TRUE(book.save(report));
    const Entries original = readZip(kTemplate);
    const Entries saved = readZip(report);
    ASSERT_EQ(saved.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(saved[i].first, original[i].first);  // same order, [Content_Types].xml first
        // Only the worksheet may differ; with no fill set, even the styles part is copied as it
        // was.
        if (original[i].first != kSheetPart) {
            EXPECT_EQ(saved[i].second, original[i].second) << original[i].first;
        }
    }
}

TEST_F(XlsxBookTest, TheTemplateIsNeverChanged) {
    const std::string bytes = readBytes(kTemplate);
    // The write time is checked too, so rewriting identical bytes would still fail the test.
    const auto time = fs::last_write_time(kTemplate);
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    book.sheet(0)->writeText(1, 1, "线路");
    book.sheet(0)->merge(4, 5, 0, 0);
    ASSERT_TRUE(book.save(path("r.xlsx")));
    EXPECT_FALSE(book.save(kTemplate));  // saving over the loaded file is refused
    EXPECT_EQ(readBytes(kTemplate), bytes);
    EXPECT_EQ(fs::last_write_time(kTemplate), time);
}

TEST_F(XlsxBookTest, AnUneditedBookSavesAnEqualCopy) {
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    const std::string copy = path("copy.xlsx");
    ASSERT_TRUE(book.save(copy));
    // Entries are compared by name and unpacked content, in order; the archive bytes themselves
    // are not compared.
    EXPECT_EQ(readZip(copy), readZip(kTemplate));
}

TEST_F(XlsxBookTest, RowsAndCellsStayInAscendingOrder) {
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    XlsxSheet* sheet = book.sheet(0);
    sheet->writeText(9, 5, "f10");
    // The writes go in out of row and column order, and the save must sort them.
    sheet->writeText(6, 7, "h7");
    sheet->writeText(9, 1, "b10");
    sheet->writeText(20, 0, "a21");
    sheet->writeText(6, 2, "c7");
    sheet->writeText(9, 16, "q10");
    sheet->writeText(1, 1, "b2");  // between the captions of row 2
    const std::string report = path("r.xlsx");
    ASSERT_TRUE(book.save(report));

    CellLookup saved(zipEntry(report, kSheetPart));
    int previousRow = 0;
    int rows = 0;
    // Walks the row elements in document order, which is the order save wrote them.
    for (const pugi::xml_node row :
         saved.document.select_node("//sheetData").node().children("row")) {
        const int number = row.attribute("r").as_int();
        // Row numbers strictly rise, so no row appears twice.
        EXPECT_GT(number, previousRow);
        previousRow = number;
        ++rows;
        int previousColumn = -1;
        for (const pugi::xml_node cell : row.children("c")) {
            const auto position = parseCellAddress(cell.attribute("r").value());
            ASSERT_TRUE(position);
            // parseCellAddress gives zero-based rows while a row element's r is one-based, hence
            // number - 1.
            EXPECT_EQ(position->row, number - 1);
            EXPECT_GT(position->column, previousColumn) << cell.attribute("r").value();
            previousColumn = position->column;
        }
    }
    // Four template rows plus the new rows 7, 10 and 21; row 2 already exists, so B2 adds no row.
    EXPECT_EQ(rows, 4 + 3);
    // The dimension grows to take in Q10 and A21: columns A to Q, rows 1 to 21.
    EXPECT_STREQ(saved.document.select_node("//dimension").node().attribute("ref").value(),
                 "A1:Q21");
    XlsxBook reloaded;
    ASSERT_TRUE(reloaded.load(report));
    EXPECT_EQ(reloaded.sheet(0)->text(9, 5), "f10");
    EXPECT_EQ(reloaded.sheet(0)->text(20, 0), "a21");
}

TEST_F(XlsxBookTest, MergesAreCountedNotDuplicatedAndNeverOverlap) {
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    XlsxSheet* sheet = book.sheet(0);
    // Counted first, so the new ranges can be found by index after the template's.
    const std::size_t templateMerges = sheet->mergedRanges().size();
    EXPECT_TRUE(sheet->merge(4, 5, 0, 0));
    EXPECT_TRUE(sheet->merge(4, 5, 0, 0));    // the same range again: no second entry
    EXPECT_TRUE(sheet->merge(2, 2, 2, 4));    // already merged in the template (C3:E3)
    EXPECT_FALSE(sheet->merge(5, 6, 0, 0));   // A6:A7 overlaps A5:A6
    EXPECT_FALSE(sheet->merge(2, 2, 3, 5));   // D3:F3 overlaps C3:E3 and F3:H3
    EXPECT_FALSE(sheet->merge(7, 7, 1, 1));   // a single cell
    EXPECT_FALSE(sheet->merge(7, 6, 0, 0));   // reversed
    EXPECT_FALSE(sheet->merge(-1, 0, 0, 0));  // outside the sheet
    EXPECT_TRUE(sheet->merge(6, 7, 0, 0));
    const auto merged = sheet->mergedRanges();
    EXPECT_EQ(merged.size(), templateMerges + 2);
    // New ranges follow the template's in the order they were merged; the repeated and refused
    // calls added none.
    EXPECT_EQ(merged[templateMerges], "A5:A6");
    EXPECT_EQ(merged[templateMerges + 1], "A7:A8");

    const std::string report = path("r.xlsx");
    ASSERT_TRUE(book.save(report));
    CellLookup saved(zipEntry(report, kSheetPart));
    const pugi::xml_node list = saved.document.select_node("//mergeCells").node();
    // The saved count attribute and the number of mergeCell children both match.
    EXPECT_EQ(list.attribute("count").as_ullong(), templateMerges + 2);
    EXPECT_EQ(static_cast<std::size_t>(std::distance(list.children("mergeCell").begin(),
                                                     list.children("mergeCell").end())),
              templateMerges + 2);
}

TEST_F(XlsxBookTest, AReportOfTwelveSectionsFillsRowsFiveToTwentyNine) {
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    XlsxSheet* sheet = book.sheet(0);
    const int tableRows = 27;  // 2 header rows, 12 section pairs, one empty row
    // (27 - 3) / 2 = 12, so j runs from 0 to 12. That gives thirteen merges of sheet rows 4+2j and
    // 5+2j in column A; the last, j = 12, is A29:A30, and its text is empty.
    for (int j = 0; j <= (tableRows - 3) / 2; ++j) {
        ASSERT_TRUE(sheet->merge(4 + 2 * j, 5 + 2 * j, 0, 0));
        ASSERT_TRUE(sheet->writeText(
            4 + 2 * j, 0, j < 12 ? std::to_string(j) + "+0-->" + std::to_string(j) + "+100" : ""));
    }
    // Table row t goes to sheet row t + 2, so t = 2 to 26 fills zero-based rows 4 to 28 in columns
    // 1 to 16. The last table row and columns 14 to 16 are written empty.
    for (int t = 2; t < tableRows; ++t) {
        for (int c = 1; c <= 16; ++c) {
            const bool empty = t == tableRows - 1 || c >= 14;
            ASSERT_TRUE(sheet->writeText(t + 2, c, empty ? "" : cellAddress(t + 2, c) + " 左"));
        }
    }
    const std::string report = path("report.xlsx");
    ASSERT_TRUE(book.save(report));

    XlsxBook reloaded;
    ASSERT_TRUE(reloaded.load(report));
    const XlsxSheet* again = reloaded.sheet(0);
    const auto merged = again->mergedRanges();
    // Thirteen merges come from the template and thirteen are new, so the first new one sits at
    // index 13.
    EXPECT_EQ(merged.size(), 13u + 13u);
    EXPECT_EQ(merged[13], "A5:A6");
    EXPECT_EQ(merged.back(), "A29:A30");
    EXPECT_EQ(again->text(4, 0), "0+0-->0+100");
    EXPECT_EQ(again->text(26, 0), "11+0-->11+100");
    EXPECT_EQ(again->text(28, 0), "");
    EXPECT_EQ(again->text(4, 1), "B5 左");
    // Column 13 on row 27 is N28, the last column written with text; column 14 is written empty.
    EXPECT_EQ(again->text(27, 13), "N28 左");
    EXPECT_EQ(again->text(27, 14), "");
    EXPECT_EQ(again->text(28, 1), "");
}

TEST_F(XlsxBookTest, AnEmptyTextLeavesABlankCellWithItsFormat) {
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    XlsxSheet* sheet = book.sheet(0);
    // Writing an empty text on a caption cell clears it.
    ASSERT_TRUE(sheet->writeText(1, 0, ""));
    EXPECT_EQ(sheet->text(1, 0), "");
    const std::string report = path("r.xlsx");
    ASSERT_TRUE(book.save(report));
    CellLookup before(zipEntry(kTemplate, kSheetPart));
    CellLookup after(zipEntry(report, kSheetPart));
    const pugi::xml_node cell = after.cell("A2");
    ASSERT_TRUE(cell);
    EXPECT_STREQ(cell.attribute("s").value(), before.cell("A2").attribute("s").value());
    // A blank cell keeps its style but has no type attribute and no child value.
    EXPECT_FALSE(cell.attribute("t"));
    EXPECT_FALSE(cell.first_child());
}

TEST_F(XlsxBookTest, ControlCharactersRoundTrip) {
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    // CR, LF, a BEL character, and a literal text in the _xHHHH_ form that spreadsheet files use
    // to escape characters. The reload must give back this text exactly, neither losing the
    // control characters nor unescaping the literal.
    const std::string text = std::string("a\r\nb") + '\x07' + "_x0041_";
    ASSERT_TRUE(book.sheet(0)->writeText(10, 10, text));
    const std::string report = path("r.xlsx");
    ASSERT_TRUE(book.save(report));
    XlsxBook reloaded;
    ASSERT_TRUE(reloaded.load(report));
    EXPECT_EQ(reloaded.sheet(0)->text(10, 10), text);
}

TEST_F(XlsxBookTest, EditsOutsideTheSheetAreRefused) {
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    XlsxSheet* sheet = book.sheet(0);
    EXPECT_FALSE(sheet->writeText(-1, 0, "x"));
    EXPECT_FALSE(sheet->writeText(0, kXlsxColumnCount, "x"));
    EXPECT_FALSE(sheet->writeText(kXlsxRowCount, 0, "x"));
    // Refused writes leave the sheet unmodified.
    EXPECT_FALSE(sheet->modified());
    // kXlsxRowCount - 1 and kXlsxColumnCount - 1 are the last valid indices.
    EXPECT_TRUE(sheet->writeText(kXlsxRowCount - 1, kXlsxColumnCount - 1, "corner"));
    EXPECT_EQ(sheet->text(kXlsxRowCount - 1, kXlsxColumnCount - 1), "corner");
}

TEST_F(XlsxBookTest, SharedStringCellsAreReadAndOverwrittenWithoutTouchingTheTable) {
    const std::string workbook = path("shared.xlsx");
    // Built in code so the test controls every part: the first sheet uses shared strings and the
    // second an inline string.
    const Entries entries = sharedStringWorkbook();
    writeZip(workbook, entries);

    XlsxBook book;
    ASSERT_TRUE(book.load(workbook));
    // Both sheets are found even though the relationships list them out of order.
    EXPECT_EQ(book.sheetCount(), 2u);
    XlsxSheet* sheet = book.sheet(0);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(book.sheet(1), nullptr);
    EXPECT_EQ(book.sheet(1)->text(0, 0), "说明");
    EXPECT_EQ(sheet->text(0, 0), "里程");
    // The rich-text shared string reads as its runs joined.
    EXPECT_EQ(sheet->text(0, 2), "峰峰值/mm");
    // A numeric cell reads as the text of its value.
    EXPECT_EQ(sheet->text(2, 0), "42");
    // Row 2 is absent, so its cells read as empty.
    EXPECT_EQ(sheet->text(1, 0), "");
    EXPECT_TRUE(sheet->mergedRanges().empty());

    ASSERT_TRUE(sheet->writeText(0, 0, "公里标"));  // was shared string 0, style 2
    ASSERT_TRUE(sheet->writeText(2, 4, "行格式"));  // row 3 has a format of its own
    ASSERT_TRUE(sheet->writeText(1, 1, "列格式"));  // no row 2: column B's format
    ASSERT_TRUE(sheet->writeText(1, 5, "无格式"));  // neither
    ASSERT_TRUE(sheet->merge(1, 2, 0, 0));
    const std::string report = path("r.xlsx");
    ASSERT_TRUE(book.save(report));

    const Entries saved = readZip(report);
    // The shared string table and every other part stay byte-equal, so an overwrite neither edits
    // nor prunes sharedStrings.xml.
    ASSERT_EQ(saved.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(saved[i].first, entries[i].first);
        if (entries[i].first != kSheetPart) {
            EXPECT_EQ(saved[i].second, entries[i].second) << entries[i].first;
        }
    }

    CellLookup sheetXml(zipEntry(report, kSheetPart));
    // A1 keeps its old style 2, E3 takes row 3's style 2, and B2 takes column B's style 1. F2 gets
    // no s, because column F has no col element and row 2 has no format.
    EXPECT_STREQ(sheetXml.cell("A1").attribute("s").value(), "2");
    EXPECT_STREQ(sheetXml.cell("A1").attribute("t").value(), "inlineStr");
    EXPECT_STREQ(sheetXml.cell("E3").attribute("s").value(), "2");
    EXPECT_STREQ(sheetXml.cell("B2").attribute("s").value(), "1");
    EXPECT_FALSE(sheetXml.cell("F2").attribute("s"));
    // Row 3's spans widen from 1:1 to 1:5 to take in E3.
    EXPECT_STREQ(sheetXml.row(3).attribute("spans").value(), "1:5");
    // The dimension grows from A1:C3 to A1:F3 to take in F2 and E3.
    EXPECT_STREQ(sheetXml.document.select_node("//dimension").node().attribute("ref").value(),
                 "A1:F3");
    // <mergeCells> goes where the schema wants it: right after <sheetData>.
    const pugi::xml_node mergeCells = sheetXml.document.select_node("//mergeCells").node();
    ASSERT_TRUE(mergeCells);
    EXPECT_STREQ(mergeCells.previous_sibling().name(), "sheetData");
    EXPECT_STREQ(mergeCells.attribute("count").value(), "1");
    EXPECT_STREQ(mergeCells.next_sibling().name(), "phoneticPr");

    XlsxBook reloaded;
    ASSERT_TRUE(reloaded.load(report));
    EXPECT_EQ(reloaded.sheet(0)->text(0, 0), "公里标");
    EXPECT_EQ(reloaded.sheet(0)->text(0, 2), "峰峰值/mm");
    EXPECT_EQ(reloaded.sheet(0)->text(2, 4), "行格式");
    // The one new merge is the sheet's only range.
    EXPECT_EQ(reloaded.sheet(0)->mergedRanges(), std::vector<std::string>{"A2:A3"});
}

TEST_F(XlsxBookTest, LoadFailsForMissingUnreadableAndForeignFiles) {
    XlsxBook book;
    // A missing file and a folder both give Unreadable.
    EXPECT_FALSE(book.load(path("missing.xlsx")));
    EXPECT_EQ(book.loadError(), XlsxLoadError::Unreadable);
    EXPECT_FALSE(book.load(folder_.string()));  // a folder
    EXPECT_EQ(book.loadError(), XlsxLoadError::Unreadable);

    const std::string text = path("not_a_zip.xlsx");
    // A text file that is not a zip.
    std::ofstream(text) << "线路名称,运行方向\n";
    EXPECT_FALSE(book.load(text));

    const std::string empty = path("empty.xlsx");
    std::ofstream{empty};
    EXPECT_FALSE(book.load(empty));

    const std::string foreign = path("foreign.xlsx");
    writeZip(foreign, {{"readme.txt", "no workbook here"}});
    EXPECT_FALSE(book.load(foreign));
    // A zip without workbook parts gives NotAWorkbook rather than Unreadable.
    EXPECT_EQ(book.loadError(), XlsxLoadError::NotAWorkbook);

    Entries broken = sharedStringWorkbook();
    for (auto& [name, content] : broken) {
        if (name == kSheetPart) {
            // Truncated XML, so the worksheet part cannot be parsed.
            content = "<worksheet><sheetData><row r=\"1\">";
        }
    }
    const std::string damaged = path("damaged.xlsx");
    writeZip(damaged, broken);
    EXPECT_FALSE(book.load(damaged));

    EXPECT_FALSE(book.loaded());
    EXPECT_EQ(book.sheet(0), nullptr);
    // After these failures nothing is loaded, so save is refused and creates no file.
    EXPECT_FALSE(book.save(path("out.xlsx")));  // nothing loaded, nothing saved
    EXPECT_FALSE(fs::exists(path("out.xlsx")));

    // A failed load after a good one leaves the book empty, not half old.
    ASSERT_TRUE(book.load(kTemplate));
    EXPECT_FALSE(book.load(text));
    EXPECT_FALSE(book.loaded());
    EXPECT_EQ(book.sheetCount(), 0u);
}

// A worksheet of `bytes` bytes that any spreadsheet program reads: blanks in
// its sheet data, which deflate to almost nothing.
std::string blankSheet(std::uint64_t bytes) {
    // bytes must be at least 46 (the head's 22 plus the tail's 24), or the unsigned subtraction
    // wraps; for example, 4096 gives 4050 spaces.
    const std::string head = "<worksheet><sheetData>";
    const std::string tail = "</sheetData></worksheet>";
    return head + std::string(bytes - head.size() - tail.size(), ' ') + tail;
}

// Replaces every entry with that name; if none matches, the entries come back unchanged.
Entries withPart(Entries entries, const std::string& name, std::string content) {
    for (auto& [entryName, entryContent] : entries) {
        if (entryName == name) {
            entryContent = std::move(content);
        }
    }
    return entries;
}

// Rewrites the unpacked size that the local header and the directory of a
// zip file state for the part `name`: a directory that lies.
void stateSize(const std::string& path, const std::string& name, std::uint32_t size) {
    std::string bytes = readBytes(path);
    // Reads the count bytes starting at offset at as a little-endian number, so the loop takes the
    // last, most significant byte first.
    const auto little = [&](std::size_t at, int count) {
        std::uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i) {
            value =
                value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        }
        return value;
    };
    // Signature, then the offsets of the size, the name's length and the name.
    for (const auto& [signature, sizeAt, lengthAt, nameAt] :
         {std::tuple{std::string("PK\x03\x04"), 22u, 26u, 30u},
          std::tuple{std::string("PK\x01\x02"), 24u, 28u, 46u}}) {
        // PK\x03\x04 opens a local file header, with the unpacked size at offset 22, the name
        // length at 26 and the name at 30. PK\x01\x02 opens a central directory entry, with the
        // same fields at 24, 28 and 46. Every occurrence of a signature is tried, and only those
        // whose name field equals name are rewritten.
        for (std::size_t at = bytes.find(signature); at != std::string::npos;
             at = bytes.find(signature, at + 1)) {
            if (bytes.compare(at + nameAt, little(at + lengthAt, 2), name) == 0) {
                for (unsigned i = 0; i < 4; ++i) {
                    // Writes size as four little-endian bytes; 4096 becomes 00 10 00 00.
                    bytes[at + sizeAt + i] = static_cast<char>(size >> (8 * i) & 0xFF);
                }
            }
        }
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A template that would unpack to more than a report needs is refused whole,
// before its parts are held: by the sizes its directory states, and by the
// bytes really unpacked when the directory understates them. Each is a
// small file.
TEST_F(XlsxBookTest, ATemplateBeyondTheUnpackedBoundsIsRefused) {
    // Parts are sized against the real bounds, so each case sits just past a bound whatever its
    // value.
    const std::uint64_t part = kXlsxMaxPartBytes;
    const auto zipped = [&](const std::string& name, const Entries& entries) {
        writeZip(path(name), entries);
        return path(name);
    };
    const std::vector<std::pair<std::string, std::function<std::string()>>> cases = {
        {"a sheet beyond the part bound",
         [&] {
             // One byte past the part bound.
             return zipped("sheet.xlsx",
                           withPart(sharedStringWorkbook(), kSheetPart, blankSheet(part + 1)));
         }},
        {"parts within the part bound, together beyond the book's",
         [&] {
             Entries entries = sharedStringWorkbook();
             // Five parts, each one byte under the part bound. None is too large alone, but
             // together they exceed the book bound, as this case expects.
             for (int i = 1; i <= 5; ++i) {
                 entries.emplace_back("xl/media/image" + std::to_string(i) + ".bin",
                                      std::string(part - 1, '\0'));
             }
             return zipped("parts.xlsx", entries);
         }},
        {"one sheet part read for five sheets",
         [&] {
             // The sheet sits at the part bound and four further sheets name the same rId1, so
             // loading counts it five times though the zip holds it once. The check on
             // repeated.xlsx's size below shows the file itself stays small.
             Entries entries = withPart(sharedStringWorkbook(), kSheetPart, blankSheet(part));
             for (auto& [name, content] : entries) {
                 if (name == "xl/workbook.xml") {
                     std::string same;
                     for (int i = 2; i <= 5; ++i) {
                         same += "<sheet name=\"s" + std::to_string(i) + "\" sheetId=\"" +
                                 std::to_string(i) + "\" rel:id=\"rId1\"/>";
                     }
                     content.replace(content.find("</sheets>"), 0, same);
                 }
             }
             return zipped("repeated.xlsx", entries);
         }},
        {"a directory that understates a sheet",
         [&] {
             const std::string file = zipped(
                 "lie.xlsx", withPart(sharedStringWorkbook(), kSheetPart, blankSheet(1 << 20)));
             // The directory now claims 4096 bytes for a sheet of 1 MiB, so only counting the
             // bytes actually unpacked can find the excess.
             stateSize(file, kSheetPart, 4096);
             return file;
         }},
        {"a file beyond the book bound",
         [&] {
             std::ofstream{path("sparse.xlsx")};
             // resize_file grows an empty file to one byte past kXlsxMaxBookBytes; its size alone
             // is refused, even though it is not a zip.
             fs::resize_file(path("sparse.xlsx"), kXlsxMaxBookBytes + 1);
             return path("sparse.xlsx");
         }},
    };
    // Each case builds its file only when run and loads it into a fresh XlsxBook, so no state
    // carries from one case to the next.
    for (const auto& [what, make] : cases) {
        const std::string file = make();
        XlsxBook book;
        EXPECT_FALSE(book.load(file)) << what;
        EXPECT_EQ(book.loadError(), XlsxLoadError::TooLarge) << what;
        // A refused load holds no sheets.
        EXPECT_EQ(book.sheetCount(), 0u) << what;
    }
    EXPECT_LT(fs::file_size(path("repeated.xlsx")), 200'000u);  // 64 MB unpacked

    // Up to the bounds, a book loads.
    XlsxBook book;
    // A sheet exactly at the part bound still loads, so the bound is inclusive.
    EXPECT_TRUE(book.load(
        zipped("largest.xlsx", withPart(sharedStringWorkbook(), kSheetPart, blankSheet(part)))));
    EXPECT_EQ(book.loadError(), XlsxLoadError::None);
    EXPECT_EQ(book.sheetCount(), 2u);
}

TEST_F(XlsxBookTest, SaveIntoAMissingFolderFailsAndLeavesNothing) {
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    book.sheet(0)->writeText(1, 1, "线路");
    // The missing Report folder is not created, and nothing is left in the scratch folder.
    EXPECT_FALSE(book.save(path("Report/20240102030405.xlsx")));
    EXPECT_FALSE(fs::exists(path("Report")));
    EXPECT_TRUE(folderContents().empty());
    EXPECT_FALSE(book.save(folder_.string()));  // a folder is not a file name
    EXPECT_TRUE(folderContents().empty());
}

TEST_F(XlsxBookTest, SavingAgainReplacesTheReport) {
    const std::string report = path("report.xlsx");
    // Whatever is already at the path is replaced, whatever it held.
    std::ofstream(report) << "an older report";
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    // The first save replaces the older file, and the second replaces the first report.
    book.sheet(0)->writeText(1, 1, "第一次");
    ASSERT_TRUE(book.save(report));
    book.sheet(0)->writeText(1, 1, "第二次");
    ASSERT_TRUE(book.save(report));
    // Two saves to one name leave one file and no temporary file beside it.
    EXPECT_EQ(folderContents(), std::vector<std::string>{"report.xlsx"});
    XlsxBook reloaded;
    ASSERT_TRUE(reloaded.load(report));
    EXPECT_EQ(reloaded.sheet(0)->text(1, 1), "第二次");
}

TEST_F(XlsxBookTest, SheetsStayValidWhenTheBookMoves) {
    XlsxBook book;
    ASSERT_TRUE(book.load(kTemplate));
    XlsxSheet* sheet = book.sheet(0);
    XlsxBook moved = std::move(book);
    // A pointer taken before the move still names the sheet afterwards, and writes through it
    // reach the moved book's save.
    EXPECT_EQ(moved.sheet(0), sheet);
    sheet->writeText(1, 1, "线路");
    const std::string report = path("r.xlsx");
    ASSERT_TRUE(moved.save(report));
    XlsxBook reloaded;
    ASSERT_TRUE(reloaded.load(report));
    EXPECT_EQ(reloaded.sheet(0)->text(1, 1), "线路");
}

}  // namespace
}  // namespace sundrel::platform
