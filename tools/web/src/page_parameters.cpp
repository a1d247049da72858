/*
 * Reads and checks the pages' query parameters, each function throwing a ParameterError with a
 * Chinese message when a value is missing, malformed or out of range.
 */
#include "web/page_parameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sundrel::web {
namespace {

// 1e7 metres is 10,000 km either way.
constexpr double kFarthestM = 1e7;  // ±10 000 km, as the library holds positions
// 2^53 - 1, the largest integer up to which every integer is exactly representable as a double.
constexpr std::int64_t kLargestId = (std::int64_t{1} << 53) - 1;

const std::string& required(const Query& query, const std::string& name) {
    const auto found = query.find(name);
    // An empty value counts as missing.
    if (found == query.end() || found->second.empty()) {
        throw ParameterError("缺少参数 " + name);
    }
    return found->second;
}

}  // namespace

std::string lineParameter(const Query& query, const std::string& name,
                          const std::vector<std::string>& lines) {
    const std::string& line = required(query, name);
    // The line must be one the library holds, so names outside it never reach a query.
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
        throw ParameterError("运行库中没有这条线路");
    }
    return line;
}

double metresParameter(const Query& query, const std::string& name) {
    const std::string& text = required(query, name);
    // Decimal digits, at most one point and a leading sign only: no hex,
    // exponent, inf or nan.
    const auto sign = text.find_last_of("+-");
    const bool plain =
        text.size() <= 24 && text.find_first_not_of("+-.0123456789") == std::string::npos &&
        (sign == std::string::npos || sign == 0) && std::count(text.begin(), text.end(), '.') <= 1;
    double value = 0;
    // std::from_chars takes no leading '+', so it is skipped, e.g. "+12.5" parses from the '1' to
    // 12.5.
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    const auto [end, problem] = std::from_chars(begin, text.data() + text.size(), value);
    // The end check requires every character to be consumed, and the range check caps magnitude at
    // kFarthestM.
    if (!plain || problem != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value) || std::abs(value) > kFarthestM) {
        throw ParameterError("参数 " + name + " 应为 ±10000 公里以内的米数");
    }
    return value;
}

std::size_t bandParameter(const Query& query, const std::string& name, std::size_t fallback) {
    const auto found = query.find(name);
    // Only an absent parameter takes the fallback; present but empty is an error.
    if (found == query.end()) {
        return fallback;
    }
    const std::string& text = found->second;
    if (text.size() != 1 || text[0] < '0' || text[0] > '3') {
        throw ParameterError("参数 " + name + " 应为 0 到 3 的波段号");
    }
    return static_cast<std::size_t>(text[0] - '0');
}

std::int64_t idParameter(const std::string& text) {
    std::int64_t value = 0;
    // Sixteen digits cannot overflow int64 and just cover kLargestId, which has sixteen; leading
    // zeros are allowed, e.g. "007" gives 7, while "0" is rejected.
    const bool digits = !text.empty() && text.size() <= 16 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!digits || problem != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > kLargestId) {
        throw ParameterError("运行编号应为正整数");
    }
    return value;
}

// Any name outside allowed throws, so an empty list forbids every parameter.
void onlyParameters(const Query& query, const std::vector<std::string>& allowed) {
    for (const auto& [name, value] : query) {
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            throw ParameterError("不认识的参数");
        }
    }
}

}  // namespace sundrel::web
