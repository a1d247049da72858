/*
 * Holds two dialogs and two table helpers. The acceptance-sheet dialog asks for a start and end
 * kilometre post plus three free-text names. It stays open until both posts parse, and answer()
 * then turns the posts into line metres through the same chainage table used to pre-fill them. The
 * grinding-plan dialog shows a jobs table and a totals table built by the report functions, plus a
 * settings line. Its two buttons only emit workbookAsked and pdfAsked. fill() puts a text table,
 * whose first row is the header, into a read-only grid.
 */
#include "analysis/ui/grinding_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "chainage/post_input.h"
#include "core/ui_text.h"
#include "core/user_messages.h"
#include "report/plan_report.h"
#include "report/plan_tables.h"

namespace sundrel::analysis {
namespace {

// Converts a UTF-8 std::string to QString.
QString qtext(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Row 0 of the table becomes the header labels, and rows 1 onward become the grid rows, so a table
// of 3 rows gives a header and 2 grid rows.
void fill(QTableWidget& grid, const report::TextTable& table) {
    // Removes the old items and headers before the counts are set again.
    grid.clear();
    grid.setRowCount(table.empty() ? 0 : static_cast<int>(table.size()) - 1);
    grid.setColumnCount(table.empty() ? 0 : static_cast<int>(table.front().size()));
    QStringList header;
    for (const std::string& cell : table.front()) {
        header << qtext(cell);
    }
    grid.setHorizontalHeaderLabels(header);
    for (std::size_t r = 1; r < table.size(); ++r) {
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            grid.setItem(static_cast<int>(r - 1), static_cast<int>(c),
                         new QTableWidgetItem(qtext(table[r][c])));
        }
    }
    // Column widths are fitted only after all cells are in.
    grid.resizeColumnsToContents();
}

// Makes a grid that is read-only and shows no row numbers.
QTableWidget* newGrid(QWidget* parent) {
    auto* grid = new QTableWidget(parent);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    return grid;
}

}  // namespace

CSheetDialog::CSheetDialog(double fromM, double toM, const chainage::ChainageTable& posts,
                           QWidget* parent)
    : QDialog(parent), posts_(posts) {
    setWindowTitle(core::uiText("钢轨打磨作业质量验收表"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The post fields start with the given metres shown as post text, so the user edits them
    // instead of typing from scratch.
    from_ = new QLineEdit(qtext(posts.postText(fromM)), this);
    to_ = new QLineEdit(qtext(posts.postText(toM)), this);
    unit_ = new QLineEdit(this);
    crew_ = new QLineEdit(this);
    inspector_ = new QLineEdit(this);
    form->addRow(core::uiText("作业起点"), from_);
    form->addRow(core::uiText("作业终点"), to_);
    form->addRow(core::uiText("打磨单位"), unit_);
    form->addRow(core::uiText("作业班组"), crew_);
    form->addRow(core::uiText("验收人"), inspector_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(core::uiText("生成验收单"));
    buttons->button(QDialogButtonBox::Cancel)->setText(core::uiText("取消"));
    // OK goes through the overridden accept(), which checks the posts; Cancel closes at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &CSheetDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// When either field does not parse, the function sets problem and returns nothing. Otherwise it
// returns both positions in line metres and the unit, crew and inspector texts in that order. The
// start and end are not reordered.
std::optional<SheetAnswer> CSheetDialog::answer(std::string& problem) const {
    const auto from = chainage::parsePost(from_->text().toStdString());
    const auto to = chainage::parsePost(to_->text().toStdString());
    if (!from || !to) {
        problem = "作业起点和终点请输入公里标，如 K12+345.6";
        return std::nullopt;
    }
    return SheetAnswer{posts_.lineMetres(*from),
                       posts_.lineMetres(*to),
                       {unit_->text().toStdString(), crew_->text().toStdString(),
                        inspector_->text().toStdString()}};
}

// On bad input the message is shown and the dialog stays open; it closes only when answer()
// succeeds.
void CSheetDialog::accept() {
    std::string problem;
    if (!answer(problem)) {
        core::showProgramMessage(this, qtext(problem));
        return;
    }
    QDialog::accept();
}

CGrindingPlanDlg::CGrindingPlanDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(core::uiText("打磨计划"));
    // The dialog opens at 1100 by 600 pixels.
    resize(1100, 600);
    auto* layout = new QVBoxLayout(this);
    settings_ = new QLabel(this);
    layout->addWidget(settings_);
    layout->addWidget(new QLabel(
        core::uiText("待打磨作业（先列已超限者按严重度，再列预计超限者按日期）："), this));
    jobs_ = newGrid(this);
    // Stretch factors 3 and 1 give the jobs table three quarters of the spare height and the
    // totals table one quarter.
    layout->addWidget(jobs_, 3);
    layout->addWidget(new QLabel(core::uiText("各线路合计："), this));
    totals_ = newGrid(this);
    layout->addWidget(totals_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    workbook_ = new QPushButton(core::uiText("保存为工作簿"), this);
    pdf_ = new QPushButton(core::uiText("打印为PDF"), this);
    buttons->addWidget(workbook_);
    buttons->addWidget(pdf_);
    layout->addLayout(buttons);
    connect(workbook_, &QPushButton::clicked, this, &CGrindingPlanDlg::workbookAsked);
    connect(pdf_, &QPushButton::clicked, this, &CGrindingPlanDlg::pdfAsked);
}

// Both tables and the settings text are rebuilt from the plan, so calling this again replaces what
// is shown.
void CGrindingPlanDlg::showPlan(const runs::GrindingPlan& plan) {
    fill(*jobs_, report::planTable(plan));
    fill(*totals_, report::planTotalsTable(plan));
    settings_->setText(qtext(report::planSettingsText(plan)));
}

}  // namespace sundrel::analysis
