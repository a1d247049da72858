/*
 * Drives run comparison, history, acceptance sheets and grinding plans from panel messages,
 * leaving the work to AnalysisWorkspace. Each request checks what the workspace holds and asks it
 * to start a step; its signals bring results back. candidatesListed leads to the run chooser and
 * compareWith, runsCompared fills the compare view, historyTraced the history view and planMade
 * the plan window. Files go through workspace_.write with a work function and a completion
 * function that reports in the status line and opens the file. The chooser_, askSheet_ and
 * openSheet_ members hold dialogs and file opening and are called only when set.
 */
#include "analysis/ui/run_library_service.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "analysis/acceptance_record.h"
#include "analysis/analysis_rules.h"
#include "analysis/ui/analyse_dlg.h"
#include "analysis/ui/compare_dlg.h"
#include "analysis/ui/history_dlg.h"
#include "assessment/growth_forecast.h"
#include "core/panel_registry.h"
#include "core/ui_text.h"
#include "report/acceptance_sheet_report.h"
#include "report/plan_report.h"
#include "report/report_writer.h"

namespace sundrel::analysis {
namespace {

using core::PanelCode;
using core::PanelSlot;

// The dialog of 前后对比: the line's runs in the order given, the first one
// chosen (the newest earlier run), or a recording.
std::optional<RunLibraryService::Choice> chooseInDialog(
    const std::vector<runs::RunLibrary::RunSummary>& candidates, QWidget* parent,
    const QString& folder, const chainage::ChainageTable& posts) {
    // The dialog is on the stack and every widget is parented to it; the lambdas capture locals by
    // reference, which holds because exec() blocks until it closes.
    QDialog dialog(parent);
    dialog.setWindowTitle(core::uiText("前后对比：选择另一次测量"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(core::uiText("运行库中同一线路的测量："), &dialog));
    auto* list = new QListWidget(&dialog);
    for (const runs::RunLibrary::RunSummary& run : candidates) {
        auto* item =
            new QListWidgetItem(core::uiText("%1  %2 → %3")
                                    .arg(QString::fromStdString(startTimeText(run.startTime, 14)),
                                         QString::fromStdString(posts.postText(run.startM)),
                                         QString::fromStdString(posts.postText(run.endM))),
                                list);
        // The run id rides in UserRole and is read back after the compare button closes the
        // dialog.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<qlonglong>(run.id)));
    }
    list->setCurrentRow(0);
    layout->addWidget(list);
    std::optional<RunLibraryService::Choice> choice;
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* compare = buttons->addButton(core::uiText("对比"), QDialogButtonBox::AcceptRole);
    QPushButton* fromFile =
        buttons->addButton(core::uiText("从文件选择…"), QDialogButtonBox::ActionRole);
    buttons->addButton(core::uiText("取消"), QDialogButtonBox::RejectRole);
    // With no candidates only a file can be chosen.
    compare->setEnabled(list->count() > 0);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Picking a file fills choice with run id 0 and the path and closes the dialog as accepted;
    // cancelling the file dialog leaves this dialog open.
    QObject::connect(fromFile, &QPushButton::clicked, &dialog, [&] {
        const QString path = QFileDialog::getOpenFileName(&dialog, QString(), folder,
                                                          core::uiText("采集文件(*.raw)"));
        if (!path.isEmpty()) {
            choice = RunLibraryService::Choice{0, path.toStdString()};
            dialog.accept();
        }
    });
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // An empty choice means the compare button closed it, so the selected row's id is used with an
    // empty path; with no row selected nullopt is returned.
    if (!choice && list->currentItem() != nullptr) {
        choice =
            RunLibraryService::Choice{list->currentItem()->data(Qt::UserRole).toLongLong(), {}};
    }
    return choice;
}

}  // namespace

RunLibraryService::RunLibraryService(const core::PanelContext& context,
                                     AnalysisWorkspace& workspace, QObject* parent)
    : QObject(parent), context_(context), workspace_(workspace) {
    setObjectName("RunLibraryService");
    // Reads the workspace's pair at each call, not at construction, so the current line's chainage
    // labels the runs; without a pair an empty table is used.
    chooser_ = [this](const std::vector<runs::RunLibrary::RunSummary>& candidates) {
        // The runs' km-posts in the line's chainage, as the pair reads them.
        const auto& pair = workspace_.pair();
        return chooseInDialog(candidates, nullptr, QString::fromUtf8(context_.settings.chFilePath),
                              pair ? pair->chainage : chainage::ChainageTable{});
    };
    connect(&workspace_, &AnalysisWorkspace::candidatesListed, this, &RunLibraryService::choose);
    connect(&workspace_, &AnalysisWorkspace::runsCompared, this,
            &RunLibraryService::showComparison);
    connect(&workspace_, &AnalysisWorkspace::historyTraced, this, &RunLibraryService::showHistory);
    askSheet_ = [](double fromM, double toM,
                   const chainage::ChainageTable& posts) -> std::optional<SheetAnswer> {
        CSheetDialog dialog(fromM, toM, posts);
        std::string problem;
        // The problem text from answer() is not shown; a failed answer reads as cancelled.
        return dialog.exec() == QDialog::Accepted ? dialog.answer(problem) : std::nullopt;
    };
    openSheet_ = [](const QString& path) {
        // Report paths are relative; QDir makes them absolute against the current directory before
        // building a file URL.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(path).absolutePath()));
    };
    // The plan window is made for the first plan only, so its two save signals are connected once;
    // plan_ keeps the newest plan for savePlan.
    connect(&workspace_, &AnalysisWorkspace::planMade, this,
            [this](const std::shared_ptr<const runs::GrindingPlan>& plan) {
                plan_ = plan;
                if (!planWindow_) {
                    planWindow_ = std::make_unique<CGrindingPlanDlg>();
                    connect(planWindow_.get(), &CGrindingPlanDlg::workbookAsked, this,
                            [this] { savePlan(false); });
                    connect(planWindow_.get(), &CGrindingPlanDlg::pdfAsked, this,
                            [this] { savePlan(true); });
                }
                planWindow_->showPlan(*plan);
                planWindow_->show();
                planWindow_->raise();
                tell("打磨计划：" + std::to_string(plan->jobs.size()) + " 项作业");
            });
}

void RunLibraryService::writeAcceptanceSheet() {
    const std::shared_ptr<const runs::RunComparison> comparison = workspace_.comparison();
    const std::optional<runs::StoredRun>& stored = workspace_.storedRun();
    // Needs a stored run and a comparison whose first rail has sections; the first and last
    // section give the default range offered in the sheet dialog.
    if (!comparison || !stored || comparison->rails.empty() ||
        comparison->rails.front().sections.empty()) {
        tell("请先作前后对比（打磨前、后的测量），再生成验收单。");
        return;
    }
    const auto& sections = comparison->rails.front().sections;
    const std::optional<SheetAnswer> answer =
        askSheet_ ? askSheet_(sections.front().startM, sections.back().endM, comparison->chainage)
                  : std::nullopt;
    if (!answer) {
        return;  // cancelled
    }
    // The job joins the stored run's line, direction and acceptance settings with the range and
    // people typed in the dialog.
    runs::SheetJob job{stored->line,  stored->forward, stored->acceptance,
                       answer->fromM, answer->toM,     answer->people};
    // Both files are named by the later run's start time under Report/.
    const std::string path = "Report/" + comparison->afterStartTime + "_验收单.pdf";
    const std::string workbook = "Report/" + comparison->afterStartTime + "_验收单.xlsx";
    workspace_.write(
        core::uiText("验收单"),
        [comparison, job, path, workbook](std::string& error) {
            // The work function holds the comparison's shared pointer and copies of the job and
            // paths, so it does not rely on the workspace still holding them.
            const runs::AcceptanceSheet sheet = runs::acceptanceSheet(*comparison, job);
            if (sheet.rows.empty()) {
                error = "作业里程内没有打磨后的测量区段";
                return false;
            }
            // The workbook is written only after the PDF succeeds; error holds the first failure.
            return report::writeSheetPdf(sheet, path, error) &&
                   report::writeWorkbookFile(report::sheetWorkbook(sheet), workbook, error);
        },
        [this, path, workbook](bool written, const std::string& error) {
            if (!written) {
                tell("验收单未生成：" + error);
                return;
            }
            tell("验收单已生成：" + path + "，" + workbook);
            // Only the PDF is opened.
            if (openSheet_) {
                openSheet_(QString::fromStdString(path));
            }
        });
}

void RunLibraryService::savePlan(bool pdf) {
    if (!plan_) {
        return;
    }
    const std::string path = "Report/打磨计划_" + assessment::dateOfDay(plan_->settings.today) +
                             (pdf ? ".pdf" : ".xlsx");
    workspace_.write(
        core::uiText("打磨计划"),
        [plan = plan_, path, pdf](std::string& error) {
            return pdf ? report::writePlanPdf(*plan, path, error)
                       : report::writeWorkbookFile(report::planWorkbook(*plan), path, error);
        },
        [this, path](bool written, const std::string& error) {
            if (!written) {
                tell("打磨计划未保存：" + error);
                return;
            }
            tell("打磨计划已保存：" + path);
            if (openSheet_) {
                openSheet_(QString::fromStdString(path));
            }
        });
}

void RunLibraryService::showPlan() {
    core::SettingsRecord& settings = context_.settings;
    const assessment::AcceptanceSettings acceptance = acceptanceSettingsOf(settings);
    runs::PlanSettings plan;
    plan.limitMm = acceptance.limitMm;
    plan.allowedSharePercent = acceptance.allowedSharePercent;
    // Days since the epoch with a fraction, e.g. 1,728,000,000 seconds gives 20000.0.
    plan.today = static_cast<double>(QDateTime::currentSecsSinceEpoch()) / 86400.0;
    workspace_.makePlan(plan, {settings.chLibrary, settings.chFilePath, context_.configPath});
}

RunLibraryService::~RunLibraryService() = default;

void RunLibraryService::tell(const std::string& text) {
    context_.status.showStatus(QString::fromStdString(text), 15000);
}

void RunLibraryService::bringTab(QChar letter) {
    // dynamic_cast gives null when the slot is empty or holds another panel type; then nothing
    // happens.
    if (auto* page = dynamic_cast<CAnalyseDlg*>(
            context_.messenger.registry().lookup(PanelSlot::AnalysisContainer))) {
        page->showTab(letter);
    }
}

void RunLibraryService::compareWithChoice() {
    const std::optional<runs::StoredRun>& stored = workspace_.storedRun();
    // Comparing needs an analysed pair with at least one rail; the candidates arrive later through
    // candidatesListed and choose().
    if (!stored || stored->rails.empty()) {
        tell("请先分析一对数据文件，再作前后对比。");
        return;
    }
    workspace_.listComparisonCandidates();
}

void RunLibraryService::choose(const std::vector<runs::RunLibrary::RunSummary>& candidates) {
    // A missing chooser or a cancelled choice ends the flow quietly.
    const std::optional<Choice> choice = chooser_ ? chooser_(candidates) : std::nullopt;
    if (choice) {
        workspace_.compareWith(choice->runId, choice->path);
    }
}

void RunLibraryService::showComparison(
    const std::shared_ptr<const runs::RunComparison>& comparison) {
    if (auto* view = dynamic_cast<CCompareDlg*>(
            context_.messenger.registry().lookup(PanelSlot::CompareView))) {
        view->showComparison(*comparison);
        // UniqueConnection keeps one connection however many comparisons are shown, so one click
        // writes one sheet.
        connect(view, &CCompareDlg::sheetAsked, this, &RunLibraryService::writeAcceptanceSheet,
                Qt::UniqueConnection);
    }
    // The tab is brought forward even when no compare view is registered.
    bringTab('L');
}

void RunLibraryService::traceHistory() {
    const std::optional<runs::StoredRun>& stored = workspace_.storedRun();
    if (!stored || stored->rails.empty()) {
        tell("请先分析一对数据文件，再看历史趋势。");
        return;
    }
    // Marks this request, so showHistory switches tabs only for a trace asked for here.
    historyAsked_ = true;
    workspace_.traceHistory();
}

void RunLibraryService::showHistory(const std::shared_ptr<const PairHistory>& history) {
    if (auto* view = dynamic_cast<CHistoryDlg*>(
            context_.messenger.registry().lookup(PanelSlot::HistoryView))) {
        view->showHistory(*history);
    }
    // The view is refreshed on every historyTraced, but the tab moves once per traceHistory call.
    if (historyAsked_) {
        historyAsked_ = false;
        bringTab('M');
    }
}

void RunLibraryService::handlePanelMessage(const core::PanelMessage& message, std::intptr_t) {
    // Other codes are ignored, and the second argument is unused.
    switch (core::codeOf(message)) {
        case PanelCode::CompareRuns:
            compareWithChoice();
            break;
        case PanelCode::ShowHistory:
            traceHistory();
            break;
        case PanelCode::AcceptanceSheet:
            writeAcceptanceSheet();
            break;
        case PanelCode::GrindingPlan:
            showPlan();
            break;
        default:
            break;
    }
}

}  // namespace sundrel::analysis
