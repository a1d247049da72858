/*
 * Tests parseTarget, which splits a request target into a decoded path and a map of decoded query
 * parameters. On refusal it returns empty and sets a status in the TargetRefusal. Paths with dot
 * segments, backslashes, empty segments, a trailing slash or control characters are refused with
 * 404. Targets not starting with a slash, bad or cut-short escapes, invalid UTF-8, repeated or
 * nameless parameters, and too many parameters are refused with 400.
 */
#include "web/request_target.h"

#include <gtest/gtest.h>

namespace sundrel::web {
namespace {

TEST(RequestTarget, DecodesThePathAndTheQuery) {
    TargetRefusal refusal;
    const auto target =
        parseTarget("/stretch?line=%E4%BA%AC%E6%B2%AA%E7%BA%BF&from=1000&band=2&x=a+b", refusal);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->path, "/stretch");
    EXPECT_EQ(target->query.at("line"), "京沪线");
    EXPECT_EQ(target->query.at("from"), "1000");
    // A plus sign in the query decodes to a space.
    EXPECT_EQ(target->query.at("x"), "a b");
    EXPECT_TRUE(parseTarget("/runs/12/report.pdf", refusal));
    EXPECT_TRUE(parseTarget("/", refusal));
}

// Paths that try to leave the routes are not found; targets that are not
// well formed are bad requests.
TEST(RequestTarget, RefusesTraversalAndMalformedTargets) {
    // Escapes that decode to bytes that are not valid UTF-8 (%e4 alone, %ff%fe, %c0%ae) give 400,
    // not 404.
    const struct {
        const char* target;
        int status;
    } cases[] = {
        {"/../etc/passwd", 404},
        {"/runs/../../etc/passwd", 404},
        {"/%2e%2e/etc/passwd", 404},
        {"/%2E%2E%2Fetc%2Fpasswd", 404},
        {"/runs/%2e%2e/%2e%2e/x", 404},
        {"/./site.css", 404},
        {"/a\\..\\b", 404},
        {"/%5c..%5cb", 404},
        {"//etc/passwd", 404},
        {"/runs/1/", 404},
        {"/x%00.css", 404},
        {"/x%0a", 404},
        {"etc/passwd", 400},
        {"http://host/", 400},
        {"*", 400},
        {"/%zz", 400},
        {"/%e4", 400},
        {"/?a=%", 400},
        {"/?a=1&a=2", 400},
        {"/?a=%ff%fe", 400},
        {"/?a=%c0%ae", 400},
        {"/?=1", 400},
    };
    for (const auto& c : cases) {
        TargetRefusal refusal;
        EXPECT_FALSE(parseTarget(c.target, refusal)) << c.target;
        EXPECT_EQ(refusal.status, c.status) << c.target;
    }
}

TEST(RequestTarget, BoundsTheNumberOfParameters) {
    std::string target = "/?";
    // kMaxParameters pairs are allowed, even with a trailing & that adds no parameter. One pair
    // more is refused.
    for (std::size_t i = 0; i < kMaxParameters; ++i) {
        target += "p" + std::to_string(i) + "=1&";
    }
    TargetRefusal refusal;
    EXPECT_TRUE(parseTarget(target, refusal));
    EXPECT_FALSE(parseTarget(target + "one=more", refusal));
    EXPECT_EQ(refusal.status, 400);
}

}  // namespace
}  // namespace sundrel::web
