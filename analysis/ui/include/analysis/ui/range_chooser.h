#pragma once

#include <QMargins>

#include "assessment/rail_assessment.h"

class QBoxLayout;
class QComboBox;
class QWidget;

namespace sundrel::analysis {

// The "评估范围：" row the acceptance and spectrum pages put above their
// contents: the whole run or one of its sections.
QComboBox* addRangeChooser(QBoxLayout& layout, QWidget* parent, const QMargins& margins = {});

// Offers "全程" and each section of the assessment (of its first rail; none:
// "全程" alone), without signalling the change: item 0 is the run, item i
// section i - 1.
void offerRanges(QComboBox& chooser, const assessment::PairAssessment* assessment);

}  // namespace sundrel::analysis
