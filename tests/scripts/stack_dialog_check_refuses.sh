#!/usr/bin/env bash
# The check step refuses a dialog that a function makes itself and runs with exec() (on the stack, or made with
# new and held by a raw pointer), also one of a kind the tree derives from a derived dialog, and Qt's static file
# dialog over a page; it lets through an OwnedDialog, an event loop's exec(), a static dialog over no page and
# comments and strings that spell a stack dialog; in a throwaway clone of
# the current commit so the developer's own tree is never touched.
set -euo pipefail
# shellcheck source=format_check_clone.sh
. "$(dirname "${BASH_SOURCE[0]}")/format_check_clone.sh"
file=app/core/widgets/dialogs/owned_dialog.h

cat >> "$file" <<'CPP'
namespace korvan {
inline bool askedOwned(QWidget *page)
{
    OwnedDialog<> question(page);
    return question.accepted();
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
// QDialog dialog(page); dialog.exec();
inline const char *kSpelled = "QDialog dialog(page); dialog.exec();";
} // namespace korvan
CPP
git add "$file"
bash scripts/format_check.sh 2>/dev/null ||
  { echo "an OwnedDialog, an event loop or a spelled stack dialog fails the check" >&2; exit 1; }

cat >> "$file" <<'CPP'
namespace korvan {
class LocalSheet : public QDialog
{};
class LocalQuestion final : public LocalSheet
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
} // namespace korvan
CPP
git add "$file"
if refusal=$(bash scripts/format_check.sh 2>&1); then
  echo "a dialog run with exec() outside an OwnedDialog passed the check" >&2
  exit 1
fi
for name in question sheet QFileDialog::getOpenFileName; do
  grep -q "owned_dialog.h:.*dialog '$name' runs with exec() outside an OwnedDialog" <<<"$refusal" ||
    { echo "the refusal does not name the dialog '$name': $refusal" >&2; exit 1; }
done
echo "stack dialog check: an OwnedDialog passes, a dialog on the stack or held by a raw pointer in exec() is refused"
