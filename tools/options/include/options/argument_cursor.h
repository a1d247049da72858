#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// What every command-line tool reads from its arguments: one cursor that
// walks them, and the values of their options. Each value function throws
// OptionError, whose message names the option, on text it cannot take; the
// tools print it with their usage and exit with 2 (tool_usage.h).
namespace sundrel::options {

// Bad usage: an option's value it cannot take, an unknown option, an
// operand missing. Its message says what is wrong.
class OptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Walks a tool's arguments (without the program's name) front to back.
class ArgumentCursor {
public:
    ArgumentCursor(int argc, char** argv);
    explicit ArgumentCursor(std::vector<std::string> arguments);

    bool done() const { return next_ >= arguments_.size(); }
    // The next argument, taken.
    const std::string& next();
    // The argument after the option just taken: its value. OptionError
    // ("OPTION needs a value") when there is none.
    const std::string& value(const std::string& option);
    // Every argument not taken yet, taken (the operands after "--").
    std::vector<std::string> rest();

private:
    std::vector<std::string> arguments_;
    std::size_t next_ = 0;
};

// A whole decimal number, e.g. "2.5" or "1e3"; finite: "nan", "inf" and a
// number beyond a double are refused.
double number(const std::string& text, const std::string& option);

// Largest count wholeNumber takes: a double holds it and every whole number
// below it exactly.
inline constexpr std::uint64_t kLargestWholeNumber = (std::uint64_t{1} << 53) - 1;

// A whole number from 0 to `most` (at most kLargestWholeNumber), written as
// any number: "20", "1e3"; not "2.5" or "-1". For counts the tools hold in
// integers, which a number out of their range would overflow.
std::uint64_t wholeNumber(const std::string& text, const std::string& option, std::uint64_t most);
// The same for a number already read (an item of a list or pair).
std::uint64_t wholeNumber(double value, const std::string& option, std::uint64_t most);

// A whole number of at least 1 (and at most 999999), e.g. "4".
std::size_t count(const std::string& text, const std::string& option);

// Numbers separated by commas, at least one: "3.1,3.2".
std::vector<double> numbers(const std::string& text, const std::string& option);

// A:B pairs separated by commas, at least one: "50:0.02,120:0.01".
std::vector<std::pair<double, double>> pairs(const std::string& text, const std::string& option);

// The peak-to-peak limits of the bands 30-100, 100-300, 300-1000 and
// 1000-3000 mm: "T1,T2,T3,T4", four numbers, mm. Their range is for the
// reader to judge: the engine's tool leaves it to the engine (0..1), the
// program's tools hold them to the ribbon's 0.001..1.
std::array<double, 4> limits(const std::string& text, const std::string& option);

// How profiles are made: "four-sensor", "three-sensor" or
// "three-sensor-noise", as KESTOVA_INVERSION_*.
std::int32_t inversionKind(const std::string& text, const std::string& option);

// Where a box has sensor 3# along the rail, mm: between 1# (-696) and 4# (104).
double sensor3Offset(const std::string& text, const std::string& option);

// A day as "YYYY-MM-DD", in days since 1970-01-01 (UTC).
double dayOption(const std::string& text, const std::string& option);

}  // namespace sundrel::options
