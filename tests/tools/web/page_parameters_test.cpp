/*
 * Checks how page query parameters are turned into metres, bands, ids and line names, and that any
 * malformed, out-of-range, unknown or missing value raises ParameterError.
 */
#include "web/page_parameters.h"

#include <gtest/gtest.h>

namespace sundrel::web {
namespace {

TEST(PageParameters, TakesPlainNumbersWithinRange) {
    const struct {
        const char* text;
        double metres;
    } good[] = {{"0", 0}, {"1000", 1000}, {"-250.5", -250.5}, {"+12.25", 12.25}, {"10000000", 1e7}};
    for (const auto& c : good) {
        EXPECT_DOUBLE_EQ(metresParameter({{"from", c.text}}, "from"), c.metres) << c.text;
    }
}

TEST(PageParameters, RefusesWhatIsNotAPlainNumberInRange) {
    // Only plain digits with one optional sign and one point are taken: exponents, words, hex,
    // spaces, full-width digits, commas and values beyond the range all throw, as does a missing
    // parameter.
    for (const char* text :
         {"", "1e3", "inf", "-inf", "nan", "0x10", "1.2.3", "+-1", "--1", "1-", "10000000.5",
          "-20000000", "12 ", " 12", "１２", "1,5", "99999999999999999999999999"}) {
        EXPECT_THROW(metresParameter({{"from", text}}, "from"), ParameterError) << text;
    }
    EXPECT_THROW(metresParameter({}, "from"), ParameterError);
}

TEST(PageParameters, BandsAndIds) {
    for (std::size_t band = 0; band < 4; ++band) {
        EXPECT_EQ(bandParameter({{"band", std::to_string(band)}}, "band", 9), band);
    }
    // The default is used only when the parameter is absent; 4, signs, leading zeros and fractions
    // are refused.
    EXPECT_EQ(bandParameter({}, "band", 2), 2u);
    for (const char* text : {"4", "-1", "01", "", "a", "1.0"}) {
        EXPECT_THROW(bandParameter({{"band", text}}, "band", 0), ParameterError) << text;
    }
    EXPECT_EQ(idParameter("1"), 1);
    // 9007199254740991 is 2^53 − 1 and the largest id accepted; one more, zero, signs, leading
    // zeros and trailing text throw.
    EXPECT_EQ(idParameter("9007199254740991"), 9007199254740991);
    for (const char* text :
         {"0", "-1", "+1", "abc", "1e3", "9007199254740992", "", "00000000000000001", "1 OR 1=1"}) {
        EXPECT_THROW(idParameter(text), ParameterError) << text;
    }
}

TEST(PageParameters, LinesMustBeTheLibrarysAndUnknownParametersAreRefused) {
    const std::vector<std::string> lines = {"京沪线", "京广线"};
    // A line must equal one of the library's names exactly; a prefix or a trailing space is
    // refused.
    EXPECT_EQ(lineParameter({{"line", "京广线"}}, "line", lines), "京广线");
    for (const char* text : {"", "京沪", "京沪线 ", "' OR 1=1 --"}) {
        EXPECT_THROW(lineParameter({{"line", text}}, "line", lines), ParameterError) << text;
    }
    EXPECT_NO_THROW(onlyParameters({{"line", "a"}}, {"line", "from"}));
    // Any parameter outside the allowed set throws.
    EXPECT_THROW(onlyParameters({{"line", "a"}, {"debug", "1"}}, {"line"}), ParameterError);
}

}  // namespace
}  // namespace sundrel::web
