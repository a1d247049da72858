#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sundrel::platform {

// One worksheet of tables: rows of UTF-8 texts, the header rows bold on a
// grey fill and frozen at the top, the cells named in `failing` filled in
// `failingRgb`. A text that is a plain decimal number ("12", "-0.031") is
// stored as a number, so a spreadsheet sorts and sums it; every other text
// as it is.
struct XlsxTableSheet {
    std::string name;  // the tab's name; cut to 31 characters, []:*?/\ become _
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> headerRows;                       // indices of the rows set as headers
    std::vector<std::pair<std::size_t, std::size_t>> failing;  // (row, column)
    std::uint32_t failingRgb = 0xFFC7CE;
};

// A new workbook (.xlsx) of these sheets, in this order, as its bytes;
// none when it could not be packed. Columns are as wide as their widest
// text (a CJK character counts twice), within bounds.
std::optional<std::string> tablesWorkbook(const std::vector<XlsxTableSheet>& sheets);

// Whether `text` is stored as a number: an optional '-', digits, an
// optional '.' and digits; no leading zero before another digit (a code
// such as "007" stays a text).
bool isPlainNumber(const std::string& text);

}  // namespace sundrel::platform
