#!/usr/bin/env bash
# The check step refuses a label made outside the kit or derived from Qt's, a text format left to Qt, a tooltip and
# an item's tooltip of a text that may come from the data, Qt's message box and a call that reads markup; it lets
# through the kit's plain and markup labels, tooltips of the program's own words or passed through plainToolTip(),
# a pointer to a label, and comments and strings that spell a bare label; in a throwaway clone of the current commit
# so the developer's own tree is never touched.
set -euo pipefail
# shellcheck source=format_check_clone.sh
. "$(dirname "${BASH_SOURCE[0]}")/format_check_clone.sh"
file=app/core/widgets/elided_label.h

plant() {
  cat >> "$file"
  clang-format -i "$file"
  git add "$file"
}

plant <<'CPP'
namespace korvan {
inline QLabel *typed(QWidget *page, const QString &name)
{
    return new PlainLabel(name, page);
}
inline QLabel *bold(QWidget *page, const QString &name)
{
    return new MarkupLabel(QStringLiteral("<b>%1</b>").arg(name.toHtmlEscaped()), page);
}
inline void tips(QWidget *widget, const QString &name, bool on)
{
    widget->setToolTip(QStringLiteral("Chiudi"));
    widget->setToolTip(on ? QStringLiteral("Attiva") : QStringLiteral("Disattiva"));
    widget->setToolTip(plainToolTip(name));
}
inline QVariant rowTip(int role, const QString &name)
{
    switch (role) {
    case Qt::ToolTipRole:
        return plainToolTip(name);
    default:
        return {};
    }
}
inline QLabel *found(QWidget *page)
{
    return page->findChild<QLabel *>();
}
// new QLabel(name); label->setTextFormat(Qt::RichText);
inline const char *kSpelled = "new QLabel(name); widget->setToolTip(name);";
} // namespace korvan
CPP
bash scripts/format_check.sh 2>/dev/null ||
  { echo "the kit's labels, the program's own tooltips or a spelled bare label fail the check" >&2; exit 1; }

plant <<'CPP'
namespace korvan {
class OwnLabel final : public QLabel
{};
inline QLabel *bare(QWidget *page, const QString &name)
{
    return new QLabel(name, page);
}
inline void onTheStack(const QString &name)
{
    QLabel shown(name);
    shown.setTextFormat(Qt::AutoText);
}
inline void tipOfData(QWidget *widget, const QString &name)
{
    widget->setToolTip(QStringLiteral("Cliente: %1").arg(name));
}
inline QVariant rowTipOfData(int role, const QString &name)
{
    switch (role) {
    case Qt::ToolTipRole:
        return name;
    default:
        return {};
    }
}
inline void told(QWidget *page, const QString &name)
{
    auto *box = new QMessageBox(page);
    box->document()->setHtml(name);
}
} // namespace korvan
CPP
if refusal=$(bash scripts/format_check.sh 2>&1); then
  echo "texts read as markup passed the check" >&2
  exit 1
fi
for said in "class derives from QLabel" "QLabel made outside the kit" "text format other than Qt::PlainText" \
  "tooltip of a text that may come from the data" "tooltip of an item that may come from the data" \
  "QMessageBox reads its text as markup" "setHtml reads its text as markup"; do
  grep -q "elided_label.h:[0-9]*: $said" <<<"$refusal" ||
    { echo "the refusal does not say '$said': $refusal" >&2; exit 1; }
done
[[ $(grep -c "elided_label.h:[0-9]*: QLabel made outside the kit" <<<"$refusal") == 2 ]] ||
  { echo "the refusal does not name both bare labels: $refusal" >&2; exit 1; }
echo "plain text check: the kit's labels and plain tooltips pass, labels, tooltips and readers of markup are refused"
