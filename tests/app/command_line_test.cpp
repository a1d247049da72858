/*
 * Checks that parseCommandLine, given words split on spaces, fills a CommandLine with the
 * recording path and screenshot options, or leaves parsed.error non-empty. An empty error means
 * success. Empty input yields defaults: activity −1, with no tab or range set. Every refused input
 * also leaves tab unset, so nothing half-read is acted on.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace sundrel::app {
namespace {

// The split is on single spaces with empty parts dropped, so "" becomes an empty list, and no
// argument can itself contain a space.
ParsedCommandLine parse(const QString& line) {
    return parseCommandLine(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

TEST(CommandLine, ReadsARecordingAndTheScreenshotOptions) {
    const ParsedCommandLine parsed = parse(
        "run/T_left.raw --screenshot out.png --activity 1 --look 219 --tab E "
        "--range 1050.5,1120");
    ASSERT_EQ(parsed.error, "");
    const CommandLine& options = parsed.options;
    EXPECT_EQ(options.recording, "run/T_left.raw");
    EXPECT_EQ(options.screenshot, "out.png");
    EXPECT_EQ(options.activity, 1);
    EXPECT_EQ(options.look, 219);
    EXPECT_EQ(options.tab, QChar('E'));
    // Exact equality is sound here: 1050.5 and 1120 are exactly representable as doubles.
    EXPECT_EQ(options.rangeFrom, 1050.5);
    EXPECT_EQ(options.rangeTo, 1120.0);

    const CommandLine plain = parse("").options;
    EXPECT_EQ(plain.recording, "");
    EXPECT_EQ(plain.activity, -1);
    EXPECT_FALSE(plain.tab.has_value());
    EXPECT_FALSE(plain.rangeFrom.has_value());
}

TEST(CommandLine, EveryTabLetterButB) {
    for (const char* letter : {"A", "C", "D", "E", "F", "G", "H", "I"}) {
        const ParsedCommandLine parsed = parse(QStringLiteral("--tab ") + letter);
        EXPECT_EQ(parsed.error, "") << letter;
        EXPECT_EQ(parsed.options.tab, QChar(letter[0])) << letter;
    }
    // A value starting with '-' is read as a number, not taken for an option.
    EXPECT_EQ(parse("--range -20,-10").options.rangeTo, -10.0);
}

TEST(CommandLine, RefusesWhatItCannotDo) {
    // Each line below must fail on its own. This covers missing values, malformed or non-finite
    // ranges, a range whose end is not above its start, out-of-range activity or look values, an
    // unknown option, and a second recording.
    for (const char* line : {
             "--tab B",          // there is no tab B
             "--tab a",          // the labels' letters are capitals
             "--tab N",          //
             "--tab AC",         //
             "--tab",            // no value
             "--range 10",       // one number
             "--range 10,",      //
             "--range ,20",      //
             "--range 1,2,3",    //
             "--range 20,10",    // backwards
             "--range 5,5",      // empty
             "--range a,b",      //
             "--range nan,10",   //
             "--range 0,inf",    //
             "--range 1e999,2",  // not finite once read
             "--activity 3",     //
             "--look 1",         //
             "--screenshot",     //
             "--shot x.png",     // unknown option
             "a.raw b.raw",      // one recording
         }) {
        const ParsedCommandLine parsed = parse(line);
        EXPECT_NE(parsed.error, "") << line;
        EXPECT_FALSE(parsed.options.tab.has_value()) << line;  // nothing half-read is acted on
    }
    // Error text has the form "bad value for --option: 'value'", quoting the raw value as given.
    EXPECT_EQ(parse("--tab B").error, "bad value for --tab: 'B'");
    EXPECT_EQ(parse("--range 20,10").error, "bad value for --range: '20,10'");
}

}  // namespace
}  // namespace sundrel::app
