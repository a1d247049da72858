#pragma once

#include <QString>

namespace sundrel::core {

// A text of the program's windows, written in the sources as UTF-8.
inline QString uiText(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace sundrel::core
