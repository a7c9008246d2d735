#pragma once

#include <QLabel>

namespace korvan {

// Every label of the program is made here. Qt's own label reads a text that looks like a tag as markup: a stored
// "<Rossi>" vanishes, "<b>x</b>" turns bold and an "<img src=…>" is read from disk, a device's endless file
// included. A label shows its text as typed; a MarkupLabel takes the markup the program writes itself.
class PlainLabel : public QLabel
{
    Q_OBJECT
public:
    explicit PlainLabel(QWidget *parent = nullptr);
    explicit PlainLabel(const QString &text, QWidget *parent = nullptr);
};

// A label of the program's own markup (bold runs, coloured spans, line breaks): whatever it takes from the data
// is put in with toHtmlEscaped(). Made with its markup, it takes its parent too, so that the markup check reads the
// one argument of a MarkupLabel as its parent and the first of two as its markup.
class MarkupLabel final : public QLabel
{
    Q_OBJECT
public:
    explicit MarkupLabel(QWidget *parent = nullptr);
    MarkupLabel(const QString &markup, QWidget *parent);
};

// The tooltip that shows the text as typed: Qt reads a tooltip that looks like markup as markup.
[[nodiscard]] QString plainToolTip(const QString &text);

// A button's text (a check box's, a radio button's) that shows as typed: Qt reads an '&' on a button as the mark of
// its shortcut key and does not show it.
[[nodiscard]] QString plainButtonText(const QString &text);

} // namespace korvan
