#include "analysis/file_digest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QString>

namespace sundrel::analysis {

std::string fileSha256(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return {};
    }
    return hash.result().toHex().toStdString();
}

}  // namespace sundrel::analysis
