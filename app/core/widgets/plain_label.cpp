#include "core/widgets/plain_label.h"

#include <QTextDocument>

namespace korvan {

// The format comes before the text: a text set under the automatic one is already read as markup.
PlainLabel::PlainLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

PlainLabel::PlainLabel(const QString &text, QWidget *parent) : PlainLabel(parent)
{
    setText(text);
}

MarkupLabel::MarkupLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
}

MarkupLabel::MarkupLabel(const QString &markup, QWidget *parent) : MarkupLabel(parent)
{
    setText(markup);
}

QString plainToolTip(const QString &text)
{
    // A tooltip is read as markup exactly when Qt::mightBeRichText says so; only then is it written as escaped
    // markup, so that a tooltip of plain words keeps its plain look.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

QString plainButtonText(const QString &text)
{
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

} // namespace korvan
