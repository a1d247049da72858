/*
 * Edits acceptance settings: a preset, the window statistic, each band's window length and limit,
 * and the allowed exceed share. Choosing a preset that has settings fills every field from it. A
 * hand edit, or a change of statistic, turns the preset into Custom and hides the preset note. The
 * filling_ flag stops fill's own changes from making that switch. settings() reads the fields
 * back, and accept keeps the dialog open, with a message, while acceptanceSettingsProblem reports
 * a problem.
 */
#include "analysis/ui/acceptance_settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/analysis_rules.h"
#include "assessment/acceptance_presets.h"
#include "core/number_text.h"
#include "core/profile_helpers.h"
#include "core/ui_text.h"
#include "core/user_messages.h"

namespace sundrel::analysis {
namespace {

QString textOf(double value, int decimals) {
    return QString::fromStdString(core::fixedText(value, decimals));
}

// Takes the value the field's text starts with, as core::leadingDouble reads it.
double valueOf(const QLineEdit* edit) {
    return core::leadingDouble(edit->text().toStdString());
}

// The combo boxes list these arrays in order. fill picks an index from the enum's value, and
// settings() maps the index back through the array, so each array's order must follow its enum's
// values.
constexpr assessment::AcceptancePreset kPresets[] = {
    assessment::AcceptancePreset::ShippedTable, assessment::AcceptancePreset::WindowRange,
    assessment::AcceptancePreset::Rms, assessment::AcceptancePreset::Custom};
constexpr assessment::WindowStatistic kStatistics[] = {assessment::WindowStatistic::Range,
                                                       assessment::WindowStatistic::MeanValleyDepth,
                                                       assessment::WindowStatistic::Rms};

}  // namespace

CAcceptanceSettingsDialog::CAcceptanceSettingsDialog(const assessment::AcceptanceSettings& settings,
                                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(core::uiText("验收设置"));
    auto* layout = new QVBoxLayout(this);
    auto* choice = new QGridLayout;
    choice->addWidget(new QLabel(core::uiText("验收标准"), this), 0, 0);
    preset_ = new QComboBox(this);
    for (const auto preset : kPresets) {
        preset_->addItem(core::uiText(assessment::presetName(preset)));
    }
    choice->addWidget(preset_, 0, 1);
    choice->addWidget(new QLabel(core::uiText("评判统计量"), this), 1, 0);
    statistic_ = new QComboBox(this);
    for (const auto statistic : kStatistics) {
        statistic_->addItem(core::uiText(assessment::statisticName(statistic)));
    }
    choice->addWidget(statistic_, 1, 1);
    layout->addLayout(choice);
    note_ = new QLabel(this);
    layout->addWidget(note_);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(core::uiText("波段"), this), 0, 0);
    grid->addWidget(new QLabel(core::uiText("窗长(mm)"), this), 0, 1);
    grid->addWidget(new QLabel(core::uiText("限值(mm，0为未评判)"), this), 0, 2);
    for (std::size_t band = 0; band < 4; ++band) {
        const int row = static_cast<int>(band) + 1;
        grid->addWidget(new QLabel(QString::fromUtf8(bandName(band)), this), row, 0);
        windows_[band] = new QLineEdit(textOf(settings.windowMm[band], 0), this);
        limits_[band] = new QLineEdit(textOf(settings.limitMm[band], 3), this);
        grid->addWidget(windows_[band], row, 1);
        grid->addWidget(limits_[band], row, 2);
    }
    grid->addWidget(new QLabel(core::uiText("允许超限比例(%)"), this), 5, 0);
    share_ = new QLineEdit(textOf(settings.allowedSharePercent, 1), this);
    grid->addWidget(share_, 5, 1);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(core::uiText("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(core::uiText("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CAcceptanceSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    fill(settings);
    // activated and textEdited fire only on the user's actions, so the programmatic fill above and
    // later fills do not count as edits.
    connect(preset_, &QComboBox::activated, this, &CAcceptanceSettingsDialog::choosePreset);
    connect(statistic_, &QComboBox::activated, this, [this] { becomeCustom(); });
    for (QLineEdit* edit : {windows_[0], windows_[1], windows_[2], windows_[3], limits_[0],
                            limits_[1], limits_[2], limits_[3], share_}) {
        connect(edit, &QLineEdit::textEdited, this, [this] { becomeCustom(); });
    }
}

void CAcceptanceSettingsDialog::fill(const assessment::AcceptanceSettings& settings) {
    // Stays true for the whole fill, so any becomeCustom call reached during it returns at once.
    filling_ = true;
    preset_->setCurrentIndex(static_cast<int>(settings.preset));
    statistic_->setCurrentIndex(static_cast<int>(settings.statistic));
    for (std::size_t band = 0; band < 4; ++band) {
        windows_[band]->setText(textOf(settings.windowMm[band], 0));
        limits_[band]->setText(textOf(settings.limitMm[band], 3));
    }
    share_->setText(textOf(settings.allowedSharePercent, 1));
    const std::string note = assessment::presetNote(settings.preset);
    note_->setText(QString::fromStdString(note));
    note_->setVisible(!note.empty());
    filling_ = false;
}

void CAcceptanceSettingsDialog::choosePreset(int index) {
    // When the preset gives no settings, the typed values stay as they are and the dialog is
    // marked Custom.
    if (const auto settings = assessment::presetSettings(kPresets[index])) {
        fill(*settings);
    } else {
        becomeCustom();
    }
}

void CAcceptanceSettingsDialog::becomeCustom() {
    if (filling_) {
        return;
    }
    // Selects Custom by the enum's value, which matches its position in kPresets.
    preset_->setCurrentIndex(static_cast<int>(assessment::AcceptancePreset::Custom));
    note_->clear();
    note_->hide();
}

// Empty once the dialog has become Custom, because becomeCustom clears the label.
QString CAcceptanceSettingsDialog::note() const {
    return note_->text();
}

assessment::AcceptanceSettings CAcceptanceSettingsDialog::settings() const {
    assessment::AcceptanceSettings settings;
    for (std::size_t band = 0; band < 4; ++band) {
        settings.windowMm[band] = valueOf(windows_[band]);
        settings.limitMm[band] = valueOf(limits_[band]);
    }
    settings.allowedSharePercent = valueOf(share_);
    // An index of -1 (nothing selected) falls back to the first entry instead of reading before
    // the array.
    settings.statistic = kStatistics[std::max(0, statistic_->currentIndex())];
    settings.preset = kPresets[std::max(0, preset_->currentIndex())];
    return settings;
}

void CAcceptanceSettingsDialog::accept() {
    // The problem is shown and the dialog stays open, so the user can correct the fields.
    if (const auto problem = assessment::acceptanceSettingsProblem(settings())) {
        core::showProgramMessage(this, QString::fromStdString(*problem));
        return;
    }
    QDialog::accept();
}

}  // namespace sundrel::analysis
