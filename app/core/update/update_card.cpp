/*
 * Builds the widgets of an update offer once, in the constructor, and from then on only refills,
 * shows or hides them. The holder passes a complete UpdateCardView to show(), which sets the parts
 * that vary from it, so nothing from an earlier view lingers. Until the first such call the parts
 * are empty and none is hidden. Clicks leave as three signals; starting, postponing or opening the
 * browser is up to whoever connects to them.
 */
#include "core/update/update_card.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Written as alpha, red, green, blue; this QColor constructor ignores the alpha byte, so a
// translucent colour cannot be given this way.
const QColor kAmber(0xFFFFC107);
const QColor kBlue(0xFF2196F3);

// Hands back the label it was given, so a label can be created, named and assigned in one
// statement; the parent still owns it.
QLabel *wrapping(QLabel *label, const QString &name)
{
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

UpdateCard::UpdateCard(Buttons buttons, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"updateCard"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    m_icon = new PlainLabel(this);
    header->addWidget(m_icon);
    m_title = new PlainLabel(this);
    m_title->setObjectName(u"updateTitle"_s);
    m_title->setStyleSheet(u"font-size: 18px; font-weight: bold;"_s);
    m_title->setWordWrap(true);
    header->addWidget(m_title, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(u"updateClose"_s);
    m_close->setToolTip(u"Chiudi e rimanda"_s);
    m_close->setAutoRaise(true);
    header->addWidget(m_close);
    column->addLayout(header);

    // The program's own words around the versions, which it escapes.
    m_message = wrapping(new MarkupLabel(this), u"updateMessage"_s);
    m_message->setStyleSheet(u"font-size: 14px;"_s);
    column->addWidget(m_message);

    m_error = wrapping(new PlainLabel(this), u"updateError"_s);
    m_error->setStyleSheet(
        u"color: #D32F2F; font-size: 13px; background: #FFEBEE; border-radius: 8px; padding: 8px;"_s);
    column->addWidget(m_error);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"updateProgress"_s);
    m_progress->setFixedHeight(8);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);
    m_status = wrapping(new PlainLabel(this), u"updateStatus"_s);
    m_status->setStyleSheet(u"font-size: 12px;"_s);
    column->addWidget(m_status);

    m_install = new QPushButton(u"AGGIORNA ORA"_s, this);
    m_install->setObjectName(u"updateInstall"_s);
    m_later = new QPushButton(u"PIÙ TARDI"_s, this);
    m_later->setObjectName(u"updateLater"_s);
    m_later->setFlat(buttons == Buttons::row);
    m_browser = new QPushButton(u"Scarica manualmente dal browser"_s, this);
    m_browser->setObjectName(u"updateBrowser"_s);
    m_browser->setFlat(true);
    if (buttons == Buttons::stacked) {
        column->addWidget(m_install);
        column->addWidget(m_later);
        column->addWidget(m_browser);
    } else {
        m_install->setIcon(korvanIcon(KorvanIcon::install, KorvanThemeContext::of(this).theme().scheme.onPrimary));
        auto *row = new QHBoxLayout;
        // The stretch keeps the browser button at the start of the row and pushes the other two to
        // its end. Hidden buttons take no room in either arrangement.
        row->addWidget(m_browser);
        row->addStretch();
        row->addWidget(m_later);
        row->addWidget(m_install);
        column->addLayout(row);
    }

    // "PIÙ TARDI" and the header's cross raise the same signal, so the holder cannot tell which
    // was pressed.
    connect(m_install, &QPushButton::clicked, this, &UpdateCard::installClicked);
    connect(m_later, &QPushButton::clicked, this, &UpdateCard::postponeClicked);
    connect(m_close, &QToolButton::clicked, this, &UpdateCard::postponeClicked);
    connect(m_browser, &QPushButton::clicked, this, &UpdateCard::browserClicked);
}

// Fills the card but does not make the card itself visible. The name hides QWidget::show(), so a
// call without arguments does not compile on an UpdateCard.
void UpdateCard::show(const UpdateCardView &view)
{
    m_icon->setPixmap(view.mandatory ? korvanIconPixmap(KorvanIcon::warning, 28, kAmber)
                                     : korvanIconPixmap(KorvanIcon::systemUpdate, 28, kBlue));
    m_title->setText(view.mandatory ? u"Aggiornamento Obbligatorio"_s : u"Nuova Versione Disponibile"_s);
    m_close->setIcon(korvanIcon(KorvanIcon::close, palette().color(QPalette::WindowText)));
    m_close->setVisible(view.canClose && !view.installing);
    m_message->setText(view.markup);
    // Visibility follows the optional, not the text: an error holding an empty string would still
    // show the box.
    m_error->setText(view.error.value_or(QString()));
    m_error->setVisible(view.error.has_value());
    m_progress->setVisible(view.installing);
    m_status->setVisible(view.installing);
    // Without a value yet the bar moves on its own.
    m_progress->setRange(0, view.progress > 0 ? 1000 : 0);
    // The progress is a fraction of one, shown in thousandths: 0.25 becomes 250 out of 1000.
    m_progress->setValue(int(view.progress * 1000));
    m_status->setText(view.status);
    // A running installation hides the buttons whatever the view's flags say, leaving the progress
    // bar and status in their place.
    m_install->setVisible(!view.installing && view.canInstall);
    m_later->setVisible(!view.installing && view.canPostpone);
    m_browser->setVisible(!view.installing && view.offersBrowser);
}

} // namespace korvan
