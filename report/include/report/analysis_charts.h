#pragma once

#include <QColor>
#include <QString>
#include <array>

#include "assessment/rail_assessment.h"

namespace sundrel::widgets {
class CChartBarSerie;
class ChartModel;
class CChartLabelledAxis;
class CChartLineSerie;
class CChartStandardAxis;
}  // namespace sundrel::widgets

namespace sundrel::report {

// The charts the analysis views show and the printed report draws the same
// way: each built on an empty chart model (a view's control's or one of its
// own), in the views' look.

// Each band's whole-run exceed ratio as a green left-rail bar and a blue
// right-rail bar, against the 5 % line.
struct EvaluationChart {
    widgets::CChartBarSerie* left = nullptr;
    widgets::CChartBarSerie* right = nullptr;
    widgets::CChartLineSerie* limit = nullptr;
};
EvaluationChart buildEvaluationChart(widgets::ChartModel& chart);
// One rail's four ratios, percent, at the bands' places 1..4.
void showExceedRatios(const EvaluationChart& chart, recording::RailSide side,
                      const std::array<double, 4>& ratios);

// Both rails' roughness levels per one-third-octave band as bars, the ISO
// 3095 limit as a line; bands a rail's inversion cannot see carry a "*".
struct SpectrumChart {
    widgets::ChartModel* chart = nullptr;
    widgets::CChartLabelledAxis* bands = nullptr;
    widgets::CChartStandardAxis* levels = nullptr;
    widgets::CChartBarSerie* left = nullptr;
    widgets::CChartBarSerie* right = nullptr;
    widgets::CChartLineSerie* iso = nullptr;
};
SpectrumChart buildSpectrumChart(widgets::ChartModel& chart);
// The levels of the run (section < 0) or of one section, every rail of the
// assessment; none: the bars are emptied. The level axis spans whole
// multiples of 5 dB around the levels and the limit.
void showSpectrumLevels(const SpectrumChart& chart, const assessment::PairAssessment* assessment,
                        int section);

// Bars of one series in group 0, filled and bordered in `colour`, `width`
// pixels wide: a rail's, or a run's.
widgets::CChartBarSerie* addBarSerie(widgets::ChartModel& chart, const QString& name,
                                     const QColor& colour, int width);

// The bottom axis of the roughness charts: the one-third-octave bands at
// 1, 2, 3, ..., labelled with their nominal wavelength, "*" where `blind`
// says the inversion could not see them whole.
widgets::CChartLabelledAxis* addRoughnessBandAxis(
    widgets::ChartModel& chart,
    const std::array<bool, assessment::kRoughnessBandCount>& blind = {});
void labelRoughnessBands(widgets::CChartLabelledAxis& axis,
                         const std::array<bool, assessment::kRoughnessBandCount>& blind);
// The ISO 3095 limit over those bands, a red line.
widgets::CChartLineSerie* addIsoLimitLine(widgets::ChartModel& chart);

// A waveform's curve in the views' style: every sample kept and drawn as it
// is, per pixel column the span of its samples.
widgets::CChartLineSerie* addWaveformCurve(widgets::ChartModel& chart, const QString& name,
                                           const QColor& colour, int width);

}  // namespace sundrel::report
