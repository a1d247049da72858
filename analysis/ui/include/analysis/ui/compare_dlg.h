#pragma once

#include <optional>

#include "core/panel.h"
#include "core/panel_context.h"
#include "runs/run_comparison.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace sundrel::widgets {
class CChartCtrl;
class CChartBarSerie;
class CChartLineSerie;
}  // namespace sundrel::widgets

namespace sundrel::analysis {

// The comparison page (" L：前后对比 "): for a rail and a band, each section's
// largest window peak-to-peak and window share before and after and their
// change and how its piece was aligned, the length to grind before and
// after, the offset found for each piece of the alignment and how (相关对齐,
// 邻段推算, 按公里标); both runs' roughness spectra with the ISO 3095
// curve, and both profiles over each other on a chosen section; 验收单… makes
// the grinding job's acceptance sheet of the two runs.
class CCompareDlg : public core::Panel {
    Q_OBJECT
public:
    explicit CCompareDlg(const core::PanelContext& context, QWidget* parent = nullptr);

    QComboBox* railChooser() const { return rail_; }
    QComboBox* bandChooser() const { return band_; }
    QComboBox* sectionChooser() const { return section_; }
    QTableWidget* sectionGrid() const { return grid_; }
    QLabel* summary() const { return summary_; }
    QPushButton* sheetButton() const { return sheet_; }
    widgets::CChartLineSerie* beforeProfile() const { return beforeProfile_; }
    widgets::CChartLineSerie* afterProfile() const { return afterProfile_; }

    // Two runs compared: the rails offered, the first shown.
    void showComparison(const runs::RunComparison& comparison);

    void handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) override;

signals:
    // 验收单… asked on the runs shown.
    void sheetAsked();

private:
    void clear();
    void show();
    void showProfiles();
    const runs::RailComparison* chosenRail() const;

    std::optional<runs::RunComparison> comparison_;
    QComboBox* rail_ = nullptr;
    QComboBox* band_ = nullptr;
    QComboBox* section_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* sheet_ = nullptr;
    widgets::CChartCtrl* spectrum_ = nullptr;
    widgets::CChartBarSerie* beforeLevels_ = nullptr;
    widgets::CChartBarSerie* afterLevels_ = nullptr;
    widgets::CChartCtrl* profiles_ = nullptr;
    widgets::CChartLineSerie* beforeProfile_ = nullptr;
    widgets::CChartLineSerie* afterProfile_ = nullptr;
};

}  // namespace sundrel::analysis
