#include "analysis/ui/run_library_service.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/analysis_rules.h"
#include "analysis/pair_assessment.h"
#include "analysis/ui/analyse_dlg.h"
#include "analysis/ui/detail_report.h"
#include "core/number_text.h"
#include "core/panel_registry.h"
#include "core/ui_text.h"
#include "recording/km_post.h"
#include "runs/comparison_candidates.h"
#include "runs/library_location.h"

namespace sundrel::analysis {
namespace {

using core::PanelCode;
using core::PanelSlot;

// The dialog of 前后对比: the line's runs in the order given, the first one
// chosen (the newest earlier run), or a recording.
std::optional<RunLibraryService::Choice> chooseInDialog(
    const std::vector<runs::RunLibrary::RunSummary>& candidates, QWidget* parent,
    const QString& folder) {
    QDialog dialog(parent);
    dialog.setWindowTitle(core::uiText("前后对比：选择另一次测量"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(core::uiText("运行库中同一线路的测量："), &dialog));
    auto* list = new QListWidget(&dialog);
    for (const runs::RunLibrary::RunSummary& run : candidates) {
        auto* item =
            new QListWidgetItem(core::uiText("%1  %2 → %3")
                                    .arg(QString::fromStdString(startTimeText(run.startTime, 14)),
                                         QString::fromStdString(recording::kmPostText(run.startM)),
                                         QString::fromStdString(recording::kmPostText(run.endM))),
                                list);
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
    compare->setEnabled(list->count() > 0);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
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
    if (!choice && list->currentItem() != nullptr) {
        choice =
            RunLibraryService::Choice{list->currentItem()->data(Qt::UserRole).toLongLong(), {}};
    }
    return choice;
}

}  // namespace

RunLibraryService::RunLibraryService(const core::PanelContext& context, QObject* parent)
    : QObject(parent), context_(context) {
    setObjectName("RunLibraryService");
    chooser_ = [this](const std::vector<runs::RunLibrary::RunSummary>& candidates) {
        return chooseInDialog(candidates, nullptr, QString::fromUtf8(context_.settings.chFilePath));
    };
}

RunLibraryService::~RunLibraryService() = default;

void RunLibraryService::tell(const std::string& text) {
    context_.status.showStatus(QString::fromStdString(text), 15000);
}

void RunLibraryService::bringTab(QChar letter) {
    if (auto* page = dynamic_cast<CAnalyseDlg*>(
            context_.messenger.registry().lookup(PanelSlot::AnalysisContainer))) {
        page->showTab(letter);
    }
}

runs::RunLibrary* RunLibraryService::library() {
    const std::string setting(context_.settings.chLibrary);
    if (library_ && setting == libraryFor_) {
        return library_.get();
    }
    library_.reset();
    std::string error;
    // A chLibrary longer than config.ini's texts reached the record cut:
    // refused, never used cut (it would name another library).
    if (const auto cut = runs::cutLibrarySetting(setting, context_.configPath)) {
        tell(*cut);
        return nullptr;
    }
    const std::optional<runs::LibraryLocation> location =
        runs::libraryLocation(setting, context_.settings.chFilePath, error);
    if (!location) {
        tell(error);
        return nullptr;
    }
    library_ = runs::RunLibrary::open(*location, error);
    if (!library_) {
        tell(error);
        return nullptr;
    }
    libraryFor_ = setting;
    return library_.get();
}

void RunLibraryService::store(const PairResult& pair,
                              const assessment::PairAssessment& assessment) {
    current_ = runs::storedRunOf(pair, assessment);
    comparison_.reset();
    if (current_->rails.empty()) {
        return;  // nothing analysed to keep
    }
    runs::RunLibrary* runs = library();
    if (runs == nullptr) {
        return;  // said already; the analysis stands
    }
    std::string error;
    current_->id = runs->store(*current_, error);
    if (current_->id == 0) {
        tell(error);
        library_.reset();  // a server that went away is asked again next time
        return;
    }
    // The history page is filled with the pair, not only when asked for.
    sendHistory(*runs);
}

void RunLibraryService::compareWithChoice() {
    if (!current_ || current_->rails.empty()) {
        tell("请先分析一对数据文件，再作前后对比。");
        return;
    }
    runs::RunLibrary* runs = library();
    std::string error;
    const std::vector<runs::RunLibrary::RunSummary> candidates =
        runs != nullptr ? runs::comparisonCandidates(runs->runs(current_->line, &error), *current_)
                        : std::vector<runs::RunLibrary::RunSummary>{};
    if (!error.empty()) {
        tell(error);  // the operator may still pick a recording
    }
    const std::optional<Choice> choice = chooser_ ? chooser_(candidates) : std::nullopt;
    if (!choice) {
        return;
    }
    std::optional<runs::StoredRun> other;
    if (choice->runId != 0 && runs != nullptr) {
        other = runs->load(choice->runId, true, &error);
        if (!other && !error.empty()) {
            tell(error);
            return;
        }
    } else if (!choice->path.empty()) {
        const PairResult pair = PairAnalysis().analyse(choice->path, current_->limitsMm);
        other = runs::storedRunOf(pair, assessPair(pair, current_->acceptance));
    }
    if (!other || other->rails.empty()) {
        tell("无法读取所选的测量，未作对比。");
        return;
    }
    // The earlier run is "before", whichever was picked.
    const bool otherEarlier = other->startTime <= current_->startTime;
    comparison_ =
        otherEarlier ? runs::compareRuns(*other, *current_) : runs::compareRuns(*current_, *other);
    const core::PanelMessage compared{static_cast<std::uintptr_t>(PanelCode::RunsCompared),
                                      reinterpret_cast<std::uintptr_t>(&*comparison_), 0, 0};
    context_.messenger.send(PanelSlot::CompareView, compared);
    bringTab('L');
}

void RunLibraryService::traceHistory() {
    if (!current_ || current_->rails.empty()) {
        tell("请先分析一对数据文件，再看历史趋势。");
        return;
    }
    runs::RunLibrary* runs = library();
    if (runs == nullptr) {
        return;
    }
    sendHistory(*runs);
    bringTab('M');
}

void RunLibraryService::sendHistory(runs::RunLibrary& runs) {
    std::string error;
    for (std::size_t band = 0; band < 4; ++band) {
        std::optional<runs::SectionHistory> traced = runs::sectionHistory(
            runs, current_->line, current_->startM, current_->endM, band, error);
        if (!traced) {
            tell(error);
            traced.emplace();
            traced->line = current_->line;
            traced->band = band;
        }
        history_[band] = std::move(*traced);
    }
    const core::PanelMessage traced{static_cast<std::uintptr_t>(PanelCode::HistoryTraced),
                                    reinterpret_cast<std::uintptr_t>(&history_), 0, 0};
    context_.messenger.send(PanelSlot::HistoryView, traced);
}

void RunLibraryService::handlePanelMessage(const core::PanelMessage& message, std::intptr_t) {
    switch (core::codeOf(message)) {
        case PanelCode::PairAssessed:
            if (message.data != 0 && message.axis != 0) {
                store(*reinterpret_cast<const PairResult*>(message.axis),
                      *reinterpret_cast<const assessment::PairAssessment*>(message.data));
            }
            break;
        case PanelCode::Clear:
            current_.reset();
            comparison_.reset();
            break;
        case PanelCode::CompareRuns:
            compareWithChoice();
            break;
        case PanelCode::ShowHistory:
            traceHistory();
            break;
        default:
            break;
    }
}

}  // namespace sundrel::analysis
