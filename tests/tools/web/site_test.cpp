/*
 * Tests the Site, which answers an HttpRequest with an HttpResponse built from a run library on
 * disk. The suite builds one library in a scratch folder, holding a stored run and a variant of
 * it, on a line whose name contains HTML-special characters. A single Site is built on first use,
 * and requests go straight to answer without any socket. The checks cover escaping on the
 * overview, plan, runs and stretch pages, the CSV and spreadsheet exports, PDF reports, refusal
 * pages that reveal nothing of the server, and that serving leaves the library file unchanged.
 */
#include "web/site.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_fixtures.h"
#include "runs/run_library.h"

namespace sundrel::web {
namespace {

using runs::testing::analysedRun;
using runs::testing::variantOf;

// Binary mode keeps the comparison byte for byte.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A library of one line whose name needs escaping, two runs of it; the
// site over it, judged by the default acceptance.
class SiteTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The folder is allocated here and freed in TearDownTestSuite,
    // so every test reads the same library.
    static void SetUpTestSuite() {
        folder_ = new sundrel::testing::ScratchFolder;
        location_ = *runs::libraryLocation("", folder_->path().string());
        auto plan = runs::testing::plan("20261210223000");
        plan.lineName = "京沪<线>&\"下行\"";
        const runs::StoredRun run = analysedRun(plan, folder_->file("recordings"));
        std::string error;
        auto library = runs::RunLibrary::open(location_, error);
        ASSERT_TRUE(library) << error;
        // store returns a positive value on success. Later tests expect these two runs as runs 1
        // and 2.
        ASSERT_GT(library->store(run, error), 0) << error;
        ASSERT_GT(library->store(variantOf(run, 1), error), 0) << error;
    }
    static void TearDownTestSuite() { delete folder_; }

    // A function-local static builds the Site on first call, after SetUpTestSuite has filled the
    // library. The settings use the default acceptance limits, a 5 % allowed share and a fixed
    // today, so the pages do not depend on the clock.
    static Site& site() {
        static Site site([] {
            SiteSettings settings;
            settings.location = location_;
            settings.plan.limitMm = assessment::defaultAcceptanceSettings().limitMm;
            settings.plan.allowedSharePercent = 5;
            settings.today = 20800;
            return settings;
        }());
        return site;
    }

    // Only the method and target are set on the request.
    static HttpResponse get(const std::string& target) {
        HttpRequest request;
        request.method = "GET";
        request.target = target;
        return site().answer(request);
    }

    // Inline statics let the suite hooks and the static helpers share the folder and location
    // without definitions outside the class.
    static inline sundrel::testing::ScratchFolder* folder_ = nullptr;
    static inline runs::LibraryLocation location_;
};

// Percent-escaped value for the line parameter in the stretch and runs targets. The overview's
// links must contain exactly this text.
const char* kLine = "%E4%BA%AC%E6%B2%AA%3C%E7%BA%BF%3E%26%22%E4%B8%8B%E8%A1%8C%22";

TEST_F(SiteTest, TheOverviewEscapesLineNamesAndLinksEachStretch) {
    const HttpResponse page = get("/");
    ASSERT_EQ(page.status, 200) << page.body;
    // The name must appear with &lt;, &gt;, &amp; and &quot; in place of its special characters.
    EXPECT_NE(page.body.find("京沪&lt;线&gt;&amp;&quot;下行&quot;"), std::string::npos);
    EXPECT_EQ(page.body.find("<线>"), std::string::npos) << "never as markup";
    EXPECT_NE(page.body.find("class=\"c fail\""), std::string::npos)
        << "the fixture's left rail fails in 30-100 mm";
    // Inside an href the & separators must be written as &amp;. The first stretch link starts at
    // from=1000, band 0.
    EXPECT_NE(page.body.find(std::string("/stretch?line=") + kLine + "&amp;from=1000&amp;band=0"),
              std::string::npos);
}

TEST_F(SiteTest, AStretchShowsItsHistoryChartWithTheLimit) {
    const HttpResponse page = get(std::string("/stretch?line=") + kLine + "&from=1000&band=0");
    ASSERT_EQ(page.status, 200) << page.body;
    EXPECT_NE(page.body.find("<svg"), std::string::npos);
    EXPECT_NE(page.body.find("验收限值"), std::string::npos);
    EXPECT_NE(page.body.find("最大窗口值"), std::string::npos);
    // The stretch page links to run 1's report.
    EXPECT_NE(page.body.find("/runs/1/report.pdf"), std::string::npos);
}

TEST_F(SiteTest, RunsAndPlanPages) {
    const HttpResponse runs = get(std::string("/runs?line=") + kLine);
    ASSERT_EQ(runs.status, 200) << runs.body;
    EXPECT_NE(runs.body.find("id=\"run-2\""), std::string::npos);
    EXPECT_NE(runs.body.find("北京工务段 张工"), std::string::npos);
    const HttpResponse plan = get("/plan");
    ASSERT_EQ(plan.status, 200);
    EXPECT_NE(plan.body.find("京沪&lt;线&gt;"), std::string::npos);
    EXPECT_NE(plan.body.find("href=\"/plan.xlsx\""), std::string::npos);
    const HttpResponse csv = get("/plan.csv");
    ASSERT_EQ(csv.status, 200);
    EXPECT_EQ(csv.contentType, "text/csv; charset=utf-8");
    EXPECT_NE(csv.body.find("序号"), std::string::npos);
    const HttpResponse book = get("/plan.xlsx");
    ASSERT_EQ(book.status, 200);
    EXPECT_EQ(book.body.substr(0, 2), "PK") << "a zip package";
}

// Refusals answer with a plain Chinese page that names nothing of the
// server: no path, no database, no SQL.
TEST_F(SiteTest, BadRequestsGetPlainPages) {
    // Each refusal has a distinct cause: an unknown line; from written as 1e9 or nan, or missing;
    // band 7; a runs line that is no known line; a run id that is not a number; a run that does
    // not exist (404); an unexpected parameter; an unknown path; dot segments.
    const struct {
        std::string target;
        int status;
    } cases[] = {
        {"/stretch?line=nosuch&from=1000", 400},
        {std::string("/stretch?line=") + kLine + "&from=1e9", 400},
        {std::string("/stretch?line=") + kLine + "&from=nan", 400},
        {std::string("/stretch?line=") + kLine + "&from=1000&band=7", 400},
        {std::string("/stretch?line=") + kLine, 400},
        {"/runs?line=%27%20OR%201%3D1%20--", 400},
        {"/runs/abc/report.pdf", 400},
        {"/runs/1%20OR%201=1/report.pdf", 400},
        {"/runs/999/report.pdf", 404},
        {"/?debug=1", 400},
        {"/nosuch", 404},
        {"/runs/1/../../etc/passwd", 404},
        {"/%2e%2e/etc/passwd", 404},
    };
    for (const auto& c : cases) {
        const HttpResponse page = get(c.target);
        EXPECT_EQ(page.status, c.status) << c.target;
        // Every refusal, whatever its status, must still be a full Chinese-language HTML page.
        EXPECT_NE(page.body.find("<html lang=\"zh-CN\">"), std::string::npos) << c.target;
        EXPECT_EQ(page.body.find(folder_->path().string()), std::string::npos) << c.target;
        EXPECT_EQ(page.body.find("sqlite"), std::string::npos) << c.target;
        EXPECT_EQ(page.body.find("SELECT"), std::string::npos) << c.target;
    }
}

TEST_F(SiteTest, ARunsReportIsMadeFromItsRecordings) {
    const HttpResponse pdf = get("/runs/1/report.pdf");
    ASSERT_EQ(pdf.status, 200) << pdf.body;
    EXPECT_EQ(pdf.contentType, "application/pdf");
    EXPECT_EQ(pdf.body.substr(0, 4), "%PDF");
    // The variant's recordings are not its own (other digests): no report.
    const HttpResponse refused = get("/runs/2/report.pdf");
    EXPECT_EQ(refused.status, 409);
    // The 409 body names the recording files but never the folder they live in.
    EXPECT_NE(refused.body.find("记录文件"), std::string::npos);
    EXPECT_EQ(refused.body.find(folder_->path().string()), std::string::npos);
}

// The library is only read: after every page its file is as it was.
TEST_F(SiteTest, ServingLeavesTheLibraryFileUntouched) {
    // Both the bytes and the modification time are compared, because rewriting the same bytes
    // would still change the time.
    const std::string before = bytesOf(location_.path);
    const auto modified = std::filesystem::last_write_time(location_.path);
    // The list includes the PDF report, which reads recordings as well as the library.
    for (const char* target : {"/", "/plan", "/plan.csv", "/runs/1/report.pdf"}) {
        get(target);
    }
    EXPECT_EQ(bytesOf(location_.path), before);
    EXPECT_EQ(std::filesystem::last_write_time(location_.path), modified);
}

}  // namespace
}  // namespace sundrel::web
