#!/usr/bin/env bash
# The check step refuses a label made outside the kit or derived from Qt's, a text format left to Qt, a tooltip and
# an item's tooltip of a text that may come from the data (set by setToolTip, a tab's or an item's setData, or returned
# for the role), a what's-this text and a form row's label of one, a MarkupLabel that puts a value in unescaped, Qt's
# message box and a call that reads markup or markdown; it lets through the kit's plain and markup labels (their values
# escaped), tooltips of the program's own words or passed through plainToolTip(), a form row of a label made by the
# program, a pointer to a label, and comments and strings that spell a bare label; in a throwaway clone of the current
# commit so the developer's own tree is never touched.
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
inline void escaped(QWidget *page, QFormLayout *form, QTabWidget *tabs, QStandardItemModel *model, const QString &name,
                    int count, const QString &markup)
{
    auto *label = new MarkupLabel(page);
    label->setText(u"<b>%1</b> (%2)"_s.arg(name.toHtmlEscaped(), QString::number(count)));
    form->addRow(new MarkupLabel(markup, page));
    auto *caption = new PlainLabel(name, page);
    form->addRow(caption, new QLineEdit(page));
    form->addRow(u"Dal"_s, new QLineEdit(page));
    tabs->setTabToolTip(0, u"Note"_s);
    tabs->setWhatsThis(plainToolTip(name));
    model->setData(model->index(0, 0), plainToolTip(name), Qt::ToolTipRole);
    model->setData(model->index(0, 0), name, Qt::DisplayRole);
}
inline QVariant branchTip(int role, const QString &name)
{
    if (role == Qt::ToolTipRole)
        return plainToolTip(name);
    return name;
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
inline void unescaped(QWidget *page, const QString &name)
{
    auto *heading = new MarkupLabel(u"<b>%1</b>"_s.arg(name), page);
    auto *whole = new MarkupLabel(name, page);
    auto *label = new MarkupLabel(page);
    label->setText(u"<i>"_s + name + u"</i>"_s);
}
inline void elsewhere(QFormLayout *form, QTabWidget *tabs, QComboBox *box, QStandardItemModel *model,
                      QTextDocument *document, QPlainTextEdit *edit, const QString &name)
{
    form->addRow(name, new QLineEdit);
    tabs->setTabToolTip(0, name);
    tabs->setWhatsThis(name);
    box->setItemData(0, name, Qt::ToolTipRole);
    model->setData(model->index(0, 0), name, Qt::ToolTipRole);
    document->setMarkdown(name);
    edit->appendHtml(name);
}
inline QVariant branchTipOfData(int role, const QString &name)
{
    if (role == Qt::ToolTipRole)
        return name;
    return {};
}
} // namespace korvan
CPP
if refusal=$(bash scripts/format_check.sh 2>&1); then
  echo "texts read as markup passed the check" >&2
  exit 1
fi
# How many times the refusal says each.
while IFS='|' read -r count said; do
  [[ $(grep -c "elided_label.h:[0-9]*: $said" <<<"$refusal") == "$count" ]] ||
    { echo "the refusal does not say '$said' $count times: $refusal" >&2; exit 1; }
done <<'SAID'
1|class derives from QLabel
2|QLabel made outside the kit
1|text format other than Qt::PlainText
2|tooltip of a text that may come from the data
2|tooltip of an item that may come from the data: return it
2|tooltip of an item that may come from the data: set it
1|what's-this text of a text that may come from the data
1|form row of a text that may come from the data
3|MarkupLabel of a value that may come from the data
1|QMessageBox reads its text as markup
1|setHtml reads its text as markup
1|setMarkdown reads its text as markup
1|appendHtml reads its text as markup
SAID
echo "plain text check: the kit's labels, escaped markup and plain tooltips pass, labels, tooltips, form rows," \
  "unescaped markup and readers of markup are refused"
