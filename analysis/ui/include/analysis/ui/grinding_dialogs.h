#pragma once

#include <QDialog>
#include <optional>

#include "chainage/chainage_table.h"
#include "runs/acceptance_sheet.h"
#include "runs/grinding_plan.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace sundrel::analysis {

// What 验收单 asks: the job's km range (posts as the crew reads them) and
// who ground and who accepts.
struct SheetAnswer {
    double fromM = 0;
    double toM = 0;
    runs::SheetPeople people;
};

class CSheetDialog : public QDialog {
    Q_OBJECT
public:
    // Offers `fromM`..`toM` (line metres) in the line's posts.
    CSheetDialog(double fromM, double toM, const chainage::ChainageTable& posts,
                 QWidget* parent = nullptr);

    // The answer; none, with what is wrong (UTF-8), for a post that is not one.
    std::optional<SheetAnswer> answer(std::string& problem) const;
    void accept() override;

private:
    chainage::ChainageTable posts_;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* unit_ = nullptr;
    QLineEdit* crew_ = nullptr;
    QLineEdit* inspector_ = nullptr;
};

// 打磨计划: the plan's jobs in the order to grind and the totals per line,
// with what it was made with; saved as a workbook or printed pages on asking.
class CGrindingPlanDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGrindingPlanDlg(QWidget* parent = nullptr);
    void showPlan(const runs::GrindingPlan& plan);
    QTableWidget* jobGrid() const { return jobs_; }
    QTableWidget* totalGrid() const { return totals_; }
    QPushButton* workbookButton() const { return workbook_; }
    QPushButton* pdfButton() const { return pdf_; }

signals:
    void workbookAsked();
    void pdfAsked();

private:
    QLabel* settings_ = nullptr;
    QPushButton* workbook_ = nullptr;
    QPushButton* pdf_ = nullptr;
    QTableWidget* jobs_ = nullptr;
    QTableWidget* totals_ = nullptr;
};

}  // namespace sundrel::analysis
