#include "analysis/ui/spectrum_dlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ui_text.h"
#include "widgets/chart_bar_serie.h"
#include "widgets/chart_ctrl.h"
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

    spectrum_ = buildSpectrumChart(*chart_);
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
    spectrum_.left->removeAllPoints();
    spectrum_.right->removeAllPoints();
    chart_->resumeRedraws();
}

void CSpectrumDlg::showLevels() {
    showSpectrumLevels(spectrum_, assessment_ ? &*assessment_ : nullptr,
                       range_->currentIndex() - 1);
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
