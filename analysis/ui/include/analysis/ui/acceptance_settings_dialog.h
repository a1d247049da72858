#pragma once

#include <QDialog>
#include <array>

#include "assessment/band_acceptance.h"

class QLineEdit;

namespace sundrel::analysis {

// "验收设置": each band's window and limit and the allowed share, checked
// before they are taken.
class CAcceptanceSettingsDialog : public QDialog {
    Q_OBJECT
public:
    CAcceptanceSettingsDialog(const assessment::AcceptanceSettings& settings,
                              QWidget* parent = nullptr);

    // The settings as typed; the dialog accepts only settings without a problem.
    assessment::AcceptanceSettings settings() const;

    QLineEdit* windowEdit(std::size_t band) const { return windows_[band]; }
    QLineEdit* limitEdit(std::size_t band) const { return limits_[band]; }
    QLineEdit* shareEdit() const { return share_; }

    void accept() override;

private:
    std::array<QLineEdit*, 4> windows_{};
    std::array<QLineEdit*, 4> limits_{};
    QLineEdit* share_ = nullptr;
};

}  // namespace sundrel::analysis
