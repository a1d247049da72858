// chart-gallery: renders the charts of the program's views, in the
// configurations the views set up, to PNG files, so their look can be
// reviewed without running the program.
//
//   chart-gallery FOLDER
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "widgets/chart_model.h"
#include "widgets/chart_renderer.h"
#include "widgets/my_chart_standard_axis.h"

namespace {

using namespace sundrel::widgets;

const QString kFace = QStringLiteral("微软雅黑");
const QColor kAxisColor(0, 199, 140);
const QColor kLegendBackground(255, 227, 132);
const QColor kLookBackground(224, 241, 252);  // look 215

// What every view does first: edge, frame, title font, legend.
void setUpChart(ChartModel& chart, const QStringList& titleLines) {
    chart.setEdgeStyle(8);
    chart.setBorderColor(kAxisColor);
    chart.setBackgroundColor(kLookBackground);
    chart.setBackgroundGradient(false);
    chart.title()->setVisible(true);
    chart.title()->removeAllLines();
    for (const QString& line : titleLines) {
        chart.title()->addLine(line);
    }
    chart.title()->setFont(kFace, 120, false, false, false);
    chart.title()->setColor(Qt::black);
    chart.legend()->setVisible(true);
    chart.legend()->dock(ChartDockSide::Bottom);
    chart.legend()->setHorizontal(true);
    chart.legend()->setBackgroundColor(kLegendBackground);
    chart.legend()->setShadowColor(Qt::white);
    chart.legend()->setShadowDepth(0);
}

// Fixes the axis to minimum..maximum; a step of zero or less leaves tick spacing automatic, as the
// real-time left axis (step 0.0) gets. Axis defaults to the standard axis type, and the evaluation
// chart passes its own.
template <typename Axis = CChartStandardAxis>
Axis* addAxis(ChartModel& chart, ChartAxisSlot slot, double minimum, double maximum, double step,
              const QString& title) {
    auto* axis = chart.createAxis<Axis>(slot);
    axis->setAutomaticRange(false);
    axis->setRange(minimum, maximum);
    if (step > 0.0) {
        axis->setTickStep(step);
    } else {
        axis->setAutomaticTickStep();
    }
    axis->title()->setText(title);
    axis->title()->setFont(kFace, 120, false, false, false);
    axis->setColor(kAxisColor);
    return axis;
}

// Sets the name, colour and width of every named curve in this file. The calibration fit switches
// its curve to ByX ordering after this returns, and the waveform threshold lines are made with
// createLineSerie directly, so they get no name or ordering from here.
CChartLineSerie* addCurve(ChartModel& chart, const QString& name, const QColor& color, int width) {
    auto* curve = chart.createLineSerie();
    curve->setPointOrdering(ChartPointOrdering::None);
    curve->setName(name);
    curve->setColor(color);
    curve->setLineWidth(width);
    return curve;
}

// QImage picks the format from the name's suffix. The path is printed on stdout on success and a
// message on stderr on failure, and the false return makes main exit with 1.
bool save(const QImage& image, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    if (!image.save(path)) {
        std::fprintf(stderr, "chart-gallery: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// One side of the real-time view: four sensors against running distance,
// `frames` frames of 0.02 m, the window of the last `window` frames shown.
void buildRealTime(ChartModel& chart, const QString& title, int frames, int window, double phase) {
    // Each build function here keeps its changes between paired suspendRedraws and resumeRedraws
    // calls.
    chart.suspendRedraws();
    setUpChart(chart, {title});
    addAxis(chart, ChartAxisSlot::Bottom, 0.0, 20.0, 4.0, QStringLiteral("运行距离/m"));
    // Left axis 0 to 10 mm with automatic ticks; the four sensor baselines 2.0, 3.5, 5.0 and 6.5
    // mm, each swinging by at most 0.63 mm, stay inside it.
    addAxis(chart, ChartAxisSlot::Left, 0.0, 5 * 2.0, 0.0, QStringLiteral("距离/mm"));
    chart.removeAllSeries();
    const QColor colors[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                              QColor(0, 0, 0)};
    std::vector<CChartLineSerie*> curves;
    for (int k = 0; k < 4; ++k) {
        curves.push_back(addCurve(chart, QStringLiteral("传感器%1#").arg(k + 1), colors[k], 3));
    }
    // x runs from 0 to (frames − 1) × 0.02 m; with 700 frames the last point is at 13.98 m, inside
    // the 0–20 m bottom axis.
    std::vector<double> x(static_cast<std::size_t>(frames));
    std::vector<double> y(x.size());
    for (int k = 0; k < 4; ++k) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double d = static_cast<double>(i) * 0.02;
            x[i] = d;
            // Corrugation of 0.6 m and 0.25 m wavelength on the device's slow motion.
            y[i] = 2.0 + 1.5 * k + 0.15 * std::sin(2 * M_PI * d / 0.6 + phase + k) +
                   0.08 * std::sin(2 * M_PI * d / 0.25 + k) +
                   0.4 * std::sin(2 * M_PI * d / 6.8 + k * 0.7);
        }
        curves[static_cast<std::size_t>(k)]->addPoints(x.data(), y.data(), x.size());
    }
    // With 3000 frames and a 1000-frame window, 2000 points are dropped from each curve and the
    // bottom axis moves from 0–20 m to 40–60 m, still spanning window × 0.02 = 20 m. With frames
    // at or below the window nothing is removed and the axis keeps 0–20 m.
    if (frames > window) {
        const int removed = frames - window;
        for (auto* curve : curves) {
            curve->removeFirstPoints(static_cast<std::size_t>(removed));
        }
        chart.axis(ChartAxisSlot::Bottom)->setRange(removed * 0.02, frames * 0.02);
    }
    chart.legend()->setVisible(true);
    chart.resumeRedraws();
}

QImage renderRealTime(int frames, int window) {
    // The image is filled before painting so anything the charts leave shows the look background.
    // With 820 rows the left chart gets rows 0–407 and the right one rows 412–819, leaving a 4-row
    // gap between them.
    const QSize size(1200, 820);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kLookBackground);
    QPainter painter(&image);
    ChartRenderer renderer;
    ChartModel left;
    ChartModel right;
    buildRealTime(left, QStringLiteral("左 轨 实 时 测 量 数 据"), frames, window, 0.0);
    // Phase 1.3 on the 0.6 m wave makes the right rail's curves differ from the left's.
    buildRealTime(right, QStringLiteral("右 轨 实 时 测 量 数 据"), frames, window, 1.3);
    const int bottom = size.height();
    renderer.paint(left, painter, QRect(0, 0, size.width(), bottom / 2 - 2));
    renderer.paint(right, painter,
                   QRect(0, bottom / 2 + 2, size.width(), bottom - (bottom / 2 + 2)));
    return image;
}

void buildCalibration(ChartModel& chart, CChartSeriesMouseListener<SChartXYPoint>* listener) {
    // The blue line and red markers carry the same nine points, so each point is a line vertex and
    // a 15×15 marker. Only these two series get the listener, with move notification on and click
    // off; the fitted line gets none.
    chart.suspendRedraws();
    setUpChart(chart, {QStringLiteral("标 定 数 据")});
    addAxis(chart, ChartAxisSlot::Bottom, 0.0, 4200.0, 300.0, QStringLiteral("数字量输出"));
    addAxis(chart, ChartAxisSlot::Left, 0.0, 10.0, 2.0, QStringLiteral("距离/mm"));
    chart.removeAllSeries();
    auto* measured = addCurve(chart, QStringLiteral("传感器#"), QColor(0, 0, 255), 5);
    auto* markers = chart.createPointsSerie();
    markers->setPointOrdering(ChartPointOrdering::None);
    markers->setColor(QColor(255, 0, 0));
    markers->setMarkerSize(15, 15);
    markers->setMarkerBorderColor(QColor(255, 0, 0));
    for (auto* serie :
         {static_cast<CChartXYSerie*>(measured), static_cast<CChartXYSerie*>(markers)}) {
        serie->attachMouseListener(listener);
        serie->enableMouseMoveNotification(true);
        serie->enableMouseClickNotification(false);
    }
    auto* fitted = addCurve(chart, QStringLiteral("拟合曲线"), Qt::black, 2);
    fitted->setPointOrdering(ChartPointOrdering::ByX);

    // Nine calibration pairs, the output roughly 400 units apart for each 1 mm step.
    const double words[] = {620, 1010, 1395, 1830, 2200, 2610, 2990, 3405, 3800};
    const double mm[] = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5};
    std::vector<double> x;
    std::vector<double> y;
    for (std::size_t i = 0; i < 9; ++i) {
        measured->addPoint(words[i], mm[i]);
        markers->addPoint(words[i], mm[i]);
        x.push_back(words[i]);
    }
    // The view's least-squares line, evaluated at the points' words.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < 9; ++i) {
        sx += words[i];
        sy += mm[i];
        sxx += words[i] * words[i];
        sxy += words[i] * mm[i];
    }
    const double n = 9.0;
    // slope = (Σxy − ΣxΣy/n)/(Σxx − (Σx)²/n) and intercept = ȳ − slope·x̄; for these points
    // roughly 0.0025 mm per unit and −1.05 mm.
    const double slope = (sxy - sx * sy / n) / (sxx - sx * sx / n);
    const double intercept = sy / n - slope * sx / n;
    for (const double w : x) {
        y.push_back(intercept + slope * w);
    }
    fitted->addPoints(x.data(), y.data(), x.size());
    measured->setName(QStringLiteral("左侧传感器2#"));
    // Clearing first drops the single line setUpChart added, so the title ends with exactly these
    // two lines.
    chart.title()->removeAllLines();
    chart.title()->addLine(QStringLiteral("标 定 数 据"));
    // The format puts no operator between slope and intercept, so a negative intercept's own minus
    // sign separates them. R² is printed as the fixed 0.999412, not computed from these points.
    chart.title()->addLine(QString::asprintf("y=%.6fX%.6f，R^2=%.6f", slope, intercept, 0.999412));
    chart.resumeRedraws();
}

// A band view after one analysis of both rails: smoothed rail curves, the
// green pair at ±dThLine1/2 and the red pair at ±dThLine2/2.
void buildWaveform(ChartModel& chart, const QString& title, bool falling, bool withThresholds,
                   double startM, double lengthM, int samples) {
    // Two stages, each under its own suspend/resume: first the empty chart with threshold lines
    // across 0–1000 m, then the cleared and replotted series.
    chart.suspendRedraws();
    setUpChart(chart, {title});
    auto* bottom =
        addAxis(chart, ChartAxisSlot::Bottom, 0.0, 1000.0, 4.0, QStringLiteral("运行距离/m"));
    addAxis(chart, ChartAxisSlot::Left, -0.5, 0.5, 0.5, QStringLiteral("数值/mm"));
    chart.removeAllSeries();
    auto* left = addCurve(chart, QStringLiteral("左轨曲线"), QColor(255, 0, 0), 3);
    left->setSmooth(true);
    auto* right = addCurve(chart, QStringLiteral("右轨曲线"), QColor(0, 0, 255), 3);
    right->setSmooth(true);
    std::vector<CChartLineSerie*> thresholds;
    // The first two levels, ±0.15 mm, are drawn green and the last two, ±0.05 mm, red; both pairs
    // fit the −0.5 to 0.5 mm left axis.
    const double levels[] = {0.15, -0.15, 0.05, -0.05};
    if (withThresholds) {
        for (int t = 0; t < 4; ++t) {
            auto* line = chart.createLineSerie();
            line->setColor(t < 2 ? QColor(0, 255, 0) : QColor(255, 0, 0));
            line->setLineWidth(1);
            line->addPoint(0.0, levels[t]);
            line->addPoint(1000.0, levels[t]);
            thresholds.push_back(line);
        }
    }
    chart.resumeRedraws();

    // clearView, then plotWaveform for each rail.
    chart.suspendRedraws();
    // Every series is emptied, the threshold lines included, so their 0–1000 m points are gone and
    // they are redrawn below over the plotted span only.
    for (std::size_t i = 0; i < chart.seriesCount(); ++i) {
        chart.serie(i)->removeAllPoints();
    }
    chart.resumeRedraws();
    for (int side = 1; side <= 2; ++side) {
        std::vector<double> x(static_cast<std::size_t>(samples));
        std::vector<double> y(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            // samples must be at least 2, since the divisor is samples − 1. With 1000 samples over
            // 40 m, along runs from 0 to exactly 40 m in steps of about 0.04 m.
            const double along = lengthM * static_cast<double>(i) / (samples - 1);
            // A falling run counts down from startM: with 1500 and 40 m, x goes from 1500 to 1460.
            x[i] = falling ? startM - along : startM + along;
            // The right rail reads the waves 0.37 m further along, plus its own phase on the 2.9 m
            // wave, so the two curves differ.
            const double s = along + (side == 2 ? 0.37 : 0.0);
            y[i] = 0.09 * std::sin(2 * M_PI * s / 7.3) +
                   0.05 * std::sin(2 * M_PI * s / 2.9 + side) + 0.03 * std::sin(2 * M_PI * s / 1.1);
        }
        chart.suspendRedraws();
        (side == 1 ? left : right)->addPoints(x.data(), y.data(), x.size());
        if (side == 1) {
            // Thresholds are re-added once, on the left rail's pass, since both rails share the
            // same x span.
            for (int t = 0; t < static_cast<int>(thresholds.size()); ++t) {
                thresholds[static_cast<std::size_t>(t)]->addPoint(x.front(), levels[t]);
                thresholds[static_cast<std::size_t>(t)]->addPoint(x.back(), levels[t]);
            }
        }
        // For 1500 down to 1460 the range becomes 1460–1500 and the axis is inverted; a rising run
        // simply sets front to back, e.g. 0–40 m.
        if (x.back() <= x.front()) {
            bottom->setRange(x.back(), x.front());
            bottom->setInverted(true);
        } else {
            bottom->setRange(x.front(), x.back());
        }
        // The 4 m tick step set at creation gives way to automatic spacing once the real span is
        // known.
        bottom->setAutomaticTickStep();
        chart.resumeRedraws();
    }
}

void buildEvaluation(ChartModel& chart) {
    chart.suspendRedraws();
    setUpChart(chart, {QStringLiteral("峰 峰 值 均 值 超 限 比 例"),
                       QStringLiteral("BS EN 13231-3:2012")});
    addAxis<CMyChartStandardAxis>(chart, ChartAxisSlot::Bottom, 0.0, 5.0, 1.0,
                                  QStringLiteral("波长段/mm"));
    addAxis(chart, ChartAxisSlot::Left, 0.0, 100.0, 5.0, QStringLiteral("百分比"));
    chart.removeAllSeries();
    // Both bar series share group id 0 and bar width 40. The red 5% line runs across positions 0.5
    // to 4.5, and the bars sit at 1 to 4.
    auto* leftBars = chart.createBarSerie();
    leftBars->setGroupId(0);
    leftBars->setBaseLine(false, 0.0);
    leftBars->setName(QStringLiteral("左侧轨道"));
    leftBars->setBarWidth(40);
    leftBars->setColor(QColor(0, 255, 0));
    leftBars->setBorderColor(QColor(0, 255, 0));
    leftBars->setValueLabels(true, 1, QStringLiteral("%"));
    auto* rightBars = chart.createBarSerie();
    rightBars->setGroupId(0);
    rightBars->setBaseLine(false, 0.0);
    rightBars->setName(QStringLiteral("右侧轨道"));
    rightBars->setBarWidth(40);
    rightBars->setColor(QColor(0, 0, 255));
    rightBars->setBorderColor(QColor(0, 0, 255));
    rightBars->setValueLabels(true, 1, QStringLiteral("%"));
    auto* limit = addCurve(chart, QStringLiteral("5%"), QColor(255, 0, 0), 2);
    for (const double x : {0.5, 1.5, 2.5, 3.5, 4.5}) {
        limit->addPoint(x, 5.0);
    }
    chart.resumeRedraws();

    const double bands[] = {1.0, 2.0, 3.0, 4.0};
    // The left ratios include 0 and 100, the two ends of the left axis. Each bar series is filled
    // under its own suspend/resume pair.
    const double leftRatios[] = {0.0, 2.5, 7.0, 100.0};
    const double rightRatios[] = {1.2, 4.1, 12.5, 31.0};
    chart.suspendRedraws();
    leftBars->addPoints(bands, leftRatios, 4);
    chart.resumeRedraws();
    chart.suspendRedraws();
    rightBars->addPoints(bands, rightRatios, 4);
    chart.resumeRedraws();
}

}  // namespace

int main(int argc, char** argv) {
    // Overwrite flag 0 keeps a QT_QPA_PLATFORM the caller already set. It must come before
    // QGuiApplication, which chooses the platform plugin when it is constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    // A wrong argument count exits 2; a folder that cannot be created exits 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: chart-gallery FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "chart-gallery: cannot create %s\n", argv[1]);
        return 1;
    }
    // Every single-chart image uses this size, and the zoom below uses it as its plot rectangle.
    const QSize viewSize(1000, 620);
    ChartRenderer renderer;
    bool ok = true;

    // save is called before && ok, so one failed write does not skip the later images; ok stays
    // false once any save fails. The first image has fewer frames than the window, the second
    // scrolls.
    ok = save(renderRealTime(700, 1000), folder, "realtime.png") && ok;
    ok = save(renderRealTime(3000, 1000), folder, "realtime_scrolled.png") && ok;

    {
        ChartModel chart;
        buildCalibration(chart, nullptr);
        ok = save(renderer.render(chart, viewSize), folder, "calibration.png") && ok;
    }
    {
        ChartModel chart;
        buildWaveform(chart, QStringLiteral("滤 波 数 据（30-100mm）"), false, true, 0.0, 40.0,
                      1000);
        ok = save(renderer.render(chart, viewSize), folder, "waveform_band.png") && ok;
    }
    {
        ChartModel chart;
        // Falling run from 1500 m over 40 m, giving the inverted bottom axis.
        buildWaveform(chart, QStringLiteral("滤 波 数 据（30-100mm）"), true, true, 1500.0, 40.0,
                      1000);
        ok = save(renderer.render(chart, viewSize), folder, "waveform_inverted.png") && ok;
    }
    {
        ChartModel chart;
        buildWaveform(chart, QStringLiteral("原 始 数 据"), false, false, 0.0, 40.0, 1000);
        // The user has zoomed in about the middle of the plot, laid out as
        // the image is.
        const QImage device(viewSize, QImage::Format_ARGB32_Premultiplied);
        // Zoom factor 4 at the centre (500, 310) of the 1000×620 view.
        chart.zoomAt(QPointF(viewSize.width() / 2.0, viewSize.height() / 2.0), 4.0, true, false,
                     QRectF(QPointF(0.0, 0.0), QSizeF(viewSize)), &device);
        ok = save(renderer.render(chart, viewSize), folder, "waveform_zoomed.png") && ok;
    }
    {
        ChartModel chart;
        buildEvaluation(chart);
        ok = save(renderer.render(chart, viewSize), folder, "evaluation.png") && ok;
        // The same model is rendered again at 520×360 to show the evaluation chart at a small
        // size.
        ok = save(renderer.render(chart, QSize(520, 360)), folder, "evaluation_small.png") && ok;
    }
    return ok ? 0 : 1;
}
