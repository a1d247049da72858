#pragma once

#include <optional>

#include "assessment/rail_assessment.h"
#include "core/panel.h"
#include "core/panel_context.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace sundrel::analysis {

// The acceptance page (" J：验收评估 "): per rail and band the moving-window
// acceptance (window, limit, exceeding share, verdict) for the whole run or
// a chosen section, and below it where to grind, the most severe first.
// Clicking a stretch shows it on its band's waveform view.
class CAcceptanceDlg : public core::Panel {
    Q_OBJECT
public:
    explicit CAcceptanceDlg(const core::PanelContext& context, QWidget* parent = nullptr);

    QComboBox* rangeChooser() const { return range_; }
    QTableWidget* acceptanceGrid() const { return acceptance_; }
    QTableWidget* stretchGrid() const { return stretches_; }
    QLabel* summary() const { return summary_; }

    // Shows stretch `row` of the grid (from 0) on its band's waveform view.
    void showStretch(int row);
    // The judgement of the pair shown.
    void showAssessment(const assessment::PairAssessment& assessment);

    void handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) override;

protected:
    void applyBackgroundColour(std::uint32_t bgr) override;

private:
    void clear();
    void showAcceptance();

    core::PanelContext context_;
    std::optional<assessment::PairAssessment> assessment_;
    QComboBox* range_ = nullptr;
    QTableWidget* acceptance_ = nullptr;
    QTableWidget* stretches_ = nullptr;
    QLabel* summary_ = nullptr;
};

}  // namespace sundrel::analysis
