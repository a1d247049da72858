// Qt's own dialogs and buttons speak Chinese, whatever the system's locale:
// the program's texts are Chinese, an English file dialog among them is not.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>

#include "app/qt_translations.h"
#include "test_support/scratch_folder.h"

namespace sundrel::app {
namespace {

// Goes through QCoreApplication::translate, so the result depends on whichever translators are
// installed at the moment of the call. With none installed, Qt hands the source text back
// unchanged, and the English expectations rely on that.
QString tr(const char* context, const char* text) {
    return QCoreApplication::translate(context, text);
}

// SetUp and TearDown both install from an empty folder. The test that uses such a folder expects
// nothing to be installed and Qt's texts to come back in English, so translations one test
// installs do not carry into the next.
class QtTranslationsTest : public ::testing::Test {
protected:
    // Each test starts and ends with Qt's English texts.
    void SetUp() override { installQtTranslations(QLocale(), emptyFolder()); }
    void TearDown() override { installQtTranslations(QLocale(), emptyFolder()); }
    // This is the fixture's own scratch folder, and nothing here writes into it. It stands for a
    // folder that holds no translation files at all.
    QString emptyFolder() const { return QString::fromStdString(scratch_.path().string()); }

    sundrel::testing::ScratchFolder scratch_;
};

// Each row of the table pairs a locale name, the name installQtTranslations must return for it,
// and the texts Qt must then show.
struct LocaleCase {
    const char* locale;
    // In every row this is zh_CN or zh_TW: the name of the translation the call reports having
    // installed.
    const char* installed;
    const char* open;  // QFileDialog's "Open" in the installed file
    const char* ok;    // the standard OK button's text
};

class QtTranslationsByLocale : public QtTranslationsTest,
                               public ::testing::WithParamInterface<LocaleCase> {};

// It installs from Qt's own translations folder, so the test needs Qt's Chinese files to be
// present there. Cancel reads the same in both scripts, so one literal checks it.
TEST_P(QtTranslationsByLocale, InstallsTheChineseOfTheLocaleElseSimplified) {
    const LocaleCase& c = GetParam();
    EXPECT_EQ(installQtTranslations(QLocale(QString::fromLatin1(c.locale)),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)),
              QString::fromLatin1(c.installed));
    EXPECT_EQ(tr("QFileDialog", "Open"), QString::fromUtf8(c.open));
    EXPECT_EQ(tr("QPlatformTheme", "OK"), QString::fromUtf8(c.ok));
    EXPECT_EQ(tr("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

// zh_HK is expected to fall to the Traditional files and zh_SG to the Simplified ones. Every
// non-Chinese locale, including "C", must also end up with zh_CN.
INSTANTIATE_TEST_SUITE_P(Locales, QtTranslationsByLocale,
                         ::testing::Values(LocaleCase{"zh_CN", "zh_CN", "打开", "确定"},
                                           LocaleCase{"zh_TW", "zh_TW", "開啟", "確定"},
                                           LocaleCase{"zh_HK", "zh_TW", "開啟", "確定"},
                                           LocaleCase{"zh_SG", "zh_CN", "打开", "确定"},
                                           LocaleCase{"en_US", "zh_CN", "打开", "确定"},
                                           LocaleCase{"de_DE", "zh_CN", "打开", "确定"},
                                           LocaleCase{"C", "zh_CN", "打开", "确定"}));

TEST_F(QtTranslationsTest, AnotherLocaleReplacesTheTranslationInstalledBefore) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // ASSERT rather than EXPECT: if either install failed, the Simplified text checked below would
    // not show whether the second install replaced the first.
    ASSERT_EQ(installQtTranslations(QLocale(QStringLiteral("zh_TW")), folder), "zh_TW");
    ASSERT_EQ(installQtTranslations(QLocale(QStringLiteral("zh_CN")), folder), "zh_CN");
    EXPECT_EQ(tr("QFileDialog", "Open"), QStringLiteral("打开"));
}

TEST_F(QtTranslationsTest, WithoutTranslationsQtStaysEnglishAndNothingIsInstalled) {
    // This installs Chinese first, so the failing call below has an earlier translation it could
    // wrongly keep.
    installQtTranslations(QLocale(QStringLiteral("zh_CN")),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // From a folder without files, the call must return an empty string and also take away the
    // Chinese installed just before; Cancel then reads in English again.
    EXPECT_EQ(installQtTranslations(QLocale(QStringLiteral("zh_CN")), emptyFolder()), QString());
    EXPECT_EQ(tr("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST_F(QtTranslationsTest, TheDialogsTheProgramOpensShowChinese) {
    // No folder is passed here, so the call's default folder is used. Even an en_US locale is
    // expected to get zh_CN.
    ASSERT_EQ(installQtTranslations(QLocale(QStringLiteral("en_US"))), "zh_CN");

    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes |
                           QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    // The Yes and No texts may carry a mnemonic ampersand and more after the first character.
    // Stripping '&' and keeping one character compares only the word itself.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')).left(1),
              QStringLiteral("是"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')).left(1),
              QStringLiteral("否"));

    // Qt's own file dialog, as on a desktop without a platform dialog.
    QFileDialog dialog(nullptr, QStringLiteral("打开"), emptyFolder());
    // This forces Qt's widget dialog. Only that dialog has the child widgets looked up below by
    // object name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    const auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // ASSERT stops the test before a missing child widget could be dereferenced.
    ASSERT_NE(lookIn, nullptr);
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(lookIn->text(), QStringLiteral("查找范围："));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("打开(&O)"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}

}  // namespace
}  // namespace sundrel::app
