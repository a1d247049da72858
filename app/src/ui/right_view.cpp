/*
 * Hosts the acquisition, analysis and calibration pages as tabs and keeps the chosen tab in step
 * with the left view and the main window through the panel messenger. The constructor builds the
 * pages and registers them, the tab control and itself in the messenger's registry, then wires tab
 * changes. A tab the user picks is sent out as SwitchActivity carrying the tab index. A
 * SwitchActivity that arrives changes the tab quietly: the switching_ flag keeps that change from
 * being sent back out.
 */
#include "app/ui/right_view.h"

#include <QVBoxLayout>

#include "acquisition/ui/detect_dlg.h"
#include "analysis/ui/analyse_dlg.h"
#include "calibration/ui/calibration_dlg.h"
#include "core/panel_messenger.h"

namespace sundrel::app {

using namespace core;

CMyTabCtrl::CMyTabCtrl(QWidget* parent) : QTabWidget(parent) {
    setObjectName("CMyTabCtrl");
    setTabPosition(QTabWidget::North);
    setDocumentMode(false);
}

CRightView::CRightView(const PanelContext& context, QWidget* parent)
    : Panel(parent), messenger_(context.messenger) {
    setObjectName("CRightView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new CMyTabCtrl(this);
    layout->addWidget(tabs_);

    PanelRegistry& registry = context.messenger.registry();
    auto* analysis = new analysis::CAnalyseDlg(context, tabs_);  // registers 24 to 32
    auto* detect = new acquisition::CDetcetDlg(context, tabs_);
    registry.registerPanel(PanelSlot::RealTimeView, detect);
    registry.registerPanel(PanelSlot::AnalysisContainer, analysis);
    auto* calibration = new calibration::CCalibrationDlg(context, tabs_);
    registry.registerPanel(PanelSlot::CalibrationView, calibration);
    // The order in which tabs are added fixes the indices that SwitchActivity carries: 0
    // acquisition, 1 analysis, 2 calibration, whatever order the pages were built in.
    tabs_->addTab(detect, QString::fromUtf8(" 采集 "));
    tabs_->addTab(analysis, QString::fromUtf8(" 分析 "));
    tabs_->addTab(calibration, QString::fromUtf8(" 标定 "));
    tabs_->setCurrentIndex(0);
    registry.registerPanel(PanelSlot::RightView, this);
    registry.registerPanel(PanelSlot::TabControl, tabs_);

    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // setCurrentIndex in handlePanelMessage emits this signal straight away, so the flag stops
        // a received switch from echoing back. The index is -1 when no tab is current.
        if (switching_ || index < 0) {
            return;
        }
        if (QWidget* page = tabs_->widget(index)) {
            page->setFocus();
        }
        const PanelMessage switchTo{static_cast<std::uintptr_t>(PanelCode::SwitchActivity),
                                    static_cast<std::uintptr_t>(index), 0, 0};
        messenger_.send(PanelSlot::LeftView, switchTo);
        messenger_.send(PanelSlot::MainWindow, switchTo);
    });
}

void CRightView::handlePanelMessage(const PanelMessage& message, std::intptr_t lparam) {
    if (codeOf(message) == PanelCode::SwitchActivity) {
        const auto index = static_cast<int>(message.data);
        // Indices out of range, such as 3 with three tabs, and the tab already shown are ignored.
        if (index >= 0 && index < tabs_->count() && index != tabs_->currentIndex()) {
            switching_ = true;
            tabs_->setCurrentIndex(index);
            switching_ = false;
        }
        return;
    }
    // Every other code goes to the base panel.
    Panel::handlePanelMessage(message, lparam);
}

}  // namespace sundrel::app
