/*
 * Panel showing a spectrum chart for one assessed pair, with a range chooser above it.
 * showAssessment keeps its own copy of the assessment, refills the chooser and draws; changing the
 * chooser redraws that copy for the chosen range.
 */
#include "analysis/ui/spectrum_dlg.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "analysis/ui/range_chooser.h"
#include "core/ui_text.h"
#include "widgets/chart_bar_serie.h"
#include "widgets/chart_ctrl.h"
#include "widgets/view_chart_style.h"

namespace sundrel::analysis {

using report::buildSpectrumChart;
using report::showSpectrumLevels;

CSpectrumDlg::CSpectrumDlg(const core::PanelContext&, QWidget* parent)
    : Panel(parent, core::kWhiteBackground) {
    setObjectName("CSpectrumDlg");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    range_ = addRangeChooser(*layout, this, QMargins(6, 4, 6, 0));
    chart_ = new widgets::CChartCtrl(this);
    layout->addWidget(chart_, 1);

    spectrum_ = buildSpectrumChart(chart_->model());
    widgets::setViewChartBackground(*chart_, backgroundColour());
    // offerRanges blocks this signal, so code that refills the chooser calls showLevels itself.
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
    offerRanges(*range_, nullptr);
    // Redraws are held while both series are emptied, so the chart repaints once.
    chart_->suspendRedraws();
    spectrum_.left->removeAllPoints();
    spectrum_.right->removeAllPoints();
    chart_->resumeRedraws();
}

void CSpectrumDlg::showLevels() {
    // Chooser index 0, the whole run, becomes -1 and index 1, the first section, becomes 0; with
    // no assessment null is passed.
    showSpectrumLevels(spectrum_, assessment_ ? &*assessment_ : nullptr,
                       range_->currentIndex() - 1);
}

void CSpectrumDlg::showAssessment(const assessment::PairAssessment& judged) {
    // The stored copy keeps &*assessment_ valid for later redraws from the chooser.
    assessment_ = judged;
    offerRanges(*range_, &*assessment_);
    showLevels();
}

void CSpectrumDlg::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
    switch (core::codeOf(message)) {
        case core::PanelCode::Clear:
            clear();
            showLevels();
            break;
        default:
            Panel::handlePanelMessage(message, lparam);
            break;
    }
}

}  // namespace sundrel::analysis
