#include "analysis/ui/acceptance_settings_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/analysis_rules.h"
#include "core/number_text.h"
#include "core/profile_helpers.h"
#include "core/ui_text.h"
#include "core/user_messages.h"

namespace sundrel::analysis {
namespace {

QString textOf(double value, int decimals) {
    return QString::fromStdString(core::fixedText(value, decimals));
}

double valueOf(const QLineEdit* edit) {
    return core::leadingDouble(edit->text().toStdString());
}

}  // namespace

CAcceptanceSettingsDialog::CAcceptanceSettingsDialog(const assessment::AcceptanceSettings& settings,
                                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(core::uiText("验收设置"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(core::uiText("波段"), this), 0, 0);
    grid->addWidget(new QLabel(core::uiText("窗长(mm)"), this), 0, 1);
    grid->addWidget(new QLabel(core::uiText("峰峰值限值(mm，0为未评判)"), this), 0, 2);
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
}

assessment::AcceptanceSettings CAcceptanceSettingsDialog::settings() const {
    assessment::AcceptanceSettings settings;
    for (std::size_t band = 0; band < 4; ++band) {
        settings.windowMm[band] = valueOf(windows_[band]);
        settings.limitMm[band] = valueOf(limits_[band]);
    }
    settings.allowedSharePercent = valueOf(share_);
    return settings;
}

void CAcceptanceSettingsDialog::accept() {
    if (const auto problem = assessment::acceptanceSettingsProblem(settings())) {
        core::showProgramMessage(this, QString::fromStdString(*problem));
        return;
    }
    QDialog::accept();
}

}  // namespace sundrel::analysis
