// The analysis page driven without clicks: a tab by its letter, a stretch
// of track across every waveform view.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "analysis/ui/analyse_dlg.h"
#include "analysis/ui/waveform_view.h"
#include "test_support/fake_panel_context.h"
#include "widgets/chart_axis.h"
#include "widgets/chart_ctrl.h"

namespace sundrel::analysis {
namespace {

using core::PanelSlot;

// waveform returns null for a slot whose view is not a WaveformView. bottomRange reads the bottom
// axis of that view's chart.
class AnalysisPageTest : public ::testing::Test {
protected:
    WaveformView* waveform(PanelSlot slot) const {
        return dynamic_cast<WaveformView*>(page_.view(slot));
    }
    widgets::ChartRange bottomRange(PanelSlot slot) const {
        return waveform(slot)->chart()->axis(widgets::ChartAxisSlot::Bottom)->range();
    }

    sundrel::testing::FakePanelContext fake_;
    // Declared after fake_, so the context exists before the page is built from it.
    CAnalyseDlg page_{fake_.context};
};

TEST_F(AnalysisPageTest, TabsAreChosenByTheLetterOfTheirLabel) {
    // B is not among the tab letters, so it is one of the letters refused below.
    EXPECT_EQ(analysisTabLetters(), "ACDEFGHIJKLM");
    struct Case {
        char letter;
        PanelSlot view;
    };
    for (const Case c :
         {Case{'E', PanelSlot::Band300To1000View}, Case{'A', PanelSlot::RawWaveformView},
          Case{'I', PanelSlot::DetailedReport}, Case{'H', PanelSlot::EvaluationView},
          Case{'G', PanelSlot::TrackHighLowView}, Case{'J', PanelSlot::AcceptanceView},
          Case{'K', PanelSlot::SpectrumView}, Case{'L', PanelSlot::CompareView},
          Case{'M', PanelSlot::HistoryView}}) {
        // showTab reports success and makes the tab holding that view current.
        EXPECT_TRUE(page_.showTab(QChar(c.letter))) << c.letter;
        EXPECT_EQ(page_.tabs()->currentWidget(), page_.view(c.view)) << c.letter;
    }
    // The letter follows the view, wherever its tab was dragged.
    page_.tabs()->tabBar()->moveTab(7, 0);
    // The tab moved from position 7 to the front; C is still found by its view, not by its
    // position.
    EXPECT_TRUE(page_.showTab(QChar('C')));
    EXPECT_EQ(page_.tabs()->currentWidget(), page_.view(PanelSlot::Band30To100View));
    // Unknown letters, a lower-case a and a space are refused and leave the current tab as it was.
    for (const char letter : {'B', 'N', 'a', ' '}) {
        EXPECT_FALSE(page_.showTab(QChar(letter))) << letter;
        EXPECT_EQ(page_.tabs()->currentWidget(), page_.view(PanelSlot::Band30To100View));
    }
}

TEST_F(AnalysisPageTest, ARangeReachesEveryWaveformView) {
    const std::array<PanelSlot, 7> waveforms = {
        PanelSlot::RawWaveformView,  PanelSlot::UntabbedWaveformView, PanelSlot::Band30To100View,
        PanelSlot::Band100To300View, PanelSlot::Band300To1000View,    PanelSlot::Band1000To3000View,
        PanelSlot::TrackHighLowView};
    // One call on the page sets the same bottom-axis range on all seven waveform views.
    page_.setVisibleRange(35500.0, 35620.5);
    for (const PanelSlot slot : waveforms) {
        ASSERT_NE(waveform(slot), nullptr);
        EXPECT_EQ(bottomRange(slot).minimum, 35500.0) << static_cast<int>(slot);
        EXPECT_EQ(bottomRange(slot).maximum, 35620.5) << static_cast<int>(slot);
    }
    // Ranges a view cannot show change nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A reversed range, an empty range, a NaN start and an infinite end each leave the earlier
    // range in place.
    for (const auto& [from, to] : std::initializer_list<std::pair<double, double>>{
             {200.0, 100.0}, {100.0, 100.0}, {nan, 100.0}, {0.0, HUGE_VAL}}) {
        waveform(PanelSlot::Band30To100View)->setVisibleRange(from, to);
        EXPECT_EQ(bottomRange(PanelSlot::Band30To100View).minimum, 35500.0) << from << " " << to;
        EXPECT_EQ(bottomRange(PanelSlot::Band30To100View).maximum, 35620.5) << from << " " << to;
    }
}

}  // namespace
}  // namespace sundrel::analysis
