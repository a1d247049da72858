// 验收设置: a preset fills in its table; any value typed makes the settings
// the crew's own, with the statistic they chose.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "analysis/ui/acceptance_settings_dialog.h"
#include "assessment/acceptance_presets.h"

namespace sundrel::analysis {
namespace {

using assessment::AcceptancePreset;
using assessment::WindowStatistic;

TEST(AcceptanceSettingsDialog, APresetFillsItsTableAndATypedValueIsTheCrewsOwn) {
    CAcceptanceSettingsDialog dialog(assessment::defaultAcceptanceSettings());
    EXPECT_EQ(dialog.settings().preset, AcceptancePreset::ShippedTable);
    EXPECT_EQ(dialog.settings().statistic, WindowStatistic::MeanValleyDepth);
    EXPECT_NE(dialog.note().indexOf(QString::fromUtf8("10-30mm")), -1);

    struct Case {
        AcceptancePreset preset;
        WindowStatistic statistic;
        double limit30To100;
        bool note;
    };
    for (const Case& c :
         {Case{AcceptancePreset::Rms, WindowStatistic::Rms, 0.007, true},
          Case{AcceptancePreset::WindowRange, WindowStatistic::Range, 0.02, false},
          Case{AcceptancePreset::ShippedTable, WindowStatistic::MeanValleyDepth, 0.02, true}}) {
        const int index = static_cast<int>(c.preset);
        dialog.presetBox()->setCurrentIndex(index);
        emit dialog.presetBox()->activated(index);
        const assessment::AcceptanceSettings settings = dialog.settings();
        EXPECT_EQ(settings.preset, c.preset);
        EXPECT_EQ(settings.statistic, c.statistic);
        EXPECT_DOUBLE_EQ(settings.limitMm[0], c.limit30To100);
        EXPECT_EQ(!dialog.note().isEmpty(), c.note);
    }

    // A limit typed: the crew's own, still judged by the mean valley depth.
    QLineEdit* limit = dialog.limitEdit(2);
    limit->selectAll();
    QTest::keyClicks(limit, "0.12");
    assessment::AcceptanceSettings typed = dialog.settings();
    EXPECT_EQ(typed.preset, AcceptancePreset::Custom);
    EXPECT_EQ(typed.statistic, WindowStatistic::MeanValleyDepth);
    EXPECT_DOUBLE_EQ(typed.limitMm[2], 0.12);
    EXPECT_TRUE(dialog.note().isEmpty());
    // Reopened with the crew's own settings, the dialog shows them so.
    CAcceptanceSettingsDialog again(typed);
    EXPECT_EQ(again.presetBox()->currentText(), QString::fromUtf8("自定义"));
    EXPECT_EQ(again.statisticBox()->currentText(), QString::fromUtf8("谷深平均值"));
}

}  // namespace
}  // namespace sundrel::analysis
