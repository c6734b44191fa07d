// Qt's own texts (the print dialog, the edit fields' context menus) in the user's language, Russian
// where Qt has no translation for it; the program's own texts are not touched.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

#include "shell/begin_form.h"
#include "shell/program.h"
#include "support/config_dir.h"
#include "widgets/qt_translations.h"

namespace {

bool HasCyrillic(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

// The texts of an edit field's context menu, as Qt makes it.
QStringList ContextMenuTexts() {
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

struct LocaleCase {
    const char* name;
    const char* locale;
    bool russian; // else another language than English
};

class QtTranslations : public ::testing::TestWithParam<LocaleCase> {
  protected:
    void TearDown() override {
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator);
            delete m_translator;
        }
    }
    QPointer<QTranslator> m_translator;
};

TEST_P(QtTranslations, QtsOwnTextsAreTranslated) {
    const LocaleCase& c = GetParam();
    m_translator = shell::InstallQtTranslations(QLocale(QString::fromLatin1(c.locale)));
    ASSERT_NE(m_translator, nullptr) << "qtbase translations are installed with Qt (qt6-translations-l10n)";
    const QString print = QCoreApplication::translate("QPrintDialog", "Print");
    const QStringList menu = ContextMenuTexts();
    ASSERT_FALSE(menu.isEmpty());
    if (c.russian) {
        EXPECT_EQ(print, QStringLiteral("Печать"));
        for (const QString& text : menu)
            EXPECT_TRUE(HasCyrillic(text)) << text.toStdString();
    } else {
        EXPECT_NE(print, QStringLiteral("Print"));
        EXPECT_FALSE(HasCyrillic(print)) << print.toStdString();
        EXPECT_FALSE(menu.contains(QStringLiteral("&Undo")));
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, QtTranslations,
                         ::testing::Values(LocaleCase{"Russian", "ru_RU", true},
                                           // No translation for a plain C locale: the program's language.
                                           LocaleCase{"PlainC", "C", true},
                                           // A user's own language that Qt speaks.
                                           LocaleCase{"German", "de_DE", false}),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(QtTranslationsInTheProgram, TheProgramLoadsThemAtStart) {
    testsupport::ScopedConfigDir config;
    QStringList menu;
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, &menu] {
        if (!BeginForm || !BeginForm->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        menu = ContextMenuTexts();
        BeginForm->close();
    });
    poll->start(5);
    EXPECT_EQ(RunProgram(), 0);
    ASSERT_FALSE(menu.isEmpty());
    // In the user's language: Russian here unless the machine speaks another one Qt knows.
    if (QLocale::system().language() == QLocale::Russian || QLocale::system().language() == QLocale::C)
        for (const QString& text : menu)
            EXPECT_TRUE(HasCyrillic(text)) << text.toStdString();
    else
        EXPECT_FALSE(menu.contains(QStringLiteral("&Undo")));
    // The program's own texts stay as they are.
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Расчет материалов"));
}

} // namespace
