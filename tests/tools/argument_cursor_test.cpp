/*
 * Checks the shared command-line helpers: ArgumentCursor walking the arguments and taking option
 * values, and number, limits, numbers and wholeNumber refusing text they cannot turn into a
 * finite, in-range value. Refusals are OptionError exceptions whose message begins with the
 * option's name.
 */
#include "options/argument_cursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace sundrel::options {
namespace {

// The refusal's message names the option, as every tool prints it.
void expectRefused(const std::function<void()>& read, const std::string& option,
                   const std::string& text) {
    try {
        read();
        ADD_FAILURE() << option << " took '" << text << "'";
    } catch (const OptionError& error) {
        // rfind from position 0 only matches at the start, so this checks that the message begins
        // with the option.
        EXPECT_EQ(std::string(error.what()).rfind(option, 0), 0u) << error.what();
    }
}

TEST(ArgumentCursor, WalksTheArgumentsAfterTheProgramsName) {
    std::string program = "tool";
    std::string first = "--jobs";
    std::string second = "4";
    std::string third = "FILE";
    for (const auto& [argc, expected] : std::vector<std::pair<int, std::vector<std::string>>>{
             {0, {}}, {1, {}}, {2, {"--jobs"}}, {4, {"--jobs", "4", "FILE"}}}) {
        std::vector<char*> argv = {program.data(), first.data(), second.data(), third.data()};
        ArgumentCursor args(argc, argv.data());
        std::vector<std::string> taken;
        while (!args.done()) {
            taken.push_back(args.next());
        }
        EXPECT_EQ(taken, expected) << argc;
    }
}

TEST(ArgumentCursor, TakesAnOptionsValueOrSaysItIsMissing) {
    ArgumentCursor args(std::vector<std::string>{"--jobs", "4", "--", "a", "b", "--limits"});
    EXPECT_EQ(args.next(), "--jobs");
    EXPECT_EQ(args.value("--jobs"), "4");
    EXPECT_EQ(args.next(), "--");
    // After --, rest returns everything left, --limits included, without reading it as an option.
    EXPECT_EQ(args.rest(), (std::vector<std::string>{"a", "b", "--limits"}));
    EXPECT_TRUE(args.done());
    try {
        args.value("--limits");
        ADD_FAILURE() << "a value past the end";
    } catch (const OptionError& error) {
        EXPECT_STREQ(error.what(), "--limits needs a value");
    }
}

TEST(OptionNumber, TakesFiniteNumbersOnly) {
    for (const auto& [text, value] : std::vector<std::pair<std::string, double>>{
             {"2.5", 2.5}, {"1e3", 1000}, {"-0.02", -0.02}, {"35200", 35200}}) {
        EXPECT_EQ(number(text, "--from"), value) << text;
    }
    // Not finite, or no number: a km range or a limit of these would be
    // taken as a count of sections or a judgement of nothing.
    for (const std::string text : {"", "nan", "NaN", "inf", "-infinity", "1e999", "2.5x", "1,5"}) {
        expectRefused([&] { number(text, "--from"); }, "--from", text);
    }
    expectRefused([] { limits("0.1,nan,0.1,0.1", "--limits"); }, "--limits", "nan");
    expectRefused([] { numbers("1,inf", "--targets"); }, "--targets", "inf");
}

TEST(OptionWholeNumber, TakesWholeNumbersWithinTheirRangeBeforeAnyConversion) {
    EXPECT_EQ(wholeNumber("20", "--spikes", 100), 20u);
    // The limit is inclusive: 1e3 reads as 1000 and passes a limit of 1000.
    EXPECT_EQ(wholeNumber("1e3", "--spikes", 1000), 1000u);
    EXPECT_EQ(wholeNumber("0", "--spikes", 100), 0u);
    // 9007199254740991 is 2^53 - 1, the largest whole number a double holds exactly;
    // 9007199254740993 below lies past it and is refused.
    EXPECT_EQ(wholeNumber("9007199254740991", "--seed", ~std::uint64_t{0}), kLargestWholeNumber);
    const std::uint64_t intMax = std::numeric_limits<int>::max();
    for (const std::string text :
         {"2.5", "-1", "101", "1e10", "1e30", "9007199254740993", "nan", "x"}) {
        // 1e10 gets the int limit, so its refusal comes from the range, 1e10 being above
        // 2147483647, and not from the notation.
        expectRefused([&] { wholeNumber(text, "--spikes", text == "1e10" ? intMax : 100); },
                      "--spikes", text);
    }
    // A number read already, as an item of a pair.
    EXPECT_EQ(wholeNumber(12.0, "--burst-at", 100), 12u);
    // Values already read as doubles are refused when negative and fractional, too large or NaN,
    // even with no upper limit.
    for (const double value : {-0.5, 1e300, std::nan("")}) {
        expectRefused([&] { wholeNumber(value, "--burst-at", ~std::uint64_t{0}); }, "--burst-at",
                      std::to_string(value));
    }
}

}  // namespace
}  // namespace sundrel::options
