/*
 * Writes a line's chainage breaks as CSV text and reads such text back into a ChainageTable.
 * Writing emits a byte order mark, a heading row, then one "km,length" row per break with CRLF
 * line ends. Reading strips the mark, skips blank rows and a leading heading, reads each km
 * through parsePost and each length with strtod. It leaves the range, duplicate and 1000 m rules
 * to ChainageTable::make, whose message it passes on.
 */
#include "chainage/chainage_csv.h"

#include <cstdio>
#include <sstream>

#include "chainage/post_input.h"

namespace sundrel::chainage {
namespace {

const std::string kByteOrderMark = "\xEF\xBB\xBF";
const std::string kHeading = "公里,长度(米)";

}  // namespace

std::string chainageCsv(const ChainageTable& table) {
    std::string text = kByteOrderMark + kHeading + "\r\n";
    for (const ChainageBreak& b : table.breaks()) {
        char row[64];
        // %.3f keeps lengths to the millimetre. The 64-byte row is enough because make bounds km
        // to ±10 000 and length to 10 km.
        std::snprintf(row, sizeof row, "%d,%.3f\r\n", b.km, b.lengthM);
        text += row;
    }
    return text;
}

std::optional<ChainageTable> parseChainageCsv(const std::string& input, std::string& error) {
    std::string text = input;
    // The mark is dropped only at the very start; anywhere else it stays in the row and makes that
    // km unreadable.
    if (text.rfind(kByteOrderMark, 0) == 0) {
        text.erase(0, kByteOrderMark.size());
    }
    std::istringstream lines(text);
    std::string line;
    std::vector<ChainageBreak> breaks;
    for (int number = 1; std::getline(lines, line); ++number) {
        // chainageCsv ends rows with CRLF, so the CR is removed here; otherwise strtod would stop
        // short of the end and the row would fail.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Rows of only spaces, tabs and commas are skipped on any line. A heading is recognised
        // only on the first row, so a heading on a later row fails as malformed.
        if (line.find_first_not_of(" \t,") == std::string::npos ||
            (number == 1 && line.rfind("公里", 0) == 0)) {
            continue;
        }
        const auto comma = line.find(',');
        // The km as a post of that km ("K12" reads as K12+000).
        const auto km =
            comma == std::string::npos ? std::nullopt : parsePost(line.substr(0, comma) + "+0");
        char* end = nullptr;
        const std::string lengthText = comma == std::string::npos ? "" : line.substr(comma + 1);
        const double length = std::strtod(lengthText.c_str(), &end);
        // The whole length field must be a number, so "1005m" or an empty field fails with its row
        // number. Appending "+0" makes a km such as "K12+5" read as "K12+5+0", which parsePost
        // refuses.
        if (!km || lengthText.empty() || end != lengthText.c_str() + lengthText.size()) {
            error = "第" + std::to_string(number) + "行：应为“公里,长度(米)”";
            return std::nullopt;
        }
        breaks.push_back({km->km, length});
    }
    std::string problem;
    auto table = ChainageTable::make(std::move(breaks), problem);
    if (!table) {
        error = problem;
    }
    return table;
}

}  // namespace sundrel::chainage
