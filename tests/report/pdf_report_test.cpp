/*
 * Checks writePdfReport on a real analysis. SetUp synthesises a 600 m recording pair with one
 * corrugation on each rail, analyses it from the left file's path with a 0.1 mm limit for each
 * band, and assesses it with the default acceptance settings. One test prints the report and
 * checks the PDF's opening marker, closing marker and size. The other puts a plain file where the
 * output folder would go and expects failure, an error text and no output file.
 */
#include "report/pdf_report.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "analysis/pair_analysis.h"
#include "analysis/pair_assessment.h"
#include "synth/recording_synth.h"
#include "test_support/scratch_folder.h"

namespace sundrel::report {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PdfReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        synth::RecordingPlan plan;
        plan.lengthM = 600;
        plan.startTime = "20261210223000";
        plan.lineName = "京沪线";
        plan.left.corrugations = {{60.0, 0.05}};
        plan.right.corrugations = {{450.0, 0.07}};
        const auto files = synth::writeRecordingPair(plan, scratch_.path().string());
        // Only the left path is passed in; the later check for two rails requires the analysis to
        // bring in the other rail as well.
        pair_ = analysis::PairAnalysis().analyse(files.leftPath, {0.1, 0.1, 0.1, 0.1});
        assessment_ = analysis::assessPair(pair_, assessment::defaultAcceptanceSettings());
    }

    testing::ScratchFolder scratch_;
    analysis::PairResult pair_;
    assessment::PairAssessment assessment_;
};

// The charts are chart models painted on the pages: a QGuiApplication is
// all the printed report needs, as in sundrel-report.
TEST_F(PdfReportTest, PrintsAWholeReportWithoutAWidgetApplication) {
    // An application instance must exist and must not be a QApplication, so the printing path is
    // shown to run without a widget application.
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    ASSERT_FALSE(QCoreApplication::instance()->inherits("QApplication"));
    ASSERT_EQ(pair_.rails.size(), 2u);

    const fs::path output = scratch_.path() / "report.pdf";
    std::string error;
    ASSERT_TRUE(writePdfReport(pair_, assessment_, output.string(), error)) << error;
    const std::string pdf = contentsOf(output);
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    // The search starts 16 bytes before the end, so %%EOF must lie within the file's last 16
    // bytes, which leaves room for a trailing line break.
    EXPECT_NE(pdf.find("%%EOF", pdf.size() - 16), std::string::npos);
    EXPECT_GT(pdf.size(), 20000u);  // the pages' charts and tables, not an empty page
}

TEST_F(PdfReportTest, AFileThatCannotBeWrittenIsRefusedWithAReasonAndLeavesNothing) {
    // A file stands where the report's folder would be made.
    std::ofstream(scratch_.path() / "Report") << "not a folder";
    // Because a file named Report is in the way, the folder for the report cannot be created, and
    // writePdfReport must fail before any output exists.
    const fs::path output = scratch_.path() / "Report" / "report.pdf";
    std::string error;
    EXPECT_FALSE(writePdfReport(pair_, assessment_, output.string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(output));
}

}  // namespace
}  // namespace sundrel::report
