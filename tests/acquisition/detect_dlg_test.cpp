/*
 * Tests the live measurement view CDetcetDlg by feeding it panel messages. The fixture builds the
 * view lazily on a fake context, so a test can change settings first. send packs a code, data
 * pointer and count into a message, and batch hands over a copy of the bytes that is zeroed once
 * the call returns. With unit slopes and zero intercepts each plotted Y is the raw sensor word,
 * and each frame adds kEncoder metres of X. The cases cover chart styling, per-side frame
 * assembly, the display window, redraw counts, and settings that are taken only at a Clear.
 */
#include "acquisition/ui/detect_dlg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/panel_codes.h"
#include "test_support/fake_panel_context.h"
#include "widgets/chart_ctrl.h"
#include "widgets/chart_legend.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_standard_axis.h"
#include "widgets/chart_title.h"

namespace sundrel::acquisition {
namespace {

using widgets::CChartCtrl;
using widgets::CChartStandardAxis;
using widgets::ChartAxisSlot;

// Metres per frame: frame i of a side is drawn at X = i × 0.02.
constexpr double kEncoder = 0.02;

// Frame i carries the words i, i + 1000, i + 2000, i + 3000.
std::vector<std::uint8_t> stream(recording::RailSide side, std::size_t frames,
                                 std::size_t first = 0) {
    // Frame 9 of a side therefore plots 9, 1009, 2009 and 3009 on its four curves.
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = first; i < first + frames; ++i) {
        const auto w = static_cast<std::uint16_t>(i);
        const auto frame = recording::makeFrame(
            side, {w, static_cast<std::uint16_t>(w + 1000), static_cast<std::uint16_t>(w + 2000),
                   static_cast<std::uint16_t>(w + 3000)});
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

class DetectDlgTest : public ::testing::Test {
protected:
    // Unit slopes and zero intercepts make every curve value the raw word. The bottom axis starts
    // at 0..20 m and the display window at 1000 frames.
    DetectDlgTest() {
        settings_.dEncoder = kEncoder;
        settings_.nSerialReserveData = 1000;
        settings_.dXmin = 0;
        settings_.dXmax = 20;
        settings_.dYmin = -7;  // not used by this view
        settings_.dYmax = 2;
        for (int k = 0; k < 4; ++k) {
            settings_.leftEddy[k].slope = 1.0;
            settings_.leftEddy[k].intercept = 0.0;
            settings_.rightEddy[k].slope = 1.0;
            settings_.rightEddy[k].intercept = 0.0;
        }
    }

    // Built on first use, so settings changed earlier in a test are read at construction.
    CDetcetDlg& view() {
        if (view_ == nullptr) {
            view_ = std::make_unique<CDetcetDlg>(fake_.context);
        }
        return *view_;
    }

    void send(core::PanelCode code, std::intptr_t lparam = 0, const void* data = nullptr,
              std::size_t count = 0) {
        view().handlePanelMessage(
            {static_cast<std::uintptr_t>(code), reinterpret_cast<std::uintptr_t>(data), 0, count},
            lparam);
    }
    void start() { send(core::PanelCode::Clear); }
    void batch(recording::RailSide side, const std::vector<std::uint8_t>& bytes) {
        // The batch lives only for the call, as a worker's buffer does.
        std::vector<std::uint8_t> copy = bytes;
        send(core::PanelCode::AcquisitionBatch, static_cast<std::intptr_t>(side), copy.data(),
             copy.size());
        // The bytes are zeroed after the call, so the checks only pass if the view took what it
        // needed during the call.
        std::fill(copy.begin(), copy.end(), std::uint8_t{0});
    }

    CChartCtrl& chart(recording::RailSide side) { return *view().chart(side); }
    CChartStandardAxis& axis(recording::RailSide side, ChartAxisSlot slot) {
        return *static_cast<CChartStandardAxis*>(chart(side).axis(slot));
    }
    // Returns sensor 1's point count and checks that all four curves hold the same number.
    std::size_t points(recording::RailSide side) {
        const std::size_t n = view().curve(side, 0)->pointCount();
        for (std::size_t k = 1; k < 4; ++k) {
            EXPECT_EQ(view().curve(side, k)->pointCount(), n) << "curve " << k;
        }
        return n;
    }
    std::pair<double, double> bottomRange(recording::RailSide side) {
        const auto range = axis(side, ChartAxisSlot::Bottom).range();
        return {range.minimum, range.maximum};
    }

    sundrel::testing::FakePanelContext fake_;
    core::SettingsRecord& settings_ = fake_.settings;
    std::unique_ptr<CDetcetDlg> view_;
};

// The left axis runs 0..10, five times dYmax of 2, and after construction each chart has been
// redrawn once.
TEST_F(DetectDlgTest, EachRailGetsAChartOfFourSensorCurves) {
    const struct {
        recording::RailSide side;
        const char* title;
    } charts[] = {{recording::RailSide::Left, "左 轨 实 时 测 量 数 据"},
                  {recording::RailSide::Right, "右 轨 实 时 测 量 数 据"}};
    const char* names[] = {"传感器1#", "传感器2#", "传感器3#", "传感器4#"};
    const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                              QColor(0, 0, 0)};
    const QColor green(0, 199, 140);
    for (const auto& c : charts) {
        SCOPED_TRACE(c.title);
        CChartCtrl& ch = chart(c.side);
        EXPECT_EQ(ch.edgeStyle(), 8u);
        EXPECT_EQ(ch.borderColor(), green);
        EXPECT_TRUE(ch.title()->isVisible());
        EXPECT_EQ(ch.title()->lines(), QStringList{QString::fromUtf8(c.title)});
        EXPECT_EQ(ch.title()->font().face, QString::fromUtf8("微软雅黑"));
        EXPECT_EQ(ch.title()->font().sizeTenths, 120);
        EXPECT_FALSE(ch.title()->font().bold);
        EXPECT_EQ(ch.title()->color(), QColor(Qt::black));

        CChartStandardAxis& bottom = axis(c.side, ChartAxisSlot::Bottom);
        EXPECT_FALSE(bottom.isAutomaticRange());
        EXPECT_EQ(bottomRange(c.side), std::make_pair(0.0, 20.0));
        EXPECT_FALSE(bottom.isTickStepAutomatic());
        EXPECT_EQ(bottom.tickStep(), 4.0);
        EXPECT_EQ(bottom.tickDecimals(), 0);
        EXPECT_EQ(bottom.title()->text(), QString::fromUtf8("运行距离/m"));
        EXPECT_EQ(bottom.title()->font().face, QString::fromUtf8("微软雅黑"));
        EXPECT_EQ(bottom.color(), green);

        CChartStandardAxis& left = axis(c.side, ChartAxisSlot::Left);
        EXPECT_FALSE(left.isAutomaticRange());
        EXPECT_EQ(left.range().minimum, 0.0);
        EXPECT_EQ(left.range().maximum, 10.0);  // 5 x dYmax
        EXPECT_TRUE(left.isTickStepAutomatic());
        EXPECT_EQ(left.title()->text(), QString::fromUtf8("距离/mm"));
        EXPECT_EQ(left.title()->font().sizeTenths, 120);
        EXPECT_EQ(left.color(), green);

        ASSERT_EQ(ch.seriesCount(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            const widgets::CChartLineSerie* curve = view().curve(c.side, k);
            EXPECT_EQ(ch.serie(k), curve);
            EXPECT_EQ(curve->name(), QString::fromUtf8(names[k]));
            EXPECT_EQ(curve->color(), colours[k]);
            EXPECT_EQ(curve->lineWidth(), 3);
            EXPECT_EQ(curve->pointOrdering(), widgets::ChartPointOrdering::None);
        }

        const widgets::CChartLegend& legend = *ch.legend();
        EXPECT_TRUE(legend.isVisible());
        EXPECT_TRUE(legend.isDocked());
        EXPECT_EQ(legend.dockSide(), widgets::ChartDockSide::Bottom);
        EXPECT_TRUE(legend.isHorizontal());
        EXPECT_EQ(legend.backgroundColor(), QColor(255, 227, 132));
        EXPECT_EQ(legend.shadowColor(), QColor(Qt::white));
        EXPECT_EQ(legend.shadowDepth(), 0);
        EXPECT_EQ(ch.redrawCounter(), 1);
    }
}

// The left side gets frames 0-3 then 4-9, and the right side gets frames 500 and 501. Each side
// counts its own frames from X = 0, so right's second point is at 0.02 m with sensor 4 at 501 +
// 3000 = 3501.
TEST_F(DetectDlgTest, EachSideDrawsItsOwnFramesFromDistanceZero) {
    start();
    batch(recording::RailSide::Left, stream(recording::RailSide::Left, 4));
    batch(recording::RailSide::Right, stream(recording::RailSide::Right, 2, 500));
    batch(recording::RailSide::Left, stream(recording::RailSide::Left, 6, 4));

    ASSERT_EQ(points(recording::RailSide::Left), 10u);
    const widgets::CChartLineSerie& sensor2 = *view().curve(recording::RailSide::Left, 1);
    EXPECT_EQ(sensor2.point(0).X, 0.0);
    EXPECT_EQ(sensor2.point(9).X, 9 * kEncoder);
    EXPECT_EQ(sensor2.point(9).Y, 1009.0);
    ASSERT_EQ(points(recording::RailSide::Right), 2u);
    EXPECT_EQ(view().curve(recording::RailSide::Right, 3)->point(0).X, 0.0);
    EXPECT_EQ(view().curve(recording::RailSide::Right, 3)->point(1).X, kEncoder);
    EXPECT_EQ(view().curve(recording::RailSide::Right, 3)->point(1).Y, 3501.0);
}

// Batches of `batchFrames` frames on the left side, with the display window
// nSerialReserveData: what the curves hold and the bottom axis spans.
TEST_F(DetectDlgTest, TheChartKeepsTheMostRecentFramesOfTheDisplayWindow) {
    struct Case {
        std::int32_t window;
        std::size_t batchFrames;
        std::size_t batches;
        std::size_t points;
        double axisFrom;  // frames
        double axisTo;    // frames; both < 0: dXmin..dXmax unchanged
    };
    // The axis stays at 0..20 m until more frames have arrived than the window holds; then it
    // spans from the first kept frame to the total. Example: with a window of 1000 and four
    // batches of 300, 1200 frames arrive and 900 are kept, so the axis runs from 300 × 0.02 = 6 m
    // to 24 m. A window of 0 keeps nothing and pins both ends at the total, and a negative window
    // keeps all 1500 frames and leaves the axis alone.
    const Case cases[] = {
        {1000, 100, 10, 1000, -1, -1},   {1000, 100, 11, 1000, 100, 1100},
        {1000, 300, 3, 900, -1, -1},     {1000, 300, 4, 900, 300, 1200},
        {1000, 300, 7, 900, 1200, 2100}, {0, 100, 3, 0, 300, 300},
        {-5, 100, 15, 1500, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.window << ": " << c.batchFrames << " x " << c.batches);
        settings_.nSerialReserveData = c.window;
        start();
        for (std::size_t b = 0; b < c.batches; ++b) {
            batch(recording::RailSide::Left,
                  stream(recording::RailSide::Left, c.batchFrames, b * c.batchFrames));
        }
        ASSERT_EQ(points(recording::RailSide::Left), c.points);
        if (c.axisFrom < 0) {
            EXPECT_EQ(bottomRange(recording::RailSide::Left), std::make_pair(0.0, 20.0));
        } else {
            EXPECT_EQ(bottomRange(recording::RailSide::Left),
                      std::make_pair(c.axisFrom * kEncoder, c.axisTo * kEncoder));
        }
        if (c.points > 0) {
            // The oldest point on display is the first frame of the window.
            const auto first = static_cast<double>(c.batchFrames * c.batches - c.points);
            EXPECT_EQ(view().curve(recording::RailSide::Left, 0)->point(0).X, first * kEncoder);
            EXPECT_EQ(view().curve(recording::RailSide::Left, 0)->point(0).Y, first);
        }
        // Filling the left side leaves the right chart empty and its axis unchanged.
        EXPECT_EQ(points(recording::RailSide::Right), 0u);
        EXPECT_EQ(bottomRange(recording::RailSide::Right), std::make_pair(0.0, 20.0));
    }
}

// 683 frames are 8196 bytes. The first 4 bytes make no frame and cause no redraw; the remaining
// 8192 complete all 683 frames with a single redraw.
TEST_F(DetectDlgTest, ABatchRedrawsOnlyItsOwnChartAndOnlyOnce) {
    start();
    const auto bytes = stream(recording::RailSide::Right, 683);
    const std::uint64_t left = chart(recording::RailSide::Left).redrawCount();
    const std::uint64_t right = chart(recording::RailSide::Right).redrawCount();
    batch(recording::RailSide::Right, {bytes.begin(), bytes.begin() + 4});  // no frame: no redraw
    EXPECT_EQ(chart(recording::RailSide::Right).redrawCount(), right);

    batch(recording::RailSide::Right, {bytes.begin() + 4, bytes.end()});  // 8192 bytes, two passes
    EXPECT_EQ(points(recording::RailSide::Right), 683u);
    EXPECT_EQ(view().curve(recording::RailSide::Right, 0)->point(682).X, 682 * kEncoder);
    EXPECT_EQ(chart(recording::RailSide::Right).redrawCount(), right + 1);
    EXPECT_EQ(chart(recording::RailSide::Right).redrawCounter(), 1);

    settings_.nSerialReserveData = 100;  // read at the next start only
    batch(recording::RailSide::Right, stream(recording::RailSide::Right, 100, 683));
    EXPECT_EQ(points(recording::RailSide::Right), 783u);
    EXPECT_EQ(chart(recording::RailSide::Right).redrawCount(), right + 2);
    EXPECT_EQ(chart(recording::RailSide::Left).redrawCount(), left);
}

// Left frame 7 arrives as 11 bytes and then 1, and right frames 9 and 10 as 17 bytes and then 7,
// interleaved. Each side keeps its own partial frame, so left sensor 3 reads 7 + 2000 and right's
// second point reads 10 + 2000.
TEST_F(DetectDlgTest, InterleavedSidesNeverMixTheirPartialFrames) {
    start();
    const auto left = stream(recording::RailSide::Left, 1, 7);
    const auto right = stream(recording::RailSide::Right, 2, 9);
    batch(recording::RailSide::Left, {left.begin(), left.begin() + 11});
    EXPECT_EQ(points(recording::RailSide::Left), 0u);
    batch(recording::RailSide::Right, {right.begin(), right.begin() + 17});
    batch(recording::RailSide::Left, {left.begin() + 11, left.end()});
    batch(recording::RailSide::Right, {right.begin() + 17, right.end()});

    ASSERT_EQ(points(recording::RailSide::Left), 1u);
    EXPECT_EQ(view().curve(recording::RailSide::Left, 2)->point(0).Y, 2007.0);
    ASSERT_EQ(points(recording::RailSide::Right), 2u);
    EXPECT_EQ(view().curve(recording::RailSide::Right, 2)->point(1).Y, 2010.0);
    EXPECT_EQ(view().curve(recording::RailSide::Right, 2)->point(1).X, kEncoder);
}

// With a window of 50, the left side receives frames 0-79 and then frame 80. 40 points stay,
// frames 41 to 80, and the axis runs from 41 × 0.02 to 81 × 0.02. The right side ends 5 bytes
// short, leaving 7 bytes of a frame pending.
TEST_F(DetectDlgTest, AStartClearsBothChartsAndTakesTheNewSettings) {
    settings_.nSerialReserveData = 50;
    start();
    batch(recording::RailSide::Left, stream(recording::RailSide::Left, 40));
    batch(recording::RailSide::Left, stream(recording::RailSide::Left, 40, 40));
    const auto right = stream(recording::RailSide::Right, 30);
    batch(recording::RailSide::Right, {right.begin(), right.end() - 5});
    ASSERT_NE(bottomRange(recording::RailSide::Left), std::make_pair(0.0, 20.0));

    // Changed while the run goes on: nothing changes before the next start.
    settings_.leftEddy[0].slope = 0.5;
    settings_.leftEddy[0].intercept = 3.0;
    settings_.rightEddy[3].slope = -2.0;
    settings_.rightEddy[3].intercept = 0.25;
    settings_.dYmax = 3;
    settings_.dXmin = 5;
    settings_.dXmax = 45;
    batch(recording::RailSide::Left, stream(recording::RailSide::Left, 1, 80));
    ASSERT_EQ(points(recording::RailSide::Left), 40u);
    EXPECT_EQ(view().curve(recording::RailSide::Left, 0)->point(39).Y, 80.0);
    send(core::PanelCode::Stop);
    EXPECT_EQ(points(recording::RailSide::Left), 40u);
    EXPECT_EQ(bottomRange(recording::RailSide::Left), std::make_pair(41 * kEncoder, 81 * kEncoder));

    // Clear empties both sides and reads the changed settings. The bottom axis becomes 5..45 m and
    // the left axis 5 × 3 = 15; left sensor 1 reads 40 × 0.5 + 3 = 23, and right sensor 4 reads
    // 3040 × -2 + 0.25.
    start();
    EXPECT_EQ(points(recording::RailSide::Left), 0u);
    EXPECT_EQ(points(recording::RailSide::Right), 0u);
    for (const recording::RailSide side : {recording::RailSide::Left, recording::RailSide::Right}) {
        EXPECT_EQ(bottomRange(side), std::make_pair(5.0, 45.0));
        EXPECT_EQ(axis(side, ChartAxisSlot::Left).range().maximum, 15.0);
    }
    batch(recording::RailSide::Left, stream(recording::RailSide::Left, 1, 40));
    batch(recording::RailSide::Right,
          stream(recording::RailSide::Right, 1, 40));  // the stale 7 bytes are gone
    ASSERT_EQ(points(recording::RailSide::Left), 1u);
    ASSERT_EQ(points(recording::RailSide::Right), 1u);
    EXPECT_EQ(view().curve(recording::RailSide::Left, 0)->point(0).X, 0.0);
    EXPECT_EQ(view().curve(recording::RailSide::Left, 0)->point(0).Y, 40 * 0.5 + 3.0);
    EXPECT_EQ(view().curve(recording::RailSide::Left, 3)->point(0).Y, 3040.0);
    EXPECT_EQ(view().curve(recording::RailSide::Right, 0)->point(0).X, 0.0);
    EXPECT_EQ(view().curve(recording::RailSide::Right, 3)->point(0).Y, 3040 * -2.0 + 0.25);
}

// Side values 0, 3 and -1 name no rail and are ignored, as are Stop, StartMeasurement and Profile
// here; the left curves and redraw count stay as they were.
TEST_F(DetectDlgTest, BatchesOfNoRailAndOtherCodesChangeNothing) {
    start();
    batch(recording::RailSide::Left, stream(recording::RailSide::Left, 3));
    const std::uint64_t left = chart(recording::RailSide::Left).redrawCount();
    const auto bytes = stream(recording::RailSide::Right, 5);
    for (const std::intptr_t side : {0, 3, -1}) {
        send(core::PanelCode::AcquisitionBatch, side, bytes.data(), bytes.size());
    }
    send(core::PanelCode::Stop);
    send(core::PanelCode::StartMeasurement);
    send(core::PanelCode::Profile, 1, bytes.data(), bytes.size());
    EXPECT_EQ(points(recording::RailSide::Left), 3u);
    EXPECT_EQ(points(recording::RailSide::Right), 0u);
    EXPECT_EQ(chart(recording::RailSide::Left).redrawCount(), left);
}

TEST_F(DetectDlgTest, ALookColourFillsTheViewAndBothCharts) {
    // Under a look without a colour (the test's, as the shipped 210) the view is white.
    EXPECT_EQ(view().backgroundColour(), QColor(Qt::white));
    EXPECT_EQ(chart(recording::RailSide::Left).backgroundColor(), QColor(Qt::white));
    // ApplyLook carries the colour in its data field. Afterwards the view and both charts show
    // that colour, and neither chart keeps a gradient.
    send(core::PanelCode::ApplyLook, 0, reinterpret_cast<const void*>(std::uintptr_t{0x84E3FF}));
    EXPECT_EQ(view().backgroundColour(), QColor(255, 227, 132));
    for (const recording::RailSide side : {recording::RailSide::Left, recording::RailSide::Right}) {
        EXPECT_EQ(chart(side).backgroundColor(), QColor(255, 227, 132));
        EXPECT_FALSE(chart(side).hasBackgroundGradient());
    }
}

// Each chart gets half the height less 2 pixels. At 480 the half is 240, so the left chart is 238
// high and the right starts at 242 and is 238 high. At 301 the half is 150, so the left is 148
// high and the right starts at 152 and is 149 high.
TEST_F(DetectDlgTest, TheChartsShareTheHeightWithAFourPixelGap) {
    view().show();
    for (const QSize size : {QSize(640, 480), QSize(401, 301)}) {
        view().resize(size);
        const int half = size.height() / 2;
        EXPECT_EQ(chart(recording::RailSide::Left).geometry(), QRect(0, 0, size.width(), half - 2));
        EXPECT_EQ(chart(recording::RailSide::Right).geometry(),
                  QRect(0, half + 2, size.width(), size.height() - half - 2));
    }
}

}  // namespace
}  // namespace sundrel::acquisition
