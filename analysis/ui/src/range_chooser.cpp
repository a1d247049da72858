/*
 * Builds the assessment-range combo box and fills it: entry 0 is the whole run and entries from 1
 * on are the first rail's section ranges, so entry i names section i-1.
 */
#include "analysis/ui/range_chooser.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

#include "core/ui_text.h"

namespace sundrel::analysis {

QComboBox* addRangeChooser(QBoxLayout& layout, QWidget* parent, const QMargins& margins) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(margins);
    row->addWidget(new QLabel(core::uiText("评估范围："), parent));
    auto* chooser = new QComboBox(parent);
    chooser->setMinimumContentsLength(24);
    row->addWidget(chooser);
    row->addStretch();
    layout.addLayout(row);
    return chooser;
}

void offerRanges(QComboBox& chooser, const assessment::PairAssessment* assessment) {
    // Blocks currentIndexChanged while the list is rebuilt, so listeners never see the half-filled
    // box; callers redraw themselves afterwards.
    const QSignalBlocker quiet(&chooser);
    chooser.clear();
    chooser.addItem(core::uiText("全程"));
    if (assessment != nullptr && !assessment->rails.empty()) {
        for (const std::string& range : assessment->rails.front().sectionRanges) {
            chooser.addItem(QString::fromStdString(range));
        }
    }
}

}  // namespace sundrel::analysis
