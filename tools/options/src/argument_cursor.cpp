/*
 * Reads a tool's arguments: a cursor hands them out front to back, and free functions turn option
 * text into checked numbers, lists, pairs, kinds and days. Every list or pair reader splits its
 * text with items and passes each piece through number, so each item gets the same finiteness
 * check and the same OptionError naming the option. wholeNumber sits on top of number and checks
 * the range as a double before any cast. The cursor's value relies on done, so a missing value
 * becomes an OptionError and not an out-of-range exception.
 */
#include "options/argument_cursor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "assessment/growth_forecast.h"
#include "kestova/kestova.h"

namespace sundrel::options {
namespace {

// The comma-separated items of a list; an empty text is one empty item.
std::vector<std::string> items(const std::string& text) {
    // The loop runs while at is at most the size, so a trailing comma gives a last empty item:
    // "3," splits into "3" and "", and number then refuses the empty one. For "3.1,3.2" the comma
    // at 3 gives "3.1" and at becomes 4; no comma follows, so the end (7) closes "3.2", at becomes
    // 8 and the loop stops.
    std::vector<std::string> result;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        result.push_back(text.substr(at, comma - at));
        at = comma + 1;
    }
    return result;
}

}  // namespace

// argv[0] is the program's name, not an argument; argc is 0 only when the
// program was started without even that.
ArgumentCursor::ArgumentCursor(int argc, char** argv)
    : arguments_(argc > 0 ? argv + 1 : argv, argv + (argc > 0 ? argc : 0)) {}

ArgumentCursor::ArgumentCursor(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)) {}

const std::string& ArgumentCursor::next() {
    // at() throws std::out_of_range past the end, so callers check done() first; the
    // post-increment returns the current argument and then advances.
    return arguments_.at(next_++);
}

const std::string& ArgumentCursor::value(const std::string& option) {
    // Without this check, an option written last, such as "--gap" with nothing after it, would
    // reach at() and throw out_of_range instead of an OptionError.
    if (done()) {
        throw OptionError(option + " needs a value");
    }
    return next();
}

std::vector<std::string> ArgumentCursor::rest() {
    std::vector<std::string> left(arguments_.begin() + static_cast<std::ptrdiff_t>(next_),
                                  arguments_.end());
    // Everything counts as taken, so done() is true afterwards.
    next_ = arguments_.size();
    return left;
}

double number(const std::string& text, const std::string& option) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The empty check is needed because, for empty text, end equals the start, which is also the
    // text's end. The end check refuses a trailing part such as "2.5x". An overflowing number
    // comes back from strtod as infinity, so isfinite refuses it together with "nan" and "inf".
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
        throw OptionError(option + " takes a number, not '" + text + "'");
    }
    return value;
}

std::uint64_t wholeNumber(const std::string& text, const std::string& option, std::uint64_t most) {
    return wholeNumber(number(text, option), option, most);
}

std::uint64_t wholeNumber(double value, const std::string& option, std::uint64_t most) {
    // Compared as doubles before any conversion: a cast of a number beyond
    // the integer's range is undefined.
    const double largest = static_cast<double>(std::min(most, kLargestWholeNumber));
    // The negated form also refuses NaN, which this overload can receive directly. With most =
    // 100, "1e3" reads as 1000, exceeds 100 and is refused with "0 to 100"; 2.5 fails the floor
    // comparison.
    if (!(value >= 0 && value <= largest) || value != std::floor(value)) {
        throw OptionError(option + " takes a whole number from 0 to " +
                          std::to_string(static_cast<std::uint64_t>(largest)));
    }
    return static_cast<std::uint64_t>(value);
}

std::size_t count(const std::string& text, const std::string& option) {
    // Only plain digits, at most six of them, are taken, so strtoul cannot overflow and the result
    // stays at or below 999999. "0", "000", "+4" and "1e3" all end up as 0 and are refused.
    const bool digitsOnly = !text.empty() && text.size() <= 6 &&
                            text.find_first_not_of("0123456789") == std::string::npos;
    const std::size_t value = digitsOnly ? std::strtoul(text.c_str(), nullptr, 10) : 0;
    if (value == 0) {
        throw OptionError(option + " takes a whole number of at least 1, not '" + text + "'");
    }
    return value;
}

std::vector<double> numbers(const std::string& text, const std::string& option) {
    std::vector<double> result;
    // Because empty text is one empty item, which number refuses, the list always holds at least
    // one number.
    for (const std::string& item : items(text)) {
        result.push_back(number(item, option));
    }
    return result;
}

std::vector<std::pair<double, double>> pairs(const std::string& text, const std::string& option) {
    std::vector<std::pair<double, double>> result;
    for (const std::string& item : items(text)) {
        // The text is split at the first colon only, so "50:0.02:1" leaves "0.02:1" as B, and
        // number refuses it.
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos) {
            throw OptionError(option + " takes A:B pairs separated by commas");
        }
        result.emplace_back(number(item.substr(0, colon), option),
                            number(item.substr(colon + 1), option));
    }
    return result;
}

std::array<double, 4> limits(const std::string& text, const std::string& option) {
    const std::vector<std::string> given = items(text);
    // Every fault, whether the item count or any single item, is reported with this one message
    // about four numbers.
    const OptionError wrong(option + " takes four numbers separated by commas");
    if (given.size() != 4) {
        throw wrong;
    }
    std::array<double, 4> result{};
    for (std::size_t band = 0; band < result.size(); ++band) {
        try {
            result[band] = number(given[band], option);
        } catch (const OptionError&) {
            // The error from number, which quotes the item, is replaced by the list-wide message.
            throw wrong;
        }
    }
    return result;
}

std::int32_t inversionKind(const std::string& text, const std::string& option) {
    // Matches are exact and case-sensitive; any other spelling falls through to the throw.
    if (text == "four-sensor") {
        return KESTOVA_INVERSION_FOUR_SENSOR;
    }
    if (text == "three-sensor") {
        return KESTOVA_INVERSION_THREE_SENSOR;
    }
    if (text == "three-sensor-noise") {
        return KESTOVA_INVERSION_THREE_SENSOR_NOISE;
    }
    throw OptionError(option + " is four-sensor, three-sensor or three-sensor-noise, not '" + text +
                      "'");
}

double sensor3Offset(const std::string& text, const std::string& option) {
    const double offset = number(text, option);
    // Both bounds are strict, so exactly -696 or 104 is refused.
    if (!(offset > KESTOVA_SENSOR1_OFFSET_MM && offset < KESTOVA_SENSOR4_OFFSET_MM)) {
        throw OptionError(option + " lies between 1# (-696) and 4# (104)");
    }
    return offset;
}

double dayOption(const std::string& text, const std::string& option) {
    std::string digits;
    for (const char c : text) {
        // Every '-' is dropped wherever it stands, and all other characters are kept. As a result,
        // "YYYYMMDD" and hyphens in other places also pass this step, and only the count of eight
        // remaining characters is checked here.
        digits += c == '-' ? std::string() : std::string(1, c);
    }
    // The date is padded with six '0' characters, and the length passed matches. dayOfTime runs
    // even when the count is wrong, and the test below refuses that case either way.
    const auto day = assessment::dayOfTime((digits + "000000").c_str(), digits.size() + 6);
    if (digits.size() != 8 || !day) {
        throw OptionError(option + " takes YYYY-MM-DD, not '" + text + "'");
    }
    return *day;
}

}  // namespace sundrel::options
