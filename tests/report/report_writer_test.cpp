#include "report/report_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "analysis/pair_analysis.h"
#include "analysis/pair_assessment.h"
#include "assessment/rail_assessment.h"
#include "platform/xlsx_book.h"
#include "platform/xlsx_sheet.h"
#include "report/report_content.h"
#include "synth/recording_synth.h"
#include "test_support/scratch_folder.h"

namespace sundrel::report {
namespace {

namespace fs = std::filesystem;

using analysis::assessPair;
using analysis::counterpartPath;
using analysis::kFailingSectionColour;
using analysis::PairAnalysis;
using analysis::PairResult;
using analysis::Thresholds;

// A recording pair through the engine, into the workbook, and read back.
TEST(ReportWriter, WritesBothRailsOfARecordingIntoTheTemplate) {
    const sundrel::testing::ScratchFolder scratch;
    const fs::path& folder = scratch.path();
    synth::RecordingPlan plan;
    plan.lengthM = 250;
    plan.startPositionM = 1000;
    plan.startTime = "20261210223000";
    plan.lineName = "京沪线";
    plan.right.corrugations = {{450.0, 0.07}};
    const auto pair = synth::writeRecordingPair(plan, folder.string());

    const Thresholds limits = {0.1, 0.1, 0.1, 0.1};
    const PairResult analysed = PairAnalysis().analyse(pair.leftPath, limits);
    ASSERT_EQ(counterpartPath(pair.leftPath), pair.rightPath);  // whatever the folder is called
    ASSERT_EQ(analysed.rails.size(), 2u);
    EXPECT_TRUE(analysed.rails[0].analysed() && analysed.rails[1].analysed());
    const DetailTable table = detailTable(analysed);
    ASSERT_EQ(table.rowCount(), 2 * 3 + 3);

    const std::string output = reportPath(analysed.lastInfo(), folder.string());
    EXPECT_EQ(fs::path(output).filename(), "20261210223000.xlsx");
    std::string error;
    ASSERT_TRUE(writeReport(buildReportContent(analysed.lastInfo(), limits, table),
                            SUNDREL_SOURCE_TEMPLATE, output, error))
        << error;  // the Report folder is created on the way

    platform::XlsxBook book;
    ASSERT_TRUE(book.load(output));
    platform::XlsxSheet* sheet = book.sheet(0);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(1, 1), "京沪线");
    EXPECT_EQ(sheet->text(1, 6), "1km+0m--->1km+250m");
    EXPECT_EQ(sheet->text(2, 8), "300-1000mm【阈值:0.100mm】");
    EXPECT_EQ(sheet->text(4, 0), "1+0-->1+100");
    EXPECT_EQ(sheet->text(4, 1), "左轨");
    EXPECT_EQ(sheet->text(5, 1), "右轨");
    EXPECT_NE(sheet->text(5, 8), "0.00%");  // the right rail's 450 mm corrugation exceeds
    EXPECT_NE(sheet->text(5, 8), "");
    EXPECT_EQ(sheet->text(4, 8), "0.00%");
    const auto merges = sheet->mergedRanges();
    EXPECT_NE(std::find(merges.begin(), merges.end(), "A5:A6"), merges.end());
    EXPECT_NE(std::find(merges.begin(), merges.end(), "A9:A10"), merges.end());

    // The failing bands' cells are coloured as on the screen, and only they.
    int coloured = 0;
    for (int t = 2; t < table.rowCount(); ++t) {
        for (int c = 1; c < DetailTable::kColumns; ++c) {
            const bool failing = table.failing(t, c);
            EXPECT_EQ(book.cellFill(*sheet, t + 2, c),
                      failing ? std::optional<std::uint32_t>(kFailingSectionColour) : std::nullopt)
                << t << "," << c;
            coloured += failing ? 1 : 0;
        }
    }
    EXPECT_GE(coloured, 3);  // at least the right rail's 300-1000 mm band somewhere
    EXPECT_EQ(book.cellFill(*sheet, 3, 2), 0xDDEBF7u);  // the template's header keeps its own

    // A second export replaces the first; a missing template is an error.
    ASSERT_TRUE(writeReport(buildReportContent(analysed.lastInfo(), limits, table),
                            SUNDREL_SOURCE_TEMPLATE, output, error));
    EXPECT_FALSE(writeReport({}, (folder / "missing.xlsx").string(), output, error));
    EXPECT_FALSE(error.empty());
}

// A template that would unpack to gigabytes is refused, and the error says why.
TEST(ReportWriter, ATemplateTooLargeToUnpackIsRefusedWithTheReason) {
    const sundrel::testing::ScratchFolder scratch;
    const fs::path huge = scratch.path() / "report.xlsx";
    std::ofstream{huge};
    fs::resize_file(huge, platform::kXlsxMaxBookBytes + 1);  // sparse: nothing on disk
    std::string error;
    EXPECT_FALSE(writeReport({}, huge.string(), (scratch.path() / "out.xlsx").string(), error));
    EXPECT_NE(error.find(huge.string()), std::string::npos) << error;
    EXPECT_NE(error.find("解压后超过 16 MB 的部件或合计超过 64 MB"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(scratch.path() / "out.xlsx"));
}

// The acceptance and the spectrum go into the template's second and third
// sheets; a template with one sheet still gives the main report.
TEST(ReportWriter, TheAssessmentFillsItsTwoSheets) {
    const sundrel::testing::ScratchFolder scratch;
    synth::RecordingPlan plan;
    plan.lengthM = 250;
    plan.startTime = "20261210223000";
    plan.left.corrugations = {{60.0, 0.05}};
    const auto pair = synth::writeRecordingPair(plan, scratch.path().string());
    const PairResult analysed = PairAnalysis().analyse(pair.leftPath, {0.1, 0.1, 0.1, 0.1});
    const assessment::PairAssessment assessment =
        assessPair(analysed, assessment::defaultAcceptanceSettings());
    ReportContent content =
        buildReportContent(analysed.lastInfo(), analysed.thresholds, detailTable(analysed));
    addAssessmentSheets(content, assessment);
    const std::string output = scratch.file("report.xlsx");
    std::string error;
    ASSERT_TRUE(writeReport(content, SUNDREL_SOURCE_TEMPLATE, output, error)) << error;

    platform::XlsxBook book;
    ASSERT_TRUE(book.load(output));
    ASSERT_EQ(book.sheetCount(), 4u);
    platform::XlsxSheet* acceptance = book.sheet(1);
    ASSERT_NE(acceptance, nullptr);
    EXPECT_EQ(acceptance->text(2, 0), "钢轨");
    EXPECT_EQ(acceptance->text(3, 0), "左轨");
    EXPECT_EQ(acceptance->text(3, 1), "30-100mm");
    EXPECT_EQ(acceptance->text(3, 6), "不合格");
    EXPECT_EQ(book.cellFill(*acceptance, 3, 6),
              std::optional<std::uint32_t>(kFailingSectionColour));
    platform::XlsxSheet* spectrum = book.sheet(2);
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(spectrum->text(2, 3), "粗糙度级(dB)");
    EXPECT_EQ(spectrum->text(3, 1), "全程");
    EXPECT_EQ(spectrum->text(3, 2), "2000");
}

TEST(ReportTemplatePlaces, WorkingFolderThenBesideTheProgramThenTheInstallPrefix) {
    const std::vector<std::string> places = reportTemplatePlaces("/home/op/runs", "/opt/sd/bin");
    const std::vector<std::string> expected = {
        "/home/op/runs/Demo/report.xlsx",         "/opt/sd/bin/share/sundrel/Demo/report.xlsx",
        "/opt/sd/share/sundrel/Demo/report.xlsx", "/opt/share/sundrel/Demo/report.xlsx",
        "/share/sundrel/Demo/report.xlsx",        SUNDREL_INSTALLED_TEMPLATE_TEXT};
    EXPECT_EQ(places, expected);
    // Near the root, or with the program unknown, fewer places; none twice.
    EXPECT_EQ(reportTemplatePlaces("/", "/bin"),
              (std::vector<std::string>{"/Demo/report.xlsx", "/bin/share/sundrel/Demo/report.xlsx",
                                        "/share/sundrel/Demo/report.xlsx",
                                        SUNDREL_INSTALLED_TEMPLATE_TEXT}));
    EXPECT_EQ(reportTemplatePlaces("/w", ""),
              (std::vector<std::string>{"/w/Demo/report.xlsx", SUNDREL_INSTALLED_TEMPLATE_TEXT}));
}

// Run from a folder without Demo/, as a program started from a data folder:
// the build tree's copy beside the executables is found.
TEST(FindReportTemplate, FindsTheCopyBesideTheProgramFromAnyFolder) {
    const sundrel::testing::ScratchFolder scratch;
    const fs::path previous = fs::current_path();
    fs::current_path(scratch.path());
    ReportTemplate found = findReportTemplate();
    ASSERT_FALSE(found.path.empty()) << missingTemplateText(found.searched);
    EXPECT_EQ(fs::path(found.path).filename(), "report.xlsx");
    EXPECT_NE(found.path, found.searched.front());
    platform::XlsxBook book;
    EXPECT_TRUE(book.load(found.path));

    // The working folder's own template comes first.
    fs::create_directories(scratch.path() / "Demo");
    fs::copy_file(SUNDREL_SOURCE_TEMPLATE, scratch.path() / "Demo" / "report.xlsx");
    found = findReportTemplate();
    EXPECT_EQ(found.path, (scratch.path() / "Demo" / "report.xlsx").string());
    fs::current_path(previous);
}

TEST(MissingTemplateText, ListsThePlacesSearched) {
    EXPECT_EQ(missingTemplateText({"/a/Demo/report.xlsx", "/b/report.xlsx"}),
              "找不到报表模板 report.xlsx，查找过：/a/Demo/report.xlsx、/b/report.xlsx");
}

}  // namespace
}  // namespace sundrel::report
