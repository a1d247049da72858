#pragma once

#include <QLocale>
#include <QString>

namespace sundrel::app {

// Makes Qt's own dialogs and buttons (the file dialog, the message boxes'
// standard buttons, the context menus of text fields) speak Chinese like the
// rest of the program: installs Qt's translation qtbase_<locale>.qm from
// `folder` for a Chinese `locale`, a traditional-script one falling back to
// zh_TW, and zh_CN for any other locale or when the locale has no file.
// Replaces what an earlier call installed. Returns the locale name of the
// file installed ("zh_CN", "zh_TW"), empty when none could be loaded (then
// Qt's dialogs stay in English). Needs a QCoreApplication.
QString installQtTranslations(const QLocale& locale, const QString& folder);

// The same from Qt's own translations folder (Debian: qt6-translations-l10n).
QString installQtTranslations(const QLocale& locale = QLocale::system());

}  // namespace sundrel::app
