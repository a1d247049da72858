#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QStringList>
#include <QTranslator>

namespace sundrel::app {

namespace {

// The locales to try, in turn, for the program's Chinese texts.
QStringList candidateLocales(const QLocale& locale) {
    QStringList names;
    if (locale.language() == QLocale::Chinese) {
        names << locale.name();
        if (locale.script() == QLocale::TraditionalChineseScript) {
            names << QStringLiteral("zh_TW");
        }
    }
    names << QStringLiteral("zh_CN");
    names.removeDuplicates();
    return names;
}

QPointer<QTranslator>& installedTranslator() {
    static QPointer<QTranslator> translator;
    return translator;
}

}  // namespace

QString installQtTranslations(const QLocale& locale, const QString& folder) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return {};
    }
    QPointer<QTranslator>& installed = installedTranslator();
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed.data();
    }
    for (const QString& name : candidateLocales(locale)) {
        auto* translator = new QTranslator(application);
        // By file name, not by QLocale: QTranslator's search through the
        // locale's UI languages would take a non-Chinese locale to English.
        if (translator->load(QStringLiteral("qtbase_") + name, folder) &&
            QCoreApplication::installTranslator(translator)) {
            installed = translator;
            return name;
        }
        delete translator;
    }
    return {};
}

QString installQtTranslations(const QLocale& locale) {
    return installQtTranslations(locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

}  // namespace sundrel::app
