/*
 * Tests that tablesWorkbook turns XlsxTableSheet descriptions into workbook bytes that XlsxBook
 * can load back with their sheet count, cell texts and cell fills intact, and that isPlainNumber
 * decides which texts count as numbers. Each workbook test writes into a scratch folder through
 * savedAndLoaded and reads cells back by zero-based row and column.
 */
#include "platform/xlsx_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/xlsx_book.h"
#include "test_support/scratch_folder.h"

namespace sundrel::platform {
namespace {

// Writes the workbook and loads it back with the template reader, which
// checks the package and each worksheet as a spreadsheet program would.
XlsxBook savedAndLoaded(const std::vector<XlsxTableSheet>& sheets, const std::string& path) {
    const auto bytes = tablesWorkbook(sheets);
    EXPECT_TRUE(bytes.has_value());
    // value_or("") keeps a failed build from throwing here: an empty file is written instead, and
    // the load expectation below then fails.
    std::ofstream(path, std::ios::binary) << bytes.value_or("");
    XlsxBook book;
    EXPECT_TRUE(book.load(path));
    return book;
}

TEST(TablesWorkbook, SheetsKeepTheirTextsNumbersAndFailingFills) {
    const testing::ScratchFolder scratch;
    // The second row mixes XML-special characters with a km-post text, a decimal and a text that
    // isPlainNumber rejects; all three must read back exactly as given.
    XlsxTableSheet plan{"打磨计划",
                        {{"序号", "线路", "起点", "长度(m)"},
                         {"1", "京沪线<下行>&", "K13+300", "250.5"},
                         {"2", "沪昆线", "K0+000", "100"}},
                        {0},
                        {{1, 3}}};
    XlsxTableSheet totals{"线路合计", {{"线路", "作业数"}, {"京沪线", "1"}}, {0}, {}, 0x00FF00};
    XlsxBook book = savedAndLoaded({plan, totals}, (scratch.path() / "plan.xlsx").string());
    ASSERT_EQ(book.sheetCount(), 2U);
    const XlsxSheet* first = book.sheet(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(1, 1), "京沪线<下行>&");
    EXPECT_EQ(first->text(1, 2), "K13+300");
    EXPECT_EQ(first->text(1, 3), "250.5");
    EXPECT_EQ(first->text(2, 0), "2");
    // Cell (1, 3) is the pair listed in the fourth field, so it alone among the body cells carries
    // the 0xFFC7CE fill.
    EXPECT_EQ(book.cellFill(*first, 1, 3), 0xFFC7CEU);
    EXPECT_EQ(book.cellFill(*first, 0, 0), 0xD9D9D9U);  // the header
    // Cell (2, 3) is not listed, so it has no fill at all rather than a default colour.
    EXPECT_FALSE(book.cellFill(*first, 2, 3).has_value());
    EXPECT_EQ(book.sheet(1)->text(1, 0), "京沪线");
}

TEST(TablesWorkbook, AnEmptySheetAndAwkwardNamesStillMakeAWorkbook) {
    const testing::ScratchFolder scratch;
    // The first two sheets share a name full of characters a sheet name cannot hold, the first has
    // no rows and the third has an empty name; the workbook must still load with all three.
    XlsxBook book = savedAndLoaded(
        {{"a/b:c[1]?", {}, {}, {}}, {"a/b:c[1]?", {{"x"}}, {}, {}}, {"", {{"\x01控制"}}, {}, {}}},
        (scratch.path() / "odd.xlsx").string());
    ASSERT_EQ(book.sheetCount(), 3U);
    EXPECT_EQ(book.sheet(1)->text(0, 0), "x");
    EXPECT_EQ(book.sheet(2)->text(0, 0), "\x01控制");
}

TEST(TablesWorkbook, OnlyPlainDecimalsAreNumbers) {
    struct Case {
        const char* text;
        bool number;
    };
    // Accepted texts have an optional minus, no leading zero before other digits, and digits on
    // both sides of any point; exponents, a plus sign, separators and the 16-digit string are all
    // refused.
    for (const Case& c :
         {Case{"0", true}, Case{"-0.031", true}, Case{"12", true}, Case{"250.50", true},
          Case{"007", false}, Case{"1.", false}, Case{".5", false}, Case{"-", false},
          Case{"1e5", false}, Case{"+3", false}, Case{"K1+000", false}, Case{"", false},
          Case{"12;15", false}, Case{"1234567890123456", false}}) {
        EXPECT_EQ(isPlainNumber(c.text), c.number) << c.text;
    }
}

}  // namespace
}  // namespace sundrel::platform
