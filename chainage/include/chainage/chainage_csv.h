#pragma once

#include <optional>
#include <string>

#include "chainage/chainage_table.h"

namespace sundrel::chainage {

// A line's breaks as a spreadsheet keeps them: a heading row
// "公里,长度(米)", then one break per row ("12,1012.4" or "K12,1012.4"),
// UTF-8 with a byte-order mark so that a spreadsheet opens it in Chinese.
std::string chainageCsv(const ChainageTable& table);

// Reads what chainageCsv writes, with or without the byte-order mark, the
// heading, blank lines or CRLF; none, with the line and reason in `error`,
// for a row that is not a break.
std::optional<ChainageTable> parseChainageCsv(const std::string& text, std::string& error);

}  // namespace sundrel::chainage
