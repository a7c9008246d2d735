/*
 * Shows how a customer will be notified and lets the user pick another channel. The constructor
 * builds everything once from its options: the channel chips, a status line when a customer is
 * given, and the alternative-number field when it is needed or asked for. contactDestination works
 * out where the notice goes and showDestination turns that into the status text, at build time and
 * again as the field reports edits. A chip click only calls the caller's callback and leaves the
 * selection here alone, so a new choice shows once a section is built with it.
 */
#include "core/widgets/shared_forms/contact_preference_section.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

namespace {

using namespace Qt::Literals::StringLiterals;

// Style sheet colour with its opacity given in percent, scaled to 0..255 by integer division: 15
// becomes 38, 35 becomes 89 and 60 becomes 153. The alpha of the colour itself is ignored.
QString rgba(const QColor &c, int alphaPercent)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(alphaPercent * 255 / 100);
}

} // namespace

QString contactDestination(ContactPreference selected, const std::optional<ContactPreferenceCustomer> &customer,
                           const QString &alternativeText)
{
    // Typed text wins over the stored number, and blanks count as nothing typed: "  " with a
    // stored " 333 " gives "333".
    QString alternative = alternativeText.trimmed();
    if (alternative.isEmpty() && customer)
        alternative = customer->alternativePhoneNumber.value_or(QString()).trimmed();
    const ContactPreferenceInfo &info = contactPreferenceInfo(selected);
    // E-mail is tested first and has no fallback to a phone: a customer without an address gives
    // an empty result even when a number was typed.
    if (info.isEmail)
        return customer ? customer->email.value_or(QString()).trimmed() : QString();
    if (info.usesAlternativeContact)
        return alternative;
    return customer ? customer->phoneNumber.trimmed() : QString();
}

ContactPreferenceSection::ContactPreferenceSection(ContactPreferenceSectionOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    buildLayout();
}

void ContactPreferenceSection::buildLayout()
{
    const ContactPreferenceInfo &selected = contactPreferenceInfo(m_options.selected);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *title = new PlainLabel(u"Modalità di Avviso Cliente"_s, this);
    title->setStyleSheet(u"font-weight: bold;"_s);
    column->addWidget(title);

    // The chips wrap on a narrow window rather than widen the form past it.
    auto *chipBox = new QWidget(this);
    auto *chips = new FlowLayout(chipBox, 8);
    const QColor divider = KorvanThemeContext::of(parentWidget()).secondaryText();
    for (const ContactPreference member : kContactPreferences) {
        const ContactPreferenceInfo &info = contactPreferenceInfo(member);
        const bool isSelected = member == m_options.selected;
        const QColor colour = QColor::fromRgba(info.colour);
        auto *chip = new QPushButton(info.shortLabel, chipBox);
        chip->setObjectName(u"contactChip_"_s + QString::fromLatin1(info.value));
        chip->setIcon(
            QIcon(buildContactPreferenceIcon(member, 15, isSelected ? std::nullopt : std::optional(QColor(Qt::gray)))));
        // The selected chip is drawn in its channel's colour, with the text adjusted for contrast,
        // the fill at 15 percent and the border at 60. The others share a neutral border, the
        // theme's secondary text colour at 35 percent.
        chip->setStyleSheet(isSelected
                                ? u"QPushButton { color: %1; font-weight: bold; font-size: 12.5px; background: %2;"
                                  " border: 1px solid %3; border-radius: 8px; padding: 4px 10px; }"_s.arg(
                                      readableOnAnySurface(colour).name(), rgba(colour, 15), rgba(colour, 60))
                                : u"QPushButton { color: palette(window-text); font-weight: 500; font-size: 12.5px;"
                                  " background: transparent; border: 1px solid %1; border-radius: 8px;"
                                  " padding: 4px 10px; } QPushButton:hover { color: palette(window-text);"
                                  " background: transparent; }"_s.arg(rgba(divider, 35)));
        // The callback is copied into the lambda, so a click does not read m_options; with an
        // empty callback the click does nothing.
        const auto onChanged = m_options.onChanged;
        connect(chip, &QPushButton::clicked, this, [onChanged, member] {
            if (onChanged)
                onChanged(member);
        });
        chips->addWidget(chip);
    }
    column->addWidget(chipBox);

    // Without a customer m_status stays null and showDestination returns at once, even when a
    // number is typed in the field.
    if (m_options.customer) {
        auto *line = new QHBoxLayout;
        m_statusIcon = new PlainLabel(this);
        m_status = new PlainLabel(this);
        m_status->setWordWrap(true);
        line->addWidget(m_statusIcon);
        line->addWidget(m_status, 1);
        column->addLayout(line);
        showDestination(m_options.alternativeContact);
    }

    if (m_options.alwaysShowAlternative || selected.usesAlternativeContact) {
        // Captured by value because the validator runs after this method has returned. When
        // required, a text of blanks is refused; when optional, it passes.
        const bool required = selected.usesAlternativeContact;
        m_alternative = new KorvanTextField(
            {.label = required ? u"Recapito Alternativo *"_s : u"Recapito Alternativo (opzionale)"_s,
             .prefixIcon = KorvanIcon::phoneForwarded,
             .keyboardType = KeyboardType::phone,
             // The destination follows the number as it is typed, as the notice would be sent to it.
             .onChanged = [this](const QString &text) { showDestination(text); },
             .validator = [required](const QString &text) -> std::optional<QString> {
                 if (required && text.trimmed().isEmpty())
                     return u"Inserisci il recapito alternativo per avvisare il cliente"_s;
                 return std::nullopt;
             },
             .hint = u"Es. telefono coniuge / ufficio..."_s},
            this);
        m_alternative->setText(m_options.alternativeContact);
        column->addWidget(m_alternative);
        if (m_options.customer) {
            auto *note = new PlainLabel(u"Se compilato, verrà salvato anche sull'anagrafica del cliente"_s, this);
            note->setStyleSheet(u"font-size: 11px; color: gray;"_s);
            note->setWordWrap(true);
            column->addWidget(note);
        }
    }
}

void ContactPreferenceSection::showDestination(const QString &alternativeText)
{
    if (!m_status)
        return;
    const ContactPreferenceInfo &selected = contactPreferenceInfo(m_options.selected);
    // Typing changes the result only for a channel that takes the alternative number; for the
    // others it comes from the customer alone.
    const QString destination = contactDestination(m_options.selected, m_options.customer, alternativeText);
    if (!destination.isEmpty()) {
        m_statusIcon->setPixmap(korvanIconPixmap(KorvanIcon::check, 14, QColor(0xFF4CAF50)));
        // Both values go into one arg call, so a "%2" inside the destination stays as it is;
        // chained calls would replace it.
        m_status->setText(u"Verrà avvisato su: %1 (%2)"_s.arg(destination, selected.longLabel));
        m_status->setStyleSheet(u"font-size: 12px;"_s);
    } else {
        m_statusIcon->setPixmap(korvanIconPixmap(KorvanIcon::warning, 14, QColor(0xFFFF9800)));
        m_status->setText(u"Attenzione: nessun recapito impostato per \"%1\""_s.arg(selected.longLabel));
        m_status->setStyleSheet(u"font-size: 12px; color: #E65100; font-weight: 600;"_s);
    }
}

} // namespace korvan
