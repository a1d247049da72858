/*
 * Tests the point storage of chart series made by a ChartModel: single and bulk appends, removal
 * from the front, the back or all of it, the point orderings, lookup of the nearest point by X,
 * and the X and Y extents. Most tests use the fixture's one line series; a few build their own
 * model so that no state carries over between cases. Points are read back by index, by the points
 * view, or through xsOf, which gives the stored order as a plain vector. Later tests give a series
 * X and Y columns held by shared_ptr. They check that these read, search, range and envelope like
 * copied points, and that the first change swaps the shared columns for a copy. One test checks
 * that scrolling a long curve moves no more points than it removes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "widgets/chart_model.h"

namespace sundrel::widgets {
namespace {

// Reads the X of each point in stored order, so a test can compare both the values and their order
// with a single vector comparison.
std::vector<double> xsOf(const CChartXYSerie& serie) {
    std::vector<double> xs;
    for (const SChartXYPoint& p : serie.points()) {
        xs.push_back(p.X);
    }
    return xs;
}

// Each test gets a fresh model with one line series; curve is declared after chart, so it is
// initialised from an already constructed model.
class SerieTest : public ::testing::Test {
protected:
    ChartModel chart;
    CChartLineSerie* curve = chart.createLineSerie();
};

TEST_F(SerieTest, RemovingFromTheFrontKeepsTheRestInOrder) {
    // Both orderings are tried, and because x rises they must give the same result: after dropping
    // 100 points, point i holds (100 + i, 2(100 + i)), e.g. point 0 is (100, 200).
    for (const ChartPointOrdering ordering : {ChartPointOrdering::None, ChartPointOrdering::ByX}) {
        // The same fixture curve is reused for the second ordering, so the first pass's leftovers
        // are cleared first.
        curve->removeAllPoints();
        curve->setPointOrdering(ordering);
        std::vector<double> x(1000);
        std::iota(x.begin(), x.end(), 0.0);
        std::vector<double> y(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            y[i] = 2.0 * x[i];
        }
        curve->addPoints(x.data(), y.data(), x.size());
        curve->removeFirstPoints(100);
        ASSERT_EQ(curve->pointCount(), 900u);
        for (std::size_t i = 0; i < 900; ++i) {
            ASSERT_EQ(curve->point(i).X, static_cast<double>(100 + i));
            ASSERT_EQ(curve->point(i).Y, 2.0 * static_cast<double>(100 + i));
        }
        curve->removeFirstPoints(5000);  // more than there are
        EXPECT_EQ(curve->pointCount(), 0u);
    }
}

TEST_F(SerieTest, BulkAddAppendsEveryPairInOneCallAfterThePointsThere) {
    curve->setPointOrdering(ChartPointOrdering::None);
    curve->addPoint(100.0, -1.0);
    const double x[] = {3.0, 1.0, 2.0};
    const double y[] = {30.0, 10.0, 20.0};
    // The counter is read just before the bulk add, so the check below sees exactly the redraws
    // caused by adding three pairs.
    const std::uint64_t before = chart.redrawCount();
    curve->addPoints(x, y, 3);
    EXPECT_EQ(chart.redrawCount(), before + 1);                            // one call, one redraw
    EXPECT_EQ(xsOf(*curve), (std::vector<double>{100.0, 3.0, 1.0, 2.0}));  // insertion order
    EXPECT_EQ(curve->point(2).Y, 10.0);

    // A null X array and a zero count are each expected to add nothing, so the count stays at 4.
    curve->addPoints(nullptr, y, 3);
    curve->addPoints(x, y, 0);
    EXPECT_EQ(curve->pointCount(), 4u);
    EXPECT_TRUE(std::isnan(curve->point(4).X));  // beyond the points
}

TEST_F(SerieTest, SortedByXByDefaultWithEqualKeysInArrivalOrder) {
    // A new series sorts by X; the two points at X = 5 keep their arrival order, so their Ys read
    // 0 and then 2.
    EXPECT_EQ(curve->pointOrdering(), ChartPointOrdering::ByX);
    curve->addPoint(5.0, 0.0);
    curve->addPoint(1.0, 1.0);
    curve->addPoint(5.0, 2.0);
    curve->addPoint(3.0, 3.0);
    EXPECT_EQ(xsOf(*curve), (std::vector<double>{1.0, 3.0, 5.0, 5.0}));
    EXPECT_EQ(curve->point(2).Y, 0.0);
    EXPECT_EQ(curve->point(3).Y, 2.0);

    const double x[] = {4.0, 0.0, 6.0};
    const double y[] = {0.0, 0.0, 0.0};
    // In a ByX series, the unordered batch 4, 0, 6 is expected to land in sorted place among the
    // existing points rather than at the end.
    curve->addPoints(x, y, 3);
    EXPECT_EQ(xsOf(*curve), (std::vector<double>{0.0, 1.0, 3.0, 4.0, 5.0, 5.0, 6.0}));

    // Switching to ByY reorders the points already there; only non-decreasing Y is checked,
    // because several points share Y = 0 and no order among ties is expected.
    curve->setPointOrdering(ChartPointOrdering::ByY);
    for (std::size_t i = 1; i < curve->pointCount(); ++i) {
        EXPECT_LE(curve->point(i - 1).Y, curve->point(i).Y);
    }
}

TEST_F(SerieTest, NearestByXFindsTheClosestPointInAnyOrder) {
    struct Case {
        std::vector<double> x;
        double at;
        std::optional<std::size_t> nearest;
    };
    // A query between two points goes to the closer one (1.4 gives 1, 1.6 gives 2) and one beyond
    // either end goes to that end. On {0, 5, 1, 4} at 3.8 the distances are 3.8, 1.2, 2.8 and 0.2,
    // so index 3 wins. An empty series, a NaN query or all-NaN X values give no result.
    const Case cases[] = {
        {{0, 1, 2, 3}, 1.4, 1},          {{0, 1, 2, 3}, 1.6, 2},  {{0, 1, 2, 3}, -5, 0},
        {{0, 1, 2, 3}, 99, 3},           {{3, 2, 1, 0}, 0.9, 2},  {{3, 2, 1, 0}, 7, 0},
        {{0, 5, 1, 4}, 3.8, 3},          {{}, 1.0, std::nullopt}, {{0, 1}, NAN, std::nullopt},
        {{NAN, NAN}, 1.0, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case gets its own model and keeps points unsorted, so the expected indices refer
        // straight to the order in c.x.
        ChartModel own;
        auto* serie = own.createLineSerie();
        serie->setPointOrdering(ChartPointOrdering::None);
        for (const double x : c.x) {
            serie->addPoint(x, 0.0);
        }
        EXPECT_EQ(serie->nearestByX(c.at), c.nearest) << c.at;
    }
}

TEST_F(SerieTest, RemoveLastAndRemoveAll) {
    curve->setPointOrdering(ChartPointOrdering::None);
    curve->addPoint(1.0, 1.0);
    curve->addPoint(2.0, 2.0);
    curve->removeLastPoint();
    EXPECT_EQ(xsOf(*curve), (std::vector<double>{1.0}));
    curve->removeLastPoint();
    curve->removeLastPoint();  // on an empty series: nothing
    EXPECT_EQ(curve->pointCount(), 0u);
    curve->addPoint(3.0, 3.0);
    curve->removeAllPoints();
    EXPECT_EQ(curve->pointCount(), 0u);
}

// The real-time view's steady state: each batch appends k points to a long
// curve and removes k from its front. The points moved by the removals stay
// below the points removed, so a batch costs O(k), however long the curve.
TEST_F(SerieTest, ScrollingBatchesMoveFewerPointsThanTheyRemove) {
    curve->setPointOrdering(ChartPointOrdering::None);
    constexpr std::size_t kLength = 10000;
    constexpr std::size_t kBatch = 500;
    std::vector<double> x(kLength);
    std::iota(x.begin(), x.end(), 0.0);
    // The same array is passed as X and Y, so every point is (i, i).
    curve->addPoints(x.data(), x.data(), kLength);
    // next is the X of the first point of the coming batch: 10000, then 10500, and so on. After
    // 400 batches it is 210000, so the curve left runs from 200000 to 209999.
    double next = kLength;
    std::size_t removed = 0;
    for (int batch = 0; batch < 400; ++batch) {
        std::vector<double> bx(kBatch);
        std::iota(bx.begin(), bx.end(), next);
        next += kBatch;
        curve->addPoints(bx.data(), bx.data(), kBatch);
        curve->removeFirstPoints(kBatch);
        removed += kBatch;
        ASSERT_EQ(curve->pointCount(), kLength);
    }
    // 400 batches of 500 remove 200000 points in all; the points moved while the freed front is
    // reclaimed must not exceed that.
    EXPECT_LE(curve->movedPoints(), removed);
    EXPECT_GT(curve->movedPoints(), 0u);  // the dead prefix is reclaimed
    const auto points = curve->points();
    EXPECT_EQ(points.front().X, next - kLength);
    EXPECT_EQ(points.back().X, next - 1.0);
    for (std::size_t i = 1; i < points.size(); ++i) {
        ASSERT_EQ(points[i].X, points[i - 1].X + 1.0);  // contiguous and in order
    }
}

// Shared columns are shown as they are, without a copy, and read, range and
// draw as copied points do; the first change copies them and leaves the
// columns alone.
TEST_F(SerieTest, SharedColumnsReadAsCopiedPointsAndAreCopiedOnChange) {
    auto x = std::make_shared<std::vector<double>>(5000);
    auto y = std::make_shared<std::vector<double>>(5000);
    for (std::size_t i = 0; i < x->size(); ++i) {
        (*x)[i] = 100.0 - 0.02 * static_cast<double>(i);  // a backward run: X falls
        (*y)[i] = std::sin(0.01 * static_cast<double>(i));
    }
    // copied receives the same values through addPoints, so every reading of the shared series can
    // be checked against copied storage.
    CChartLineSerie* copied = chart.createLineSerie();
    for (CChartXYSerie* serie :
         {static_cast<CChartXYSerie*>(curve), static_cast<CChartXYSerie*>(copied)}) {
        // Both series keep points unsorted, so the falling X column is shown as given and not
        // sorted.
        serie->setPointOrdering(ChartPointOrdering::None);
    }
    curve->sharePoints(x, y);
    copied->addPoints(x->data(), y->data(), x->size());
    EXPECT_TRUE(curve->sharesPoints());
    // A count of 2 (the test's pointer plus the series) shows that the series holds the column
    // itself and did not copy it.
    EXPECT_EQ(x.use_count(), 2);
    EXPECT_EQ(curve->pointCount(), 5000u);
    EXPECT_EQ(xsOf(*curve), xsOf(*copied));
    EXPECT_EQ(curve->point(4999).Y, (*y)[4999]);
    EXPECT_EQ(curve->nearestByX(50.005), copied->nearestByX(50.005));
    EXPECT_EQ(curve->extent(false)->maximum, copied->extent(false)->maximum);
    // Compares the Y envelope over the same point range on both series; the shared one must give
    // the same low and high.
    const ChartYRange shared = curve->envelopeIndex().range(curve->points(), 10, 4000);
    const ChartYRange own = copied->envelopeIndex().range(copied->points(), 10, 4000);
    EXPECT_EQ(shared.low, own.low);
    EXPECT_EQ(shared.high, own.high);
    // X falls steadily across the shared column, and the envelope index is expected to report it
    // as monotonic.
    EXPECT_TRUE(curve->envelopeIndex().isMonotonic());

    // The first change lets go of the shared column, which drops the count back to 1. The point is
    // added to a copy, and the test's 5000 values stay untouched.
    curve->addPoint(-1.0, 7.0);
    EXPECT_FALSE(curve->sharesPoints());
    EXPECT_EQ(x.use_count(), 1);
    EXPECT_EQ(curve->pointCount(), 5001u);
    EXPECT_EQ(x->size(), 5000u);

    // Sorted by X, a falling run is copied and sorted; a rising one stays shared.
    curve->setPointOrdering(ChartPointOrdering::ByX);
    curve->sharePoints(x, y);
    // Under ByX a falling column cannot be shown as stored, so it is copied and sorted. Point 0
    // becomes the smallest X, x->back() = 100 − 0.02 × 4999 = 0.02.
    EXPECT_FALSE(curve->sharesPoints());
    EXPECT_EQ(curve->point(0).X, x->back());
    // Reversing the column in place makes X rise, so sharing it again under ByX is expected to
    // keep the reference.
    std::reverse(x->begin(), x->end());
    curve->sharePoints(x, y);
    EXPECT_TRUE(curve->sharesPoints());
}

// Y values kept as floats read as those floats, widened: point for point,
// in their order, nearest, extent and envelope as the doubles they make; the
// first change copies them.
TEST_F(SerieTest, FloatColumnsReadAsTheirValuesWidened) {
    auto x = std::make_shared<std::vector<double>>(5000);
    auto y = std::make_shared<std::vector<float>>(5000);
    // widened holds each float converted to double: the values a series given double Ys would show
    // for the same data.
    auto widened = std::make_shared<std::vector<double>>(5000);
    for (std::size_t i = 0; i < x->size(); ++i) {
        (*x)[i] = 100.0 + 0.02 * static_cast<double>(i);
        (*y)[i] = static_cast<float>(0.1 * std::sin(0.013 * static_cast<double>(i)));
        (*widened)[i] = static_cast<double>((*y)[i]);
    }
    CChartLineSerie* doubles = chart.createLineSerie();
    curve->sharePoints(x, y);
    doubles->sharePoints(x, widened);
    EXPECT_TRUE(curve->sharesPoints());
    EXPECT_EQ(y.use_count(), 2);
    const ChartPoints points = curve->points();
    // The float column is read in place, so the view exposes the float address and has no double Y
    // address.
    EXPECT_EQ(points.yFloatAddress(0), y->data());
    EXPECT_EQ(points.yAddress(0), nullptr);
    ASSERT_EQ(points.size(), 5000u);
    const ChartPoints expected = doubles->points();
    EXPECT_TRUE(
        std::equal(points.begin(), points.end(), expected.begin(), expected.end(),
                   [](SChartXYPoint a, SChartXYPoint b) { return a.X == b.X && a.Y == b.Y; }));
    // subspan(4000, 10) covers points 4000 to 4009, so tail[3] is point 4003 and tail.back() is
    // point 4009.
    const ChartPoints tail = points.subspan(4000, 10);
    EXPECT_EQ(tail[3].Y, (*widened)[4003]);
    EXPECT_EQ(tail.back().X, (*x)[4009]);
    EXPECT_EQ(curve->nearestByX(150.005), doubles->nearestByX(150.005));
    EXPECT_EQ(curve->extent(false)->minimum, doubles->extent(false)->minimum);
    // Compares the envelope over the whole series, an inner run and the narrow span 777 to 778
    // against the series holding widened doubles.
    for (const auto& [first, end] :
         {std::pair{0u, 5000u}, std::pair{10u, 4000u}, std::pair{777u, 778u}}) {
        const ChartYRange a = curve->envelopeIndex().range(points, first, end);
        const ChartYRange b = doubles->envelopeIndex().range(expected, first, end);
        EXPECT_EQ(a.low, b.low) << first;
        EXPECT_EQ(a.high, b.high) << first;
    }

    // The copy made on change widens the floats, so point 4999 reads its widened value and the new
    // point keeps its 7.0.
    curve->addPoint(300.0, 7.0);
    EXPECT_FALSE(curve->sharesPoints());
    EXPECT_EQ(y.use_count(), 1);
    ASSERT_EQ(curve->pointCount(), 5001u);
    EXPECT_EQ(curve->point(4999).Y, (*widened)[4999]);
    EXPECT_EQ(curve->point(5000).Y, 7.0);
}

// extent(true) covers X and extent(false) covers Y. An empty series has neither. The NaN X is left
// out of the X extent (2 to 4), while that point's Y of 9 still sets the Y maximum.
TEST(SerieExtent, IgnoresNonFiniteValuesAndBarsIncludeAFixedBaseLine) {
    ChartModel chart;
    auto* curve = chart.createLineSerie();
    EXPECT_FALSE(curve->extent(true).has_value());
    curve->addPoint(2.0, 5.0);
    curve->addPoint(std::nan(""), 9.0);
    curve->addPoint(4.0, -1.0);
    ASSERT_TRUE(curve->extent(true).has_value());
    EXPECT_EQ(curve->extent(true)->minimum, 2.0);
    EXPECT_EQ(curve->extent(true)->maximum, 4.0);
    EXPECT_EQ(curve->extent(false)->maximum, 9.0);

    auto* bars = chart.createBarSerie();
    bars->addPoint(1.0, 3.0);
    EXPECT_EQ(bars->extent(false)->minimum, 3.0);  // automatic base: the axis decides
    // A fixed base line at 0 stretches the bar's Y extent down to 0, while its X extent stays at
    // the bar's X of 1.
    bars->setBaseLine(false, 0.0);
    EXPECT_EQ(bars->extent(false)->minimum, 0.0);
    EXPECT_EQ(bars->extent(true)->minimum, 1.0);
}

}  // namespace
}  // namespace sundrel::widgets
