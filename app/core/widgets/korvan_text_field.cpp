/*
 * Builds a form field from a label, a framed box, an error line and an optional length counter,
 * around a one-line or a many-line editor. minLines decides which editor is created, so exactly
 * one of m_line and m_multi is set and the methods branch on that. In a one-line field what the
 * user types passes through the formatters first, then reaches onChanged. Once the field is built,
 * only validate() shows or hides the error label, and that hidden state is the error flag
 * restyle() and errorText() read. An event filter on the editor drives the focus outline, the
 * many-line height and submission by Return.
 */
#include "core/widgets/korvan_text_field.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/eliding_line_edit.h"
#include "core/widgets/plain_label.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <limits>

namespace korvan {

namespace {

using namespace Qt::Literals::StringLiterals;

QString rgba(const QColor &colour)
{
    // Alpha is written on QColor's scale of 0 to 255, so an opacity of 0.5 becomes 128.
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
}

QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

Qt::InputMethodHints hintsFor(const KorvanTextFieldOptions &options)
{
    Qt::InputMethodHints hints;
    switch (options.keyboardType.value_or(KeyboardType::text)) {
    case KeyboardType::emailAddress:
        hints |= Qt::ImhEmailCharactersOnly;
        break;
    case KeyboardType::number:
        hints |= Qt::ImhDigitsOnly;
        break;
    case KeyboardType::phone:
        hints |= Qt::ImhDialableCharactersOnly;
        break;
    case KeyboardType::visiblePassword:
        hints |= Qt::ImhHiddenText;
        break;
    default:
        break;
    }
    // A capitalization left unset counts as none and so turns automatic capitals off; words and
    // sentences add no hint.
    switch (options.capitalization.value_or(TextCapitalization::none)) {
    case TextCapitalization::none:
        hints |= Qt::ImhNoAutoUppercase;
        break;
    case TextCapitalization::characters:
        hints |= Qt::ImhUppercaseOnly;
        break;
    default:
        break;
    }
    if (options.password)
        hints |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText;
    else if (!options.autocorrect.value_or(true))
        hints |= Qt::ImhNoPredictiveText;
    return hints;
}

} // namespace

// m_hidden reads m_options, not the parameter, which has been moved from by then; this relies on
// m_options being declared first.
KorvanTextField::KorvanTextField(KorvanTextFieldOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_hidden(m_options.password)
{
    buildLayout();
    followKorvanTheme(*this, [this] { restyle(editor()->hasFocus()); });
}

void KorvanTextField::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new PlainLabel(m_options.label, this);
    m_label->setWordWrap(true); // a long label in a narrow form takes a second line, not more width
    column->addWidget(m_label);

    m_box = new QFrame(this);
    // restyle() finds the box by this name. A QLabel is a QFrame too, so a selector by type alone
    // would also put the border around the prefix icon.
    m_box->setObjectName(u"korvanFieldBox"_s);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    const KorvanThemeContext theme = KorvanThemeContext::of(parentWidget());
    if (m_options.prefixIcon) {
        auto *icon = new PlainLabel(m_box);
        icon->setObjectName(u"korvanFieldIcon"_s);
        setIconPixmap(*icon, *m_options.prefixIcon, 20, withOpacity(theme.accent(), 0.6));
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    QWidget *editorWidget = nullptr;
    if (m_options.minLines) {
        // With a minimum the field starts that tall and grows without limit.
        m_multi = new QPlainTextEdit(m_box);
        m_multi->setFrameShape(QFrame::NoFrame);
        // Tab moves on to the next field instead of typing a tab character.
        m_multi->setTabChangesFocus(true);
        // The editor's own tall default would scroll a short text: it is as tall as its lines instead, and the
        // form scrolls when it grows past the window.
        m_multi->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (!m_options.maxLines)
            m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The document's size changes with added lines and with new wrapping, so both lead to a
        // new height.
        connect(m_multi->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fitLines(); });
        fitLines();
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            if (m_options.onChanged)
                m_options.onChanged(text());
        });
        editorWidget = m_multi;
    } else {
        auto *line = new ElidingLineEdit(m_box);
        line->setSecret(m_options.password);
        m_line = line;
        m_line->setFrame(false);
        m_line->setPlaceholderText(m_options.hint);
        m_line->setEchoMode(m_hidden ? QLineEdit::Password : QLineEdit::Normal);
        if (m_options.maxLength)
            m_line->setMaxLength(*m_options.maxLength);
        // textEdited comes from user edits only. The setText() inside applyFormatters() therefore
        // does not start the formatters again, and text set by the form is not formatted.
        connect(m_line, &QLineEdit::textEdited, this, [this] { applyFormatters(); });
        // The line's text now, not the signal's: a formatter run inside the edit has already replaced the
        // text the signal still carries, and a listener told the older text would write it back.
        connect(m_line, &QLineEdit::textChanged, this, [this] {
            // With a formatter to capitals, typing "a" runs this twice, once for the inner
            // setText() and once for the edit itself; both times the value read is "A".
            const QString value = m_line->text();
            // The counter is created only when maxLength is given, so maxLength has a value here.
            if (m_counter)
                m_counter->setText(u"%1/%2"_s.arg(value.size()).arg(*m_options.maxLength));
            if (m_options.onChanged)
                m_options.onChanged(value);
        });
        connect(m_line, &QLineEdit::returnPressed, this, [this] {
            if (m_options.onSubmitted)
                m_options.onSubmitted(text());
        });
        editorWidget = m_line;
    }
    editorWidget->setInputMethodHints(hintsFor(m_options));
    editorWidget->installEventFilter(this);
    editorWidget->setEnabled(m_options.enabled.value_or(true));
    editorWidget->setAccessibleName(m_options.label);
    editorWidget->setProperty("autofillHints", m_options.autofillHints);
    row->addWidget(editorWidget, 1);
    setFocusProxy(editorWidget);

    if (m_options.password) {
        m_eye = new QToolButton(m_box);
        m_eye->setAutoRaise(true);
        m_eye->setCursor(Qt::PointingHandCursor);
        m_eye->setObjectName(u"visibilityToggle"_s);
        connect(m_eye, &QToolButton::clicked, this, [this] { setTextHidden(!m_hidden); });
        row->addWidget(m_eye);
    }
    column->addWidget(m_box);

    m_error = new PlainLabel(this);
    m_error->setObjectName(u"fieldError"_s);
    m_error->setWordWrap(true);
    // Hidden explicitly so that the layout does not show it with the rest; restyle() would
    // otherwise take the field to be in error.
    m_error->hide();
    column->addWidget(m_error);
    if (m_options.maxLength) {
        m_counter = new PlainLabel(u"0/%1"_s.arg(*m_options.maxLength), this);
        column->addWidget(m_counter, 0, Qt::AlignRight);
    }
    // Both calls come last because they use the labels and the button made above. setTextHidden()
    // gets the current value, so it sets the eye icon without emitting the signal.
    restyle(false);
    setTextHidden(m_hidden);
    // A field keeps the height of its lines in a crowded form; the form scrolls instead.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void KorvanTextField::fitLines()
{
    const QTextDocument *document = m_multi->document();
    const QAbstractTextDocumentLayout *layout = document->documentLayout();
    // The text's height as the editor lays it out at its width, wrapped lines included; the last block
    // carries the bottom margin.
    qreal text = document->documentMargin();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        text += layout->blockBoundingRect(block).height();
    const qreal line = m_multi->fontMetrics().lineSpacing();
    const qreal margins = 2 * document->documentMargin();
    // With lines of 20 pixels, a margin of 4, a minimum of 3 and a maximum of 5, the bounds are 68
    // and 108. Four lines of text measure 88, which gives a height of 89 when the frame width is
    // 0.
    const qreal shortest = *m_options.minLines * line + margins;
    // Taking the larger of the two keeps the upper bound from falling below the lower one, which
    // std::clamp requires: a minimum of 4 with a maximum of 2 gives 4 lines.
    const qreal tallest = m_options.maxLines ? std::max(*m_options.maxLines, *m_options.minLines) * line + margins
                                             : std::numeric_limits<qreal>::max();
    // One pixel more than the text: the editor counts a line cut by its bottom edge as one to scroll to.
    const int height = qCeil(std::clamp(text, shortest, tallest)) + 1 + 2 * m_multi->frameWidth();
    // Setting the height resizes the editor, which calls this method again through the event
    // filter; the comparison ends that loop. The minimum is checked too, as a height that happens
    // to match may not be fixed yet.
    if (m_multi->height() != height || m_multi->minimumHeight() != height)
        m_multi->setFixedHeight(height);
}

void KorvanTextField::restyle(bool focused)
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    // A field in error is outlined in the theme's error colour until its value passes again.
    const bool inError = !m_error->isHidden();
    const QColor outline =
        inError ? theme.theme().scheme.error : (focused ? theme.accent() : withOpacity(theme.secondaryText(), 0.1));
    const QString border = u"%1px solid %2"_s.arg(focused ? u"1.5"_s : u"1"_s, rgba(outline));
    m_box->setStyleSheet(u"QFrame#korvanFieldBox { background: %1; border: %2; border-radius: 12px; }"
                         " QLineEdit, QPlainTextEdit { background: transparent; border: none; color: %3; }"_s.arg(
                             rgba(withOpacity(theme.surface(), 0.5)), border, rgba(theme.primaryText())));
    m_label->setStyleSheet(u"color: %1; font-size: 14px;"_s.arg(rgba(theme.secondaryText())));
    m_error->setStyleSheet(u"color: %1; font-size: 12px;"_s.arg(rgba(theme.theme().scheme.error)));
}

QString KorvanTextField::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void KorvanTextField::setText(const QString &value)
{
    // Setting the text can still call onChanged, but it leaves an error already shown in place
    // until the next validate().
    if (m_line)
        m_line->setText(value);
    else
        m_multi->setPlainText(value);
}

QWidget *KorvanTextField::editor() const
{
    // The cast gives both branches a common type, since neither editor class derives from the
    // other.
    return m_line ? static_cast<QWidget *>(m_line) : m_multi;
}

std::optional<QString> KorvanTextField::errorText() const
{
    return m_error->isHidden() ? std::nullopt : std::optional(m_error->text());
}

bool KorvanTextField::suggestionsEnabled() const
{
    return !m_options.password;
}

bool KorvanTextField::autocorrectEnabled() const
{
    return !m_options.password && m_options.autocorrect.value_or(true);
}

bool KorvanTextField::validate()
{
    // Without a validator any text passes. What counts as an error is that a message is present,
    // so even an empty one fails the field.
    const std::optional<QString> error = m_options.validator ? m_options.validator(text()) : std::nullopt;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    // Must follow setVisible(), because restyle() picks the outline from whether the error label
    // is hidden.
    restyle(editor()->hasFocus());
    return !error;
}

void KorvanTextField::setTextHidden(bool hidden)
{
    const bool changed = hidden != m_hidden;
    m_hidden = hidden;
    if (m_line && m_options.password)
        m_line->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (m_eye)
        m_eye->setIcon(korvanIcon(hidden ? KorvanIcon::eyeOff : KorvanIcon::eye, QColor(Qt::gray)));
    // Emitting on a real change only lets two fields be connected to each other: the second one's
    // answer finds the first already in that state and stops there.
    if (changed)
        Q_EMIT textHiddenChanged(hidden);
}

void KorvanTextField::applyFormatters()
{
    QString value = m_line->text();
    for (const auto &format : m_options.inputFormatters)
        value = format(value);
    // Unchanged text is left alone, since setText() moves the cursor to the end and clears the
    // undo history.
    if (value != m_line->text()) {
        // The cursor is read before setText() moves it. If a digits-only formatter turns "12-"
        // back into "12", position 3 is cut to 2.
        const int cursor = m_line->cursorPosition();
        m_line->setText(value);
        m_line->setCursorPosition(std::min(cursor, int(value.size())));
    }
}

bool KorvanTextField::eventFilter(QObject *watched, QEvent *event)
{
    // The focus and resize branches only react; the event still goes on to the editor.
    if (event->type() == QEvent::FocusIn)
        restyle(true);
    else if (event->type() == QEvent::FocusOut)
        restyle(false);
    else if (m_multi && watched == m_multi && event->type() == QEvent::Resize)
        fitLines();
    else if (m_multi && watched == m_multi && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return or keypad Enter submits and is swallowed, so no line break is added. With Shift
        // held, or with no onSubmitted, the key reaches the editor as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_options.onSubmitted &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            m_options.onSubmitted(text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KorvanTextField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_options.autofocus && !m_focusTaken) {
        // Focus is taken at the first show only, so a field shown again later does not pull it
        // from where the user is.
        m_focusTaken = true;
        // The zero timer waits until the current show handling has returned; with this as its
        // context it does not fire once the field is destroyed.
        QTimer::singleShot(0, this, [this] { editor()->setFocus(Qt::OtherFocusReason); });
    }
}

bool validateFields(std::initializer_list<KorvanTextField *> fields)
{
    bool valid = true;
    // validate() stands left of && so that it runs even after an earlier field has failed.
    for (KorvanTextField *field : fields)
        valid = field->validate() && valid;
    return valid;
}

} // namespace korvan
