#pragma once

#include <QDialog>
#include <array>

#include "assessment/band_acceptance.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace sundrel::analysis {

// "验收设置": a preset (the shipped table, window range, RMS or the crew's
// own), the statistic each window is judged by, each band's window and
// limit and the allowed share, checked before they are taken. Choosing a
// preset fills in its values; editing any value makes them the crew's own.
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
    QComboBox* presetBox() const { return preset_; }
    QComboBox* statisticBox() const { return statistic_; }
    // The preset's note: what its table names that cannot be judged.
    QString note() const;

    void accept() override;

private:
    void fill(const assessment::AcceptanceSettings& settings);
    void choosePreset(int index);
    void becomeCustom();

    QComboBox* preset_ = nullptr;
    QComboBox* statistic_ = nullptr;
    QLabel* note_ = nullptr;
    bool filling_ = false;  // values set by a preset, not typed
    std::array<QLineEdit*, 4> windows_{};
    std::array<QLineEdit*, 4> limits_{};
    QLineEdit* share_ = nullptr;
};

}  // namespace sundrel::analysis
