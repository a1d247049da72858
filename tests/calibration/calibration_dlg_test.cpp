// The calibration page over the panel's session, without ports: readings
// arrive as code 8, a request arms the session, code 5 starts a new set.
#include "calibration/ui/calibration_dlg.h"

#include <gtest/gtest.h>

#include "calibration/ui/calibration_ctrl_dlg.h"
#include "core/look_table.h"
#include "core/panel_registry.h"
#include "recording/sensor_frame.h"
#include "test_support/fake_panel_context.h"
#include "widgets/chart_ctrl.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_points_serie.h"
#include "widgets/chart_title.h"

namespace sundrel::calibration {
namespace {

using recording::RailSide;

// The view is driven only through handlePanelMessage, with the control panel and the registry of
// the fake context behind it, and no port is opened.
class CalibrationDlgTest : public ::testing::Test {
protected:
    // Both panels go into the shared registry, because the tests arm the session through panel_
    // but hand the frames to view_.
    void SetUp() override {
        fake_.registry.registerPanel(core::PanelSlot::CalibrationControl, &panel_);
        fake_.registry.registerPanel(core::PanelSlot::CalibrationView, &view_);
    }

    // One request for sensor 2# of the left box at `mm`, answered with `word`.
    void readAt(std::uint16_t word, double mm) {
        panel_.session().expectReading({RailSide::Left, 2, mm});
        // Sensor 2# is the second of the four words, so only that slot carries `word`, and the 7s
        // fill the other sensors.
        deliver(recording::makeFrame(RailSide::Left, {7, word, 7, 7}));
    }
    template <typename Bytes>
    void deliver(const Bytes& bytes) {
        // Code 8 carries the frame's address and length. The bytes are read during the call, so
        // the frame only has to outlive the call, which the temporary in readAt does.
        const core::PanelMessage message{8, reinterpret_cast<std::uintptr_t>(bytes.data()), 0,
                                         bytes.size()};
        view_.handlePanelMessage(message, 0);
    }
    QStringList title() const { return view_.chart()->title()->lines(); }

    // Declared before panel_ and view_ because members are built in declaration order, and both
    // take fake_.context.
    sundrel::testing::FakePanelContext fake_;
    CCalibrationCtrlDlg panel_{fake_.context};
    CCalibrationDlg view_{fake_.context};
};

TEST_F(CalibrationDlgTest, ReadingsFitALineAndCodeFiveStartsANewSet) {
    // Worked line: (1000, 1) and (2000, 3) give slope (3 − 1) / (2000 − 1000) = 0.002 and
    // intercept 1 − 0.002 × 1000 = −1.
    readAt(1000, 1);
    readAt(2000, 3);
    EXPECT_EQ(view_.pointCount(), 2u);
    EXPECT_DOUBLE_EQ(view_.slope(), 0.002);
    EXPECT_DOUBLE_EQ(view_.intercept(), -1);
    EXPECT_EQ(title(), (QStringList{QString::fromUtf8("标 定 数 据"),
                                    QString::fromUtf8("y=0.002000X-1.000000，R^2=1.000000")}));
    EXPECT_EQ(view_.measuredCurve()->name(), QString::fromUtf8("左侧传感器2#"));
    EXPECT_EQ(view_.fittedCurve()->pointCount(), 2u);

    // Code 5 clears the fit as well as the points: slope and intercept go back to 0, and the title
    // keeps only its heading.
    view_.handlePanelMessage({5, 0, 0, 0}, 0);
    EXPECT_EQ(view_.pointCount(), 0u);
    EXPECT_EQ(view_.markerCurve()->pointCount(), 0u);
    EXPECT_EQ(view_.fittedCurve()->pointCount(), 0u);
    EXPECT_EQ(title(), QStringList{QString::fromUtf8("标 定 数 据")});
    EXPECT_EQ(view_.slope(), 0);
    EXPECT_EQ(view_.intercept(), 0);
}

TEST_F(CalibrationDlgTest, ThreeReadingsAtOneWordFitNothing) {
    // Three readings at one word give X no spread, so no line is fitted and the title carries no
    // equation.
    for (const double mm : {1.0, 2.0, 3.0}) {
        readAt(1536, mm);
    }
    EXPECT_EQ(view_.pointCount(), 3u);
    EXPECT_EQ(title(), QStringList{QString::fromUtf8("标 定 数 据")});
    EXPECT_EQ(view_.slope(), 0);
}

// A frame before the first request and a second frame after an answered one both leave the count
// where it was.
TEST_F(CalibrationDlgTest, OnlyAnAnswerToARequestIsAReading) {
    deliver(recording::makeFrame(RailSide::Left, {7, 900, 7, 7}));  // before any 确认
    EXPECT_EQ(view_.pointCount(), 0u);
    readAt(1000, 1);
    deliver(recording::makeFrame(RailSide::Left, {7, 1100, 7, 7}));  // nobody asked
    EXPECT_EQ(view_.pointCount(), 1u);
}

TEST_F(CalibrationDlgTest, ASetStopsAt255ReadingsAndSaysSo) {
    // 255 readings fill the set with no status text. The 256th is refused, the marker curve stays
    // at 255, and one status text reports it.
    for (int i = 0; i < 255; ++i) {
        readAt(static_cast<std::uint16_t>(1000 + i), 1 + i * 0.01);
    }
    EXPECT_EQ(view_.pointCount(), 255u);
    EXPECT_TRUE(fake_.status.texts.empty());
    readAt(3000, 9);
    EXPECT_EQ(view_.pointCount(), 255u);
    EXPECT_EQ(view_.markerCurve()->pointCount(), 255u);
    ASSERT_EQ(fake_.status.texts.size(), 1u);
    EXPECT_TRUE(fake_.status.texts[0].startsWith(QString::fromUtf8("标定数据点已有255个")));
}

TEST_F(CalibrationDlgTest, APointUnderTheMouseIsReadOutOnTheStatusBar) {
    const double y = 2.5;
    // Code 9 carries the X word in data and the address of Y in lparam. The status bar shows Y
    // with three decimals.
    view_.handlePanelMessage({9, static_cast<std::uintptr_t>(1536), 0, 1},
                             reinterpret_cast<std::intptr_t>(&y));
    ASSERT_EQ(fake_.status.texts.size(), 1u);
    EXPECT_EQ(fake_.status.texts[0], QString::fromUtf8("标定数据点：X=1536，Y=2.500mm"));
}

TEST_F(CalibrationDlgTest, ThePageIsWhiteUnderALookWithoutAColour) {
    // The test starts without a look of its own: the look table has no colour for it.
    ASSERT_FALSE(core::lookColour(core::currentLook()));
    // With no colour for the current look, the page falls back to white.
    EXPECT_EQ(view_.backgroundColour(), QColor(Qt::white));
}

}  // namespace
}  // namespace sundrel::calibration
