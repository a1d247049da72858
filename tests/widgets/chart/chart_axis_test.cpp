/*
 * Tests chart axes. It covers how a standard axis plans ticks and labels for a value range drawn
 * over a given pixel length, and how the band-name axis labels its ticks. It also covers how
 * ChartAxisScale maps values to screen positions and back, and how an axis keeps its set range and
 * its zoom apart. Tick planning takes a function that measures a label's extent along the axis;
 * here it is fixed-size text, so label spacing can be checked in pixels. A fixed step sets the
 * label decimals, while an automatic step is 1, 2 or 5 times a power of ten, with labels that
 * never overlap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "widgets/chart_axis_scale.h"
#include "widgets/chart_model.h"
#include "widgets/my_chart_standard_axis.h"

namespace sundrel::widgets {
namespace {

// Labels measured as 7 pixels per character along a horizontal axis and 14
// pixels high along a vertical one.
double charWidths(const QString& label) {
    // For example, "1200" measures 4 × 7 = 28 pixels.
    return 7.0 * static_cast<double>(label.size());
}
double lineHeight(const QString&) {
    return 14.0;
}

// Collects the labels in tick order, keeping empty ones, so whole lists can be compared.
std::vector<QString> labelsOf(const ChartTickPlan& plan) {
    std::vector<QString> labels;
    for (const ChartTick& tick : plan.ticks) {
        labels.push_back(tick.label);
    }
    return labels;
}

// No two labels closer than `gap` pixels, as the plan would draw them.
void expectLabelsClear(const ChartTickPlan& plan, ChartRange range, double length,
                       const std::function<double(const QString&)>& extent, double gap) {
    // Pixels per value unit. For example, range 0..100 over 100 px gives 1 px per unit.
    const double perUnit = length / (range.maximum - range.minimum);
    const ChartTick* previous = nullptr;
    for (const ChartTick& tick : plan.ticks) {
        // Unlabelled ticks take no space, so distances are measured between labelled neighbours
        // only.
        if (tick.label.isEmpty()) {
            continue;
        }
        if (previous != nullptr) {
            const double distance = (tick.value - previous->value) * perUnit;
            // Each label is treated as centred on its tick, so neighbours need half of each extent
            // plus the gap. For example, 14 px labels with a gap of 1 need 7 + 7 + 1 = 15 px.
            EXPECT_GE(distance, (extent(tick.label) + extent(previous->label)) / 2.0 + gap)
                << previous->label.toStdString() << " / " << tick.label.toStdString();
        }
        previous = &tick;
    }
}

class StandardAxisTest : public ::testing::Test {
protected:
    ChartModel chart;
    // Members initialise in declaration order, so the chart exists before the axes are created in
    // it.
    CChartStandardAxis* bottom = chart.createStandardAxis(ChartAxisSlot::Bottom);
    CChartStandardAxis* left = chart.createStandardAxis(ChartAxisSlot::Left);
};

struct FixedStepCase {
    double step;
    ChartRange range;
    int decimals;
    std::vector<QString> labels;
};

TEST_F(StandardAxisTest, FixedStepLabelsCarryTheStepsDecimals) {
    // The decimals follow the step: 0.5 gives 1, 0.05 gives 2, and whole steps give 0. Ticks run
    // from the range's minimum to its maximum, both included.
    const FixedStepCase cases[] = {
        {0.5, {-1.0, 1.0}, 1, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
        {4.0, {0.0, 20.0}, 0, {"0", "4", "8", "12", "16", "20"}},
        {0.05, {0.0, 0.2}, 2, {"0.00", "0.05", "0.10", "0.15", "0.20"}},
        {300.0, {0.0, 1200.0}, 0, {"0", "300", "600", "900", "1200"}},
        {2.0, {0.0, 10.0}, 0, {"0", "2", "4", "6", "8", "10"}},
    };
    for (const FixedStepCase& c : cases) {
        ASSERT_TRUE(bottom->setTickStep(c.step));
        EXPECT_FALSE(bottom->isTickStepAutomatic());
        EXPECT_EQ(bottom->tickStep(), c.step);
        EXPECT_EQ(bottom->tickDecimals(), c.decimals) << c.step;
        // 2000 px leaves room for every label, so no tick loses its label.
        const ChartTickPlan plan = bottom->planTicks(c.range, 2000.0, charWidths);
        EXPECT_EQ(plan.decimals, c.decimals);
        EXPECT_EQ(labelsOf(plan), c.labels) << "step " << c.step;
    }
}

TEST_F(StandardAxisTest, AnAutomaticStepLeavesTheFixedStepStored) {
    ASSERT_TRUE(bottom->setTickStep(0.05));
    // Switching to automatic keeps the stored step and its decimals.
    bottom->setAutomaticTickStep();
    EXPECT_TRUE(bottom->isTickStepAutomatic());
    EXPECT_EQ(bottom->tickStep(), 0.05);
    EXPECT_EQ(bottom->tickDecimals(), 2);
    // Zero, negative, NaN and infinite steps are refused. The axis stays automatic and keeps its
    // stored step.
    for (const double bad : {0.0, -4.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(bottom->setTickStep(bad));
    }
    EXPECT_TRUE(bottom->isTickStepAutomatic());
    EXPECT_EQ(bottom->tickStep(), 0.05);
}

struct AutomaticCase {
    ChartRange range;
    double length;
};

TEST_F(StandardAxisTest, AutomaticStepsAreRoundAndTheirLabelsNeverOverlap) {
    // The cases cover wide, tiny, negative, far-from-zero and very short (40 px) axes.
    const AutomaticCase cases[] = {
        {{0.0, 20.0}, 1500.0},      {{0.0, 20.0}, 200.0},    {{-0.5, 0.5}, 600.0},
        {{1234.5, 1290.0}, 900.0},  {{0.0, 1e9}, 700.0},     {{1e-6, 3e-6}, 800.0},
        {{-1500.0, -500.0}, 300.0}, {{0.0, 4200.0}, 1000.0}, {{99990.0, 100010.0}, 400.0},
        {{0.0, 1.0}, 40.0},         {{0.0, 1e9}, 300.0},     {{-2e6, 2e6}, 350.0},
    };
    for (CChartStandardAxis* axis : {bottom, left}) {
        // Horizontal axes measure labels by width, vertical ones by the fixed 14 px height.
        const auto extent = axis->isHorizontal() ? charWidths : lineHeight;
        for (const AutomaticCase& c : cases) {
            const ChartTickPlan plan = axis->planTicks(c.range, c.length, extent);
            // Dividing by the step's power of ten leaves the leading digit. For example, 0.05 /
            // 10^-2 = 5 and 200 / 10^2 = 2.
            const double mantissa = plan.step / std::pow(10.0, std::floor(std::log10(plan.step)));
            EXPECT_TRUE(std::abs(mantissa - 1.0) < 1e-9 || std::abs(mantissa - 2.0) < 1e-9 ||
                        std::abs(mantissa - 5.0) < 1e-9)
                << plan.step;
            EXPECT_EQ(plan.decimals, stepDecimals(plan.step));
            for (const ChartTick& tick : plan.ticks) {
                // Ticks stay within the range, allowing a billionth of a step for rounding.
                EXPECT_GE(tick.value, c.range.minimum - plan.step * 1e-9);
                EXPECT_LE(tick.value, c.range.maximum + plan.step * 1e-9);
                EXPECT_FALSE(tick.label.isEmpty());
            }
            expectLabelsClear(plan, c.range, c.length, extent, 0.0);
            // Only axes of 200 px or more must show at least two ticks; the 40 px case may show
            // fewer.
            if (c.length >= 200.0) {
                EXPECT_GE(plan.ticks.size(), 2u) << c.range.minimum << ".." << c.range.maximum;
            }
        }
    }
}

TEST_F(StandardAxisTest, ATooDenseFixedStepLabelsRoundMultiplesOnly) {
    // Step 5 over 0..100 gives 21 ticks.
    ASSERT_TRUE(left->setTickStep(5.0));
    const ChartRange range{0.0, 100.0};
    const ChartTickPlan roomy = left->planTicks(range, 600.0, lineHeight);
    EXPECT_EQ(roomy.ticks.size(), 21u);
    for (const ChartTick& tick : roomy.ticks) {
        EXPECT_FALSE(tick.label.isEmpty());
    }
    // Over 100 px the ticks are 5 px apart, less than the 15 px two labels need with a gap of 1.
    // Every tick stays, but only multiples of 20, every 4th tick and 20 px apart, keep labels.
    const ChartTickPlan tight = left->planTicks(range, 100.0, lineHeight);
    EXPECT_EQ(tight.ticks.size(), 21u);  // every tick stays
    expectLabelsClear(tight, range, 100.0, lineHeight, 1.0);
    for (const ChartTick& tick : tight.ticks) {
        if (!tick.label.isEmpty()) {
            EXPECT_EQ(std::fmod(tick.value, 20.0), 0.0) << tick.value;  // 4th ticks
        }
    }
    // Zoomed far out: ticks thinned to multiples of the step, not millions.
    const ChartTickPlan far = left->planTicks({0.0, 1e7}, 500.0, lineHeight);
    // 0..1e7 at step 5 would be two million ticks. The plan must hold at most 200, each still on a
    // multiple of 5.
    EXPECT_LE(far.ticks.size(), 200u);
    for (const ChartTick& tick : far.ticks) {
        EXPECT_EQ(std::fmod(tick.value, 5.0), 0.0);
    }
}

TEST(BandNameAxis, NamesTheFourBandsAtTheirTicks) {
    ChartModel chart;
    auto* axis = chart.createAxis<CMyChartStandardAxis>(ChartAxisSlot::Bottom);
    // Step 1 over 0..5 gives ticks 0 to 5, and only 1 to 4 carry band names.
    ASSERT_TRUE(axis->setTickStep(1.0));
    axis->setRange(0.0, 5.0);
    const ChartTickPlan plan = axis->planTicks({0.0, 5.0}, 800.0, charWidths);
    EXPECT_EQ(labelsOf(plan),
              (std::vector<QString>{"", "30-100mm", "100-300mm", "300-1000mm", "1000-3000mm", ""}));

    // A value goes to its nearest tick, halves rounding up: 0.5 goes to 1, 1.6 to 2, and 4.5 to 5,
    // which has no name. Values outside the bands, huge values and NaN give an empty label.
    const std::pair<double, const char*> values[] = {
        {1.6, "100-300mm"},    {0.5, "30-100mm"}, {0.49, ""},
        {4.49, "1000-3000mm"}, {4.5, ""},         {-0.6, ""},
        {2.0, "100-300mm"},    {1e300, ""},       {std::numeric_limits<double>::quiet_NaN(), ""}};
    for (const auto& [value, label] : values) {
        EXPECT_EQ(axis->tickLabel(value, 0), QString(label)) << value;
    }
}

struct MappingCase {
    bool horizontal;
    bool inverted;
    double value;
    double screen;
};

TEST(AxisScale, MapsLinearlyFromTheStartOrBackFromTheEndWhenInverted) {
    // Range 0..10 over pixels 100..300: 20 pixels per unit.
    const MappingCase cases[] = {
        {true, false, 0.0, 100.0},  {true, false, 10.0, 300.0},  {true, false, 2.5, 150.0},
        {true, true, 0.0, 300.0},   {true, true, 10.0, 100.0},   {true, true, 2.5, 250.0},
        {false, false, 0.0, 300.0}, {false, false, 10.0, 100.0}, {false, false, 2.5, 250.0},
        {false, true, 0.0, 100.0},  {false, true, 2.5, 150.0},   {true, false, -1.0, 80.0},
    };
    // Horizontal axes count from first toward last, vertical ones from last back toward first.
    // Inverting reverses the direction. For example, 2.5 maps to 100 + 2.5 × 20 = 150, and when
    // inverted to 300 − 50 = 250. -1 extrapolates to 80.
    for (const MappingCase& c : cases) {
        ChartAxisScale scale;
        scale.range = {0.0, 10.0};
        scale.first = 100.0;
        scale.last = 300.0;
        scale.horizontal = c.horizontal;
        scale.inverted = c.inverted;
        EXPECT_DOUBLE_EQ(scale.toScreen(c.value), c.screen)
            << c.horizontal << c.inverted << " " << c.value;
        // The reverse mapping must recover the value, including -1 outside the range.
        EXPECT_DOUBLE_EQ(scale.toValue(c.screen), c.value);
    }
}

TEST(AxisRange, SetRangeIsWhatIsShownAndWhatAZoomReturnsTo) {
    ChartModel chart;
    auto* axis = chart.createStandardAxis(ChartAxisSlot::Bottom);
    EXPECT_TRUE(axis->isAutomaticRange());
    const ChartRange data{3.0, 7.0};
    // An automatic range shows the data's own range.
    EXPECT_DOUBLE_EQ(axis->displayedRange(data).minimum, 3.0);

    ASSERT_TRUE(axis->setRange(20.0, 0.0));  // either order
    EXPECT_FALSE(axis->isAutomaticRange());
    EXPECT_EQ(axis->range().minimum, 0.0);
    EXPECT_EQ(axis->range().maximum, 20.0);
    EXPECT_DOUBLE_EQ(axis->displayedRange(data).maximum, 20.0);

    // The zoom is a displayed range separate from the set range.
    ASSERT_TRUE(axis->zoomTo({5.0, 6.0}));
    EXPECT_DOUBLE_EQ(axis->displayedRange(data).minimum, 5.0);
    EXPECT_EQ(axis->range().maximum, 20.0);  // the view's range is kept
    axis->resetZoom();
    EXPECT_DOUBLE_EQ(axis->displayedRange(data).maximum, 20.0);

    ASSERT_TRUE(axis->zoomTo({5.0, 6.0}));
    axis->setRange(2.0, 22.0);  // a new range from the view ends the zoom
    EXPECT_FALSE(axis->isZoomed());
    EXPECT_DOUBLE_EQ(axis->displayedRange(data).minimum, 2.0);

    // An infinite end and an empty zoom are both refused, leaving the range at 2..22.
    EXPECT_FALSE(axis->setRange(0.0, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(axis->zoomTo({4.0, 4.0}));
    EXPECT_EQ(axis->range().minimum, 2.0);

    axis->setRange(5.0, 5.0);  // an empty range is widened, never divided by
    // With no data, the single-point range must still come out with 5 strictly inside it.
    const ChartRange widened = axis->displayedRange(std::nullopt);
    EXPECT_LT(widened.minimum, 5.0);
    EXPECT_GT(widened.maximum, 5.0);
}

}  // namespace
}  // namespace sundrel::widgets
