#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "chainage/chainage_table.h"
#include "chainage/run_correction.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace sundrel::analysis {

// "里程校正": the start post, the direction, the end post measured and km
// stones passed (frame = post, one per line) of the pair shown, with who
// and why. The recordings are not touched: the correction is kept in the
// run library. Closes with kUndo when the last correction is to be undone.
class CKmCorrectionDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kUndo = 2;

    CKmCorrectionDialog(const chainage::RunCorrection& inForce, QWidget* parent = nullptr);

    // What was typed; none, with the reason, when a field is not a km-post.
    std::optional<chainage::RunCorrection> correction(std::string& problem) const;

    QLineEdit* startEdit() const { return start_; }
    QLineEdit* endEdit() const { return end_; }
    QComboBox* directionBox() const { return direction_; }
    QPlainTextEdit* markersEdit() const { return markers_; }
    QLineEdit* byEdit() const { return by_; }
    QLineEdit* whyEdit() const { return why_; }

    void accept() override;

private:
    QLineEdit* start_ = nullptr;
    QLineEdit* end_ = nullptr;
    QComboBox* direction_ = nullptr;
    QPlainTextEdit* markers_ = nullptr;
    QLineEdit* by_ = nullptr;
    QLineEdit* why_ = nullptr;
};

// "线路里程表": a line's chainage breaks as "公里,长度(米)" rows, imported
// from and exported to CSV.
class CChainageDialog : public QDialog {
    Q_OBJECT
public:
    CChainageDialog(const std::string& line, const chainage::ChainageTable& table,
                    QWidget* parent = nullptr);

    // The breaks typed; none, with the reason, when a row is not a break.
    std::optional<chainage::ChainageTable> table(std::string& problem) const;
    // Reads a CSV file into the rows; false, said, when it is not one.
    bool importFrom(const QString& path);
    bool exportTo(const QString& path) const;

    QPlainTextEdit* breaksEdit() const { return breaks_; }

    void accept() override;

private:
    QPlainTextEdit* breaks_ = nullptr;
};

}  // namespace sundrel::analysis
