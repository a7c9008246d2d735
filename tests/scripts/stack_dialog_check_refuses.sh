#!/usr/bin/env bash
# The check step refuses a dialog that a function makes itself and runs with exec(): on the stack, held by a raw or
# a smart pointer, made with new into a variable, a member or a temporary, also one of a kind the tree derives from
# a derived dialog, a menu run so, Qt's static dialogs and menus over a page (file, input, colour, font), and a sheet
# that deletes itself on close by the attribute rather than through deleteOnClose; it lets through an OwnedDialog, an
# event loop's exec(), a menu opened with popup(), a dialog held but only opened, a sheet deleted on close through
# deleteOnClose or with the attribute turned off, static dialogs and menus over no page, and comments and strings
# that spell a stack dialog; in a throwaway clone of the current commit so the developer's own tree is never touched.
set -euo pipefail
# shellcheck source=format_check_clone.sh
. "$(dirname "${BASH_SOURCE[0]}")/format_check_clone.sh"
file=app/core/widgets/dialogs/owned_dialog.h

cat >> "$file" <<'CPP'
namespace korvan {
inline bool askedOwned(QWidget *page)
{
    OwnedDialog<> question(page);
    return question.run();
}
inline int waited()
{
    QEventLoop loop;
    return loop.exec();
}
inline QString pickedWithoutAPage()
{
    return QFileDialog::getOpenFileName(nullptr, QString());
}
inline QString typedWithoutAPage()
{
    return QInputDialog::getText(nullptr, QString(), QString());
}
inline QColor colourWithoutAPage()
{
    return QColorDialog::getColor(Qt::white, nullptr).isValid() ? QColorDialog::getColor() : QColor();
}
inline QFont fontWithoutAPage(bool *ok)
{
    return QFontDialog::getFont(ok, nullptr);
}
inline QAction *menuWithoutAPage(const QList<QAction *> &actions)
{
    return QMenu::exec(actions, QPoint());
}
inline void menuOpenedAsAPopup(QWidget *page)
{
    auto *menu = new QMenu(page);
    deleteOnClose(menu);
    menu->popup(QPoint());
}
inline void keptOnClose(QWidget *page)
{
    auto *kept = new QDialog(page);
    kept->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!kept->testAttribute(Qt::WA_DeleteOnClose))
        kept->open();
}
inline void heldAndOpened(QWidget *page)
{
    auto held = std::make_unique<QDialog>(page);
    held->open();
}
// QDialog dialog(page); dialog.exec(); dialog.setAttribute(Qt::WA_DeleteOnClose);
inline const char *kSpelled =
    "QDialog dialog(page); dialog.exec(); QInputDialog::getText(page); sheet->setAttribute(Qt::WA_DeleteOnClose)";
} // namespace korvan
CPP
git add "$file"
# The dialog check alone: the markup check refuses an input dialog over no page for its label, a rule of its own.
git ls-files -z '*.cpp' '*.h' | python3 scripts/stack_dialog_check.py ||
  { echo "an OwnedDialog, an event loop, a popup menu, a dialog over no page or a spelled one fails" >&2; exit 1; }

cat >> "$file" <<'CPP'
namespace korvan {
class LocalSheet : public QDialog
{};
class LocalQuestion final : public LocalSheet
{};
class LocalMenu final : public QMenu
{};
inline bool askedOnTheStack(QWidget *page)
{
    LocalQuestion question;
    question.setParent(page);
    return question.exec() == QDialog::Accepted;
}
inline void shownAndDeleted(QWidget *page)
{
    auto *sheet = new QDialog(page);
    sheet->exec();
    delete sheet;
}
inline QString pickedOverAPage(QWidget *page)
{
    return QFileDialog::getOpenFileName(page, QString());
}
inline QString typedOverAPage(QWidget *page)
{
    return QInputDialog::getText(page, QString(), QString());
}
inline QColor colourOverAPage(QWidget *page)
{
    return QColorDialog::getColor(Qt::white, page);
}
inline QFont fontOverAPage(bool *ok, QWidget *page)
{
    return QFontDialog::getFont(ok, page);
}
inline QAction *menuOverAPage(const QList<QAction *> &actions, QWidget *page)
{
    return QMenu::exec(actions, QPoint(), nullptr, page);
}
inline QAction *menuOnTheStack(QWidget *page)
{
    LocalMenu choices;
    choices.setParent(page);
    return choices.exec(QPoint());
}
inline bool heldUnique(QWidget *page)
{
    std::unique_ptr<QDialog> unique(new QDialog(page));
    return unique->exec() == QDialog::Accepted;
}
inline bool madeUnique(QWidget *page)
{
    auto madeByHelper = std::make_unique<LocalQuestion>();
    madeByHelper->setParent(page);
    return madeByHelper->exec() == QDialog::Accepted;
}
inline int heldScoped(QWidget *page)
{
    QScopedPointer<QMessageBox> scoped(new QMessageBox(page));
    return scoped->exec();
}
inline int heldGuarded(QWidget *page)
{
    QPointer<QDialog> guarded = new QDialog(page);
    return guarded->exec();
}
inline int madeWithoutAStar(QWidget *page)
{
    auto bare = new QDialog(page);
    return bare->exec();
}
inline int madeAndRun(QWidget *page)
{
    return (new QProgressDialog(page))->exec();
}
inline void openedDeletingItself(QWidget *page)
{
    auto *viewer = new QDialog(page);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->open();
}
inline void menuDeletingItself(QWidget *page)
{
    QMenu popped(page);
    popped.setAttribute(Qt::WidgetAttribute::WA_DeleteOnClose, true);
}
class LocalPage final : public QWidget
{
public:
    LocalPage() { setAttribute(Qt::WA_DeleteOnClose); }
    void ask() { m_sheet->exec(); }
    void build() { m_sheet = new LocalSheet; }

private:
    LocalSheet *m_sheet = nullptr;
};
} // namespace korvan
CPP
git add "$file"
if refusal=$(bash scripts/format_check.sh 2>&1); then
  echo "a dialog run with exec() outside an OwnedDialog passed the check" >&2
  exit 1
fi
for name in question sheet QFileDialog::getOpenFileName QInputDialog::getText QColorDialog::getColor \
  QFontDialog::getFont unique madeByHelper scoped guarded bare QProgressDialog m_sheet; do
  grep -q "owned_dialog.h:.*dialog '$name' runs with exec() outside an OwnedDialog" <<<"$refusal" ||
    { echo "the refusal does not name the dialog '$name': $refusal" >&2; exit 1; }
done
for name in QMenu::exec choices; do
  grep -q "owned_dialog.h:.*menu '$name' runs with exec(): a page opens its menu with popup()" <<<"$refusal" ||
    { echo "the refusal does not name the menu '$name': $refusal" >&2; exit 1; }
done
for name in viewer popped this; do
  grep -q "owned_dialog.h:.*sheet '$name' deletes itself on close outside deleteOnClose" <<<"$refusal" ||
    { echo "the refusal does not name the sheet '$name': $refusal" >&2; exit 1; }
done
echo "stack dialog check: an OwnedDialog passes; a dialog or menu run with exec() where it is held, a static one" \
  "over a page, or a sheet deleting itself on close outside deleteOnClose, is refused"
