// The acceptance sheet of a grinding job from runs before and after it: the
// ground stretch passes, the one left alone still fails, and a km-post
// typed metres off still matches stretch to stretch.
#include <gtest/gtest.h>

#include "analysis/pair_analysis.h"
#include "analysis/pair_assessment.h"
#include "report/acceptance_sheet_report.h"
#include "run_fixtures.h"
#include "runs/acceptance_sheet.h"

namespace sundrel::runs {
namespace {

// 1 km of rough track from K12; 60 mm waves of 0.06 mm on the left rail at
// 300-500 m and 700-800 m before the job, the first ground away after it.
synth::RecordingPlan track(const std::string& time, bool ground, double typedOffM) {
    synth::RecordingPlan p = testing::plan(time, 12000 + typedOffM, 1000);
    p.left.corrugations = {{60, 0.03, 700, 800}};
    if (!ground) {
        p.left.corrugations.push_back({60, 0.03, 300, 500});
    }
    p.right.corrugations.clear();
    p.left.roughnessMm = p.right.roughnessMm = 0.004;
    return p;
}

StoredRun stored(const synth::RecordingPlan& plan, const std::string& folder) {
    const auto files = synth::writeRecordingPair(plan, folder);
    const auto pair = analysis::PairAnalysis().analyse(files.leftPath, {0.1, 0.1, 0.1, 0.1});
    return storedRunOf(pair, analysis::assessPair(pair, assessment::defaultAcceptanceSettings()),
                       "2026-12-13T10:00:00Z");
}

const SheetRow* rowOf(const AcceptanceSheet& sheet, const std::string& range) {
    for (const SheetRow& row : sheet.rows) {
        if (row.side == recording::RailSide::Left && row.band == 0 && row.range == range) {
            return &row;
        }
    }
    return nullptr;
}

TEST(AcceptanceSheet, TheGroundStretchPassesAfterAndTheRestIsAsItWas) {
    const sundrel::testing::ScratchFolder scratch;
    const StoredRun before = stored(track("20261101220000", false, 0), scratch.file("before"));
    // Measured after the job with the start typed 4 m short.
    const StoredRun after = stored(track("20261201220000", true, -4), scratch.file("after"));
    const SheetPeople people{"打磨一队", "二班", "王工"};

    const AcceptanceSheet job = acceptanceSheet(before, after, 12296, 12496, people);
    EXPECT_TRUE(job.passes);
    ASSERT_EQ(job.rows.size(), 2u * 2 * 4) << "two rails, two stretches, four bands";
    for (const char* range : {"12+296-->12+396", "12+396-->12+496"}) {
        const SheetRow* row = rowOf(job, range);
        ASSERT_NE(row, nullptr) << range;
        // Matched with the before run's corrugated stretch despite the 4 m.
        EXPECT_GT(*row->beforeMm, 0.05) << range;
        EXPECT_LT(*row->afterMm, 0.02) << range;
        EXPECT_TRUE(row->judged);
        EXPECT_TRUE(row->passes);
    }
    ASSERT_EQ(job.groundM.size(), 2u);
    EXPECT_NEAR(job.groundM[0].second, 200, 0.05) << "to the last sample of each stretch";

    // 700-800 m was not ground: it fails after as before.
    const AcceptanceSheet untouched = acceptanceSheet(before, after, 12696, 12796, people);
    EXPECT_FALSE(untouched.passes);
    const SheetRow* row = rowOf(untouched, "12+696-->12+796");
    ASSERT_NE(row, nullptr);
    EXPECT_GT(*row->afterMm, 0.05);
    EXPECT_FALSE(row->passes);

    // The printed table marks the failing rows; the header names the job.
    const report::VerdictTable table = report::sheetTable(untouched);
    EXPECT_EQ(table.text[1].back(), "不合格");
    EXPECT_TRUE(table.failing(1, table.text[1].size() - 1));
    EXPECT_EQ(table.text[4].back(), "未评判") << "1000-3000 mm has no limit";
    const report::TextTable header = report::sheetHeaderTable(untouched);
    EXPECT_EQ(header[2][1], "K12+696.00 -- K12+796.00");
    EXPECT_EQ(header[7][1], "王工");
}

}  // namespace
}  // namespace sundrel::runs
