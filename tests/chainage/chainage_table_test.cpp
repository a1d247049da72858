/*
 * Checks chainage with broken kilometres. A ChainageTable made from (km, length) breaks maps line
 * metres to posts and back, formats both, and lays out 100 m section boundaries on the posts'
 * metres. Each break shifts every later post by its length beyond 1000 m, so positions before the
 * first break read as plain kilometres. make refuses duplicates, lengths outside 1 to 10000 m and
 * out-of-range km, and it drops kms of exactly 1000 m. The CSV writer and reader round-trip a
 * table, and parsePost reads the post forms crews type.
 */
#include <gtest/gtest.h>

#include "chainage/chainage_csv.h"
#include "chainage/chainage_table.h"
#include "chainage/post_input.h"
#include "recording/km_post.h"

namespace sundrel::chainage {
namespace {

// A long chain at K12 (1012.4 m) and a short one at K15 (987.6 m).
ChainageTable brokenLine() {
    std::string error;
    // Breaks are given out of order, and the CSV below lists them by km.
    auto table = ChainageTable::make({{15, 987.6}, {12, 1012.4}}, error);
    EXPECT_TRUE(table) << error;
    return *table;
}

TEST(ChainageTable, PostsAndTheirTextsFollowTheBreaks) {
    const ChainageTable table = brokenLine();
    struct Case {
        double line;
        const char* post;
        const char* whole;
    };
    // Worked: K12 runs from 12000 to 13012.4 and K15 from 15012.4 to 16000. So 13049.4 is 37 m
    // into K13, and 15999.9 is K15+987.5, whose whole metre, 988, would pass 987.6 and so reads
    // 16+0.
    const Case cases[] = {
        {11500.0, "K11+500.00", "11+500"},      // before the breaks: as always
        {-500.5, "-K0+500.50", "0+-500"},       // before K0 too
        {13005.3, "K12+1005.30", "12+1005"},    // inside the long km
        {13012.41, "K13+000.01", "13+0"},       // past its end: the next km
        {13049.4, "K13+037.00", "13+37"},       // every post after it moves on
        {16000.0 - 0.1, "K15+987.50", "16+0"},  // its whole metre would pass the km's end
        {16000.0 - 0.3, "K15+987.30", "15+987"}, {16000.5, "K16+000.50", "16+1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.postText(c.line), c.post) << c.line;
        EXPECT_EQ(table.wholeMetreText(c.line), c.whole) << c.line;
    }
    // Back from posts: K13+37 is 13012.4 + 37, and a point inside the long km keeps its metres
    // past 1000.
    EXPECT_DOUBLE_EQ(table.lineMetres({13, 37}), 13049.4);
    EXPECT_DOUBLE_EQ(table.lineMetres({12, 1005.3}), 13005.3);
    // A nominal 13037 is read as K13+37 on plain 1000 m kms.
    EXPECT_DOUBLE_EQ(table.lineMetresOfNominal(13037), 13049.4);
    EXPECT_DOUBLE_EQ(table.lineMetresOfNominal(16200), 16200.0);  // +12.4 - 12.4
    const Post post = table.postAt(13049.4);
    EXPECT_EQ(post.km, 13);
    EXPECT_NEAR(post.metres, 37, 1e-9);
}

TEST(ChainageTable, WithoutBreaksEveryPositionKeepsItsTexts) {
    const ChainageTable plain;
    // Includes negatives and a value just past a whole metre; all match the plain recording texts.
    for (const double x : {0.0, 999.6, 35200.7, -500.6, -500.0, 1e6 + 0.004}) {
        EXPECT_EQ(plain.postText(x), recording::kmPostText(x)) << x;
        EXPECT_EQ(plain.wholeMetreText(x), recording::positionText(recording::wholeMetre(x))) << x;
        EXPECT_EQ(plain.lineMetresOfNominal(x), x);
    }
}

TEST(ChainageTable, RefusesBreaksNoLineHas) {
    struct Case {
        std::vector<ChainageBreak> breaks;
        const char* error;
    };
    // Each bad table names the km at fault, and no table comes back.
    const Case cases[] = {
        {{{12, 1012.4}, {12, 990}}, "K12：重复的断链"},
        {{{12, 0.5}}, "K12：长度应在1米至10000米之间"},
        {{{12, 20000}}, "K12：长度应在1米至10000米之间"},
        {{{20000, 1010}}, "K20000：公里数超出范围"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ChainageTable::make(c.breaks, error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // A km of exactly 1000 m is left out of breaks because it shifts no post.
    const auto kept = ChainageTable::make({{3, 1000}, {4, 1001}}, error);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->breaks().size(), 1u);  // a km of 1000 m breaks nothing
    EXPECT_EQ(kept->breaks()[0].km, 4);
}

TEST(ChainageTable, SectionsBeginAtThePostsOfTheStartsMetresInEveryKm) {
    const ChainageTable table = brokenLine();
    // K11+537 to K13+337, forward: ... K12+937, then K13+037 (112.4 m on).
    const auto forward =
        table.sectionBoundaries(table.lineMetres({11, 537}), table.lineMetres({13, 337}));
    std::vector<std::string> posts;
    for (const double x : forward) {
        posts.push_back(table.postText(x));
    }
    const std::vector<std::string> expected = {
        "K11+637.00", "K11+737.00", "K11+837.00", "K11+937.00", "K12+037.00", "K12+137.00",
        "K12+237.00", "K12+337.00", "K12+437.00", "K12+537.00", "K12+637.00", "K12+737.00",
        "K12+837.00", "K12+937.00", "K13+037.00", "K13+137.00", "K13+237.00"};
    EXPECT_EQ(posts, expected);
    // Backward over the short chain: the same posts, in the run's order.
    const auto backward =
        table.sectionBoundaries(table.lineMetres({16, 50}), table.lineMetres({15, 750}));
    posts.clear();
    for (const double x : backward) {
        posts.push_back(table.postText(x));
    }
    EXPECT_EQ(posts, (std::vector<std::string>{"K15+950.00", "K15+850.00"}));
    EXPECT_NEAR(backward[0] - backward[1], 100, 1e-9);
    EXPECT_NEAR(table.lineMetres({16, 50}) - backward[0], 87.6, 1e-9);
}

TEST(ChainageCsv, ReadsWhatItWritesAndSaysWhichRowIsWrong) {
    const ChainageTable table = brokenLine();
    const std::string csv = chainageCsv(table);
    // Written with a UTF-8 byte order mark, a header row, CRLF line ends, km ascending and lengths
    // to three decimals.
    EXPECT_EQ(csv, "\xEF\xBB\xBF公里,长度(米)\r\n12,1012.400\r\n15,987.600\r\n");
    std::string error;
    const auto back = parseChainageCsv(csv, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, table);
    // The reader also takes a K prefix, LF line ends and blank lines, with no header.
    const auto typed = parseChainageCsv("K12,1012.4\n\nK15,987.6\n", error);
    ASSERT_TRUE(typed) << error;
    EXPECT_EQ(*typed, table);
    // Row 3 uses a semicolon, so the error names that row and the expected form.
    EXPECT_FALSE(parseChainageCsv("公里,长度(米)\n12,1012.4\n15;987.6\n", error));
    EXPECT_EQ(error, "第3行：应为“公里,长度(米)”");
    EXPECT_FALSE(parseChainageCsv("12,1012.4\n12,999\n", error));
    EXPECT_EQ(error, "K12：重复的断链");
}

TEST(PostInput, ReadsThePostsCrewsType) {
    struct Case {
        const char* text;
        int km;
        double metres;
    };
    // 12345.6 splits its thousands into km 12 and metres 345.6. A full-width plus and spaces are
    // accepted, and −500 becomes km −1 with 500 m.
    const Case good[] = {
        {"K12+345.6", 12, 345.6}, {"DK12+345.6", 12, 345.6}, {"12+345.6", 12, 345.6},
        {"12345.6", 12, 345.6},   {" K12＋1005 ", 12, 1005}, {"-500", -1, 500},
    };
    for (const Case& c : good) {
        const auto post = parsePost(c.text);
        ASSERT_TRUE(post) << c.text;
        EXPECT_EQ(post->km, c.km) << c.text;
        EXPECT_NEAR(post->metres, c.metres, 1e-9) << c.text;
    }
    // Rejected: empty text, missing metres, letters, a fractional km, negative metres, a second
    // plus, 1e30 and nan.
    for (const char* bad : {"", "K12+", "abc", "K1.5+3", "K12+-3", "12+3+4", "1e30", "K12+nan"}) {
        EXPECT_FALSE(parsePost(bad)) << bad;
    }
    // Metres are padded to three whole digits with two decimals.
    EXPECT_EQ(postInputText({12, 5.5}), "K12+005.50");
}

}  // namespace
}  // namespace sundrel::chainage
