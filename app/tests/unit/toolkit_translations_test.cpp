#include "l10n/toolkit_translations.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A control's text as read: without its mnemonic marks and the shortcut after a tab.
QString shown(QString text)
{
    return text.section(u'\t', 0, 0).remove(u'&');
}

// Where the desktop has no file dialog of its own, the program shows the one Qt draws; that dialog and the
// context menu of every text field speak Italian with the rest of the program.
TEST(ToolkitTranslations, QtsOwnFileDialogAndTextMenuSpeakItalian)
{
    const std::unique_ptr<QTranslator> installed(installToolkitTranslations());
    ASSERT_NE(installed, nullptr) << "no qtbase_it in "
                                  << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();

    QFileDialog dialog(nullptr, u"Scegli il logo"_s);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const auto *buttons = dialog.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr) << "the dialog is not Qt's own";
    QStringList texts;
    for (const QAbstractButton *button : buttons->buttons())
        texts.append(shown(button->text()));
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts.append(shown(label->text()));
    for (const QString &italian : {u"Apri"_s, u"Annulla"_s, u"Cerca in:"_s, u"Nome del file:"_s})
        EXPECT_TRUE(texts.contains(italian))
            << italian.toStdString() << " not in " << texts.join(u" | "_s).toStdString();

    QLineEdit field(u"testo"_s);
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList entries;
    for (const QAction *action : menu->actions())
        entries.append(shown(action->text()));
    for (const QString &italian : {u"Taglia"_s, u"Copia"_s, u"Incolla"_s, u"Seleziona tutto"_s})
        EXPECT_TRUE(entries.contains(italian))
            << italian.toStdString() << " not in " << entries.join(u" | "_s).toStdString();
}

} // namespace
} // namespace korvan
