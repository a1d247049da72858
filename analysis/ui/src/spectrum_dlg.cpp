#include "analysis/ui/spectrum_dlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/ui_text.h"
#include "widgets/chart_bar_serie.h"
#include "widgets/chart_ctrl.h"
#include "widgets/chart_labelled_axis.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_standard_axis.h"
#include "widgets/chart_title.h"
#include "widgets/view_chart_style.h"

namespace sundrel::analysis {

CSpectrumDlg::CSpectrumDlg(const core::PanelContext&, QWidget* parent)
    : Panel(parent, core::kWhiteBackground) {
    setObjectName("CSpectrumDlg");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(6, 4, 6, 0);
    top->addWidget(new QLabel(core::uiText("评估范围："), this));
    range_ = new QComboBox(this);
    range_->setMinimumContentsLength(24);
    top->addWidget(range_);
    top->addStretch();
    layout->addLayout(top);
    chart_ = new widgets::CChartCtrl(this);
    layout->addWidget(chart_, 1);

    chart_->suspendRedraws();
    widgets::styleViewChart(*chart_,
                            {core::uiText("钢 轨 粗 糙 度 谱（1/3倍频程）"),
                             core::uiText("EN 15610，ISO 3095 限值；* 弦测盲区，数值偏低")});
    bands_ = chart_->createAxis<widgets::CChartLabelledAxis>(widgets::ChartAxisSlot::Bottom);
    widgets::styleViewAxis(*bands_, core::uiText("波长/mm"));
    QStringList labels;
    for (const RoughnessBand& band : roughnessBands()) {
        labels << QString::number(band.nominalMm) +
                      (band.chordBlind ? QStringLiteral("*") : QString());
    }
    bands_->setLabels(labels);
    bands_->setRange(0, static_cast<double>(kRoughnessBandCount) + 1);
    bands_->setTickStep(1);
    levels_ = chart_->createStandardAxis(widgets::ChartAxisSlot::Left);
    widgets::styleViewAxis(*levels_, core::uiText("粗糙度级/dB（参考值1μm）"));
    levels_->setRange(-20, 30);
    levels_->setTickStep(5);

    chart_->removeAllSeries();
    const auto bars = [&](const char* name, QColor colour) {
        widgets::CChartBarSerie* serie = chart_->createBarSerie();
        serie->setGroupId(0);
        serie->setBaseLine(true, 0);
        serie->setName(core::uiText(name));
        serie->setBarWidth(14);
        serie->setColor(colour);
        serie->setBorderColor(colour);
        return serie;
    };
    left_ = bars("左侧轨道", QColor(0, 170, 0));
    right_ = bars("右侧轨道", QColor(0, 0, 255));
    iso_ = chart_->createLineSerie();
    iso_->setPointOrdering(widgets::ChartPointOrdering::None);
    iso_->setColor(QColor(255, 0, 0));
    iso_->setLineWidth(2);
    iso_->setName(core::uiText("ISO 3095"));
    const auto& bandsTable = roughnessBands();
    for (std::size_t b = 0; b < bandsTable.size(); ++b) {
        if (bandsTable[b].isoLimitDb) {
            iso_->addPoint(static_cast<double>(b + 1), *bandsTable[b].isoLimitDb);
        }
    }
    widgets::dockViewLegend(*chart_);
    chart_->resumeRedraws();
    widgets::setViewChartBackground(*chart_, backgroundColour());
    connect(range_, &QComboBox::currentIndexChanged, this, [this] { showLevels(); });
    clear();
}

void CSpectrumDlg::applyBackgroundColour(std::uint32_t bgr) {
    Panel::applyBackgroundColour(bgr);
    if (chart_ != nullptr) {
        widgets::setViewChartBackground(*chart_, core::colourFromBgr(bgr));
    }
}

void CSpectrumDlg::clear() {
    assessment_.reset();
    const QSignalBlocker quiet(range_);
    range_->clear();
    range_->addItem(core::uiText("全程"));
    chart_->suspendRedraws();
    left_->removeAllPoints();
    right_->removeAllPoints();
    chart_->resumeRedraws();
}

void CSpectrumDlg::showLevels() {
    chart_->suspendRedraws();
    left_->removeAllPoints();
    right_->removeAllPoints();
    double lowest = -10;
    double highest = 20;
    if (assessment_) {
        const int section = range_->currentIndex() - 1;
        for (const RailAssessment& rail : assessment_->rails) {
            const RoughnessLevels* levels = &rail.spectrum.run;
            if (section >= 0) {
                if (static_cast<std::size_t>(section) >= rail.spectrum.sections.size()) {
                    continue;
                }
                levels = &rail.spectrum.sections[static_cast<std::size_t>(section)];
            }
            widgets::CChartBarSerie* bars =
                rail.side == recording::RailSide::Right ? right_ : left_;
            for (std::size_t b = 0; b < kRoughnessBandCount; ++b) {
                if (levels->levelDb[b]) {
                    const double level = *levels->levelDb[b];
                    bars->addPoint(static_cast<double>(b + 1), level);
                    lowest = std::min(lowest, level);
                    highest = std::max(highest, level);
                }
            }
        }
    }
    // Whole multiples of 5 dB around the levels and the limit curve.
    const double bottom = std::floor((lowest - 2) / 5) * 5;
    levels_->setRange(bottom, std::ceil((highest + 2) / 5) * 5);
    left_->setBaseLine(false, bottom);
    right_->setBaseLine(false, bottom);
    chart_->resumeRedraws();
}

void CSpectrumDlg::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
    switch (core::codeOf(message)) {
        case core::PanelCode::Clear:
            clear();
            showLevels();
            break;
        case core::PanelCode::PairAssessed:
            if (message.data != 0) {
                assessment_ = *reinterpret_cast<const PairAssessment*>(message.data);
                {
                    const QSignalBlocker quiet(range_);
                    range_->clear();
                    range_->addItem(core::uiText("全程"));
                    if (!assessment_->rails.empty()) {
                        for (const std::string& r : assessment_->rails.front().sectionRanges) {
                            range_->addItem(QString::fromStdString(r));
                        }
                    }
                }
                showLevels();
            }
            break;
        default:
            Panel::handlePanelMessage(message, lparam);
            break;
    }
}

}  // namespace sundrel::analysis
