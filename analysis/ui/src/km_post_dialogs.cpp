/*
 * Two modal dialogs for editing how a run's km-posts are read. CKmCorrectionDialog fills its
 * fields from the correction in force and turns the typed text back into a RunCorrection in
 * correction(). It refuses to close on text that does not parse or that corrects nothing, and a
 * separate undo button ends it with kUndo. CChainageDialog edits the line's chain-break table as
 * CSV text, can load it from or save it to a file, and checks the text before accepting. Callers
 * read the result through correction() or table() after exec() returns.
 */
#include "analysis/ui/km_post_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "chainage/chainage_csv.h"
#include "chainage/post_input.h"
#include "core/ui_text.h"
#include "core/user_messages.h"
#include "platform/atomic_file.h"

namespace sundrel::analysis {
namespace {

// An absent post shows as an empty field, which readPost reads back as no correction, so an
// untouched empty field round-trips.
QString postText(const std::optional<chainage::Post>& post) {
    return post ? QString::fromStdString(chainage::postInputText(*post)) : QString();
}

// An empty field corrects nothing; anything else must be a km-post.
bool readPost(const QLineEdit* edit, const char* caption, std::optional<chainage::Post>& post,
              std::string& problem) {
    const std::string text = edit->text().trimmed().toStdString();
    // Reset first so an empty or unparseable field never leaves an earlier value behind; problem
    // is written only when parsing fails.
    post.reset();
    if (text.empty()) {
        return true;
    }
    post = chainage::parsePost(text);
    if (!post) {
        problem = std::string(caption) + "应为公里标，如 K12+345.6";
    }
    return post.has_value();
}

// Shared Ok/Cancel box with localised labels. QDialog::accept is virtual, so connecting to it
// still runs an overriding accept() and its checks before the dialog closes.
QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(core::uiText("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(core::uiText("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

CKmCorrectionDialog::CKmCorrectionDialog(const chainage::RunCorrection& inForce, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(core::uiText("里程校正"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        core::uiText("校正保存在运行库中，原始数据文件不作任何改动；留空的项不校正。"), this));
    auto* form = new QFormLayout;
    // Fields start from the correction in force, so reopening the dialog shows what is already
    // applied.
    start_ = new QLineEdit(postText(inForce.start), this);
    end_ = new QLineEdit(postText(inForce.end), this);
    direction_ = new QComboBox(this);
    direction_->addItems({core::uiText("不变"), core::uiText("前进"), core::uiText("后退")});
    // Index 0 means no direction override, 1 forward and 2 backward; correction() reads the same
    // mapping back, e.g. forward == false selects index 2.
    direction_->setCurrentIndex(!inForce.forward ? 0 : (*inForce.forward ? 1 : 2));
    markers_ = new QPlainTextEdit(this);
    QString markers;
    // Each marker becomes one frame=post line, the form parseMarkerArgument accepts in
    // correction(); e.g. frame 120000 gives a line starting 120000=.
    for (const chainage::PostMarker& marker : inForce.markers) {
        markers += QString::number(marker.frame) + QLatin1Char('=') +
                   QString::fromStdString(chainage::postInputText(marker.post)) + QLatin1Char('\n');
    }
    markers_->setPlainText(markers);
    markers_->setPlaceholderText(core::uiText("每行一处：帧号=公里标，如 120000=K12+300"));
    by_ = new QLineEdit(QString::fromStdString(inForce.by), this);
    why_ = new QLineEdit(QString::fromStdString(inForce.why), this);
    form->addRow(core::uiText("起点公里标："), start_);
    form->addRow(core::uiText("运行方向："), direction_);
    form->addRow(core::uiText("实测终点公里标："), end_);
    form->addRow(core::uiText("公里标石标记："), markers_);
    form->addRow(core::uiText("校正人："), by_);
    form->addRow(core::uiText("校正原因："), why_);
    layout->addLayout(form);
    auto* buttons = okCancel(this);
    QPushButton* undo =
        buttons->addButton(core::uiText("撤销上次校正"), QDialogButtonBox::ResetRole);
    // Undo is offered only when the correction in force changes something.
    undo->setEnabled(inForce.corrects());
    // done(kUndo) bypasses accept(), so undo closes without checking the fields; the caller tells
    // it apart by exec() returning kUndo.
    connect(undo, &QPushButton::clicked, this, [this] { done(kUndo); });
    layout->addWidget(buttons);
}

std::optional<chainage::RunCorrection> CKmCorrectionDialog::correction(std::string& problem) const {
    chainage::RunCorrection correction;
    // Short-circuit: a bad start post is reported and the end field is not read.
    if (!readPost(start_, "起点公里标", correction.start, problem) ||
        !readPost(end_, "实测终点公里标", correction.end, problem)) {
        return std::nullopt;
    }
    if (direction_->currentIndex() > 0) {
        correction.forward = direction_->currentIndex() == 1;
    }
    // Blank lines are skipped and the others are trimmed; one line that is not frame=post rejects
    // the whole correction, with its text in problem.
    const QStringList lines = markers_->toPlainText().split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        const auto marker = chainage::parseMarkerArgument(line.trimmed().toStdString());
        if (!marker) {
            problem = "标记应为“帧号=公里标”：" + line.trimmed().toStdString();
            return std::nullopt;
        }
        correction.markers.push_back(*marker);
    }
    correction.by = by_->text().trimmed().toStdString();
    correction.why = why_->text().trimmed().toStdString();
    return correction;
}

// Keeps the dialog open on unparseable text, or on a correction that changes nothing, where the
// message points to undo for returning to the raw km-posts.
void CKmCorrectionDialog::accept() {
    std::string problem;
    const auto typed = correction(problem);
    if (!typed) {
        core::showProgramMessage(this, QString::fromStdString(problem));
        return;
    }
    if (!typed->corrects()) {
        core::showProgramMessage(this,
                                 core::uiText("未填写任何校正；要恢复原始公里标请撤销校正。"));
        return;
    }
    QDialog::accept();
}

CChainageDialog::CChainageDialog(const std::string& line, const chainage::ChainageTable& table,
                                 QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(core::uiText("线路里程表"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(core::uiText("线路：") + QString::fromStdString(line) +
                       core::uiText("\n断链：每行“公里,长度(米)”，即该公里标之后的一公里长多少米"
                                    "（长链大于1000，短链小于1000）。"),
                   this));
    breaks_ = new QPlainTextEdit(this);
    std::string rows = chainage::chainageCsv(table);
    rows.erase(0, 3);  // the byte-order mark is the file's, not the text's
    breaks_->setPlainText(QString::fromStdString(rows));
    layout->addWidget(breaks_);
    auto* files = new QHBoxLayout;
    auto* importButton = new QPushButton(core::uiText("导入CSV…"), this);
    auto* exportButton = new QPushButton(core::uiText("导出CSV…"), this);
    // The editor text is replaced only when the chosen file parses; see importFrom.
    connect(importButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, core::uiText("导入断链表"), {},
                                                          QStringLiteral("CSV (*.csv)"));
        if (!path.isEmpty()) {
            importFrom(path);
        }
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, core::uiText("导出断链表"), {},
                                                          QStringLiteral("CSV (*.csv)"));
        // exportTo also returns false when the editor text does not parse, and that case shows the
        // same cannot-write message.
        if (!path.isEmpty() && !exportTo(path)) {
            core::showProgramMessage(this, core::uiText("无法写入 ") + path);
        }
    });
    files->addWidget(importButton);
    files->addWidget(exportButton);
    files->addStretch();
    layout->addLayout(files);
    layout->addWidget(okCancel(this));
}

// Parses the editor text on every call and caches nothing, so accept(), exportTo() and the caller
// each see the current text.
std::optional<chainage::ChainageTable> CChainageDialog::table(std::string& problem) const {
    return chainage::parseChainageCsv(breaks_->toPlainText().toStdString(), problem);
}

// On a read or parse failure the reason is shown and the editor keeps its text.
bool CChainageDialog::importFrom(const QString& path) {
    QFile file(path);
    std::string problem;
    const bool read = file.open(QIODevice::ReadOnly);
    const auto table =
        read ? chainage::parseChainageCsv(file.readAll().toStdString(), problem) : std::nullopt;
    if (!table) {
        core::showProgramMessage(
            this, read ? QString::fromStdString(problem) : core::uiText("无法读取 ") + path);
        return false;
    }
    // The imported table is written back out through chainageCsv, so the editor shows it in the
    // program's own form, with the same three leading bytes dropped as in the constructor.
    std::string rows = chainage::chainageCsv(*table);
    rows.erase(0, 3);
    breaks_->setPlainText(QString::fromStdString(rows));
    return true;
}

// Writes chainageCsv's full output for the parsed editor text, leading bytes included; false if
// the text does not parse or the write fails.
bool CChainageDialog::exportTo(const QString& path) const {
    std::string problem;
    const auto typed = table(problem);
    return typed &&
           platform::replaceFileAtomically(path.toStdString(), chainage::chainageCsv(*typed));
}

// Only checks the text; the parsed table is dropped and the caller calls table() again.
void CChainageDialog::accept() {
    std::string problem;
    if (!table(problem)) {
        core::showProgramMessage(this, QString::fromStdString(problem));
        return;
    }
    QDialog::accept();
}

}  // namespace sundrel::analysis
