// Stretches merged into grinding jobs: near ones joined, short ones widened,
// failing jobs before forecast ones.
#include <gtest/gtest.h>

#include "runs/grinding_plan.h"

namespace sundrel::runs {
namespace {

using recording::RailSide;

PlannedStretch stretch(const char* line, double fromM, RailSide side, std::size_t band,
                       double severity, std::optional<double> crossingDay = std::nullopt) {
    PlannedStretch s;
    s.line = line;
    s.fromM = fromM;
    s.toM = fromM + 100;
    s.side = side;
    s.band = band;
    s.severity = severity;
    s.failsNow = !crossingDay;
    s.crossingDay = crossingDay;
    s.runs = {static_cast<std::int64_t>(fromM / 100)};
    return s;
}

TEST(GrindingPlan, NearStretchesAreOneJobAndJobsAreRanked) {
    PlanSettings settings;
    settings.joinGapM = 50;
    settings.shortestJobM = 250;
    const std::vector<GrindJob> jobs = mergeIntoJobs(
        {
            // 京沪线: 1000-1200 on both rails, then 1240-1340 (a 40 m gap).
            stretch("京沪线", 1000, RailSide::Left, 0, 0.5),
            stretch("京沪线", 1100, RailSide::Right, 2, 2.0),
            stretch("京沪线", 1240, RailSide::Left, 0, 0.2),
            // 60 m on: a job of its own, forecast, widened to 250 m.
            stretch("京沪线", 1400, RailSide::Left, 1, -0.2, 21000),
            // 京广线: forecast earlier than the one above.
            stretch("京广线", 500, RailSide::Right, 0, -0.1, 20900),
            // Failing, less severe than 京沪线's first job.
            stretch("京广线", 900, RailSide::Left, 3, 1.0),
        },
        settings);
    ASSERT_EQ(jobs.size(), 4u);
    struct Expected {
        const char* line;
        double fromM;
        double toM;
        bool failsNow;
    };
    const Expected expected[] = {{"京沪线", 1000, 1340, true},
                                 {"京广线", 825, 1075, true},
                                 {"京广线", 425, 675, false},
                                 {"京沪线", 1325, 1575, false}};
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(jobs[i].line, expected[i].line) << i;
        EXPECT_DOUBLE_EQ(jobs[i].fromM, expected[i].fromM) << i;
        EXPECT_DOUBLE_EQ(jobs[i].toM, expected[i].toM) << i;
        EXPECT_DOUBLE_EQ(jobs[i].lengthM, expected[i].toM - expected[i].fromM) << i;
        EXPECT_EQ(jobs[i].failsNow, expected[i].failsNow) << i;
    }
    EXPECT_EQ(jobs[0].rails, (std::vector<RailSide>{RailSide::Left, RailSide::Right}));
    EXPECT_EQ(jobs[0].bands, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(jobs[0].runs, (std::vector<std::int64_t>{10, 11, 12}));
    EXPECT_DOUBLE_EQ(jobs[0].severity, 2.0);
    EXPECT_DOUBLE_EQ(*jobs[2].earliestCrossingDay, 20900);
}

}  // namespace
}  // namespace sundrel::runs
