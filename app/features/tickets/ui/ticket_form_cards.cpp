// The six cards of the ticket form and what their controls hand to the holder.
#include "features/tickets/ui/ticket_form_screen.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/utils/amount_parser.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/plain_label.h"
#include "features/attachments/attachments.h"
#include "features/master_data/staff/staff.h"
#include "features/tickets/blocs/ticket_form_cubit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Each card takes one of these accents. makeCard() paints the icon in the accent as it stands,
// while the title may get another shade of it that reads on the card's surface.
const QColor kBlueGrey(0xFF607D8B);
const QColor kIndigo(0xFF3F51B5);
const QColor kDeepOrange(0xFFFF5722);
const QColor kPink(0xFFE91E63);
const QColor kTeal(0xFF009688);
const QColor kDeepPurple(0xFF673AB7);
// Titles are bold but small: they keep the contrast of body text.
constexpr double kCardTitleContrast = 4.5;

// A price is empty or an amount the shared reader understands ("12,50", "1.234,50", "12.5").
std::optional<QString> amountProblem(const QString &text)
{
    // Spaces alone pass too, in step with priceText(), which reads them as 0.0. Returning no value
    // means that the field is valid.
    if (!text.trimmed().isEmpty() && !parseAmount(text))
        return invalidAmountMessage();
    return std::nullopt;
}

// An empty price field is no price; one that does not read leaves the ticket's price as it is (the form
// refuses it before a save anyway).
FieldText<double> priceText()
{
    // The two directions mirror each other: an amount of 0 or less shows as an empty field, and an
    // empty field reads back as 0.0.
    return {
        .show = [](const double &amount) { return priceFieldText(amount); },
        .read = [](const QString &text) { return text.trimmed().isEmpty() ? std::optional(0.0) : parseAmount(text); }};
}

// The label also becomes the object name of the box, so that it can be found by its caption. The
// caller fills the box and connects it; the caption belongs to `parent` and is not handed back.
QComboBox *labelledBox(QWidget *parent, QVBoxLayout *column, const QString &label)
{
    auto *caption = new PlainLabel(label, parent);
    caption->setStyleSheet(u"font-weight: 600;"_s);
    caption->setWordWrap(true);
    column->addWidget(caption);
    auto *box = new QComboBox(parent);
    // The longest choice does not set the least width: the box shortens with its column.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With the policy above, the size hint comes from eight characters plus the icon and not from
    // the longest item.
    box->setMinimumContentsLength(8);
    box->setObjectName(label);
    column->addWidget(box);
    return box;
}

// A click anywhere on the read-only delivery field, or Enter or Space while it has the focus, opens the picker.
class ClickFilter final : public QObject
{
public:
    // Installing an event filter does not pass on its ownership, so the filter needs a parent; the
    // caller gives it the very field it watches, and both go together.
    ClickFilter(QObject *parent, std::function<void()> clicked) : QObject(parent), m_clicked(std::move(clicked)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The key is read only after the type check, since the cast to QKeyEvent holds for key
        // events alone.
        const bool pressedKey =
            event->type() == QEvent::KeyPress &&
            QList<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}.contains(static_cast<QKeyEvent *>(event)->key());
        // The release of any mouse button counts, not the press. Returning true keeps the event
        // from the field itself; everything else goes on to it, so Tab still moves the focus.
        if (event->type() == QEvent::MouseButtonRelease || pressedKey) {
            m_clicked();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_clicked;
};

} // namespace

// Makes the frame, its header and the column that the builders fill. The builders cast
// card->layout() back to QVBoxLayout, so the outer layout must stay of that type. `titleLabel` may
// be null; the device card passes it because its title changes with the ticket type.
QFrame *TicketFormScreen::makeCard(const QString &title, KorvanIcon icon, const QColor &colour, QLabel **titleLabel)
{
    auto *card = new QFrame(m_body);
    card->setObjectName(u"ticketCard"_s);
    // cardColumns() reports a card by this property, not by its label, so code that changes the
    // label has to change the property too.
    card->setProperty("cardTitle", title);
    card->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *mark = new PlainLabel(card);
    mark->setObjectName(u"ticketCardIcon"_s);
    setIconPixmap(*mark, icon, 22, colour);
    header->addWidget(mark);
    auto *label = new PlainLabel(title, card);
    label->setWordWrap(true);
    header->addWidget(label, 1);
    // A card stands on the theme's surface, apart from the page; its coloured title takes the depth of its
    // hue that still reads there (the light orange of "Dispositivo" does not on its own).
    const auto restyle = [card, label, colour] {
        const KorvanThemeContext theme = KorvanThemeContext::of(card);
        // The id selector keeps the border and the background on this frame; a bare rule would
        // reach the labels and frames inside it as well.
        card->setStyleSheet(u"#ticketCard { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            theme.surface().name(), theme.theme().divider.name()));
        label->setStyleSheet(u"color: %1; font-weight: bold; font-size: 16px;"_s.arg(
            readableOn(colour, theme.surface(), kCardTitleContrast).name()));
    };
    // One lambda serves both the theme registration and the first styling, so the card looks the
    // same whichever way it was styled. It looks the theme up on each run and holds no colours but
    // the accent.
    followKorvanTheme(*card, restyle);
    restyle();
    column->addLayout(header);
    if (titleLabel)
        *titleLabel = label;
    return card;
}

// Binds a member of the ticket to a new text field through m_form, so m_form must exist before any
// card is built. With `lines` above 1 the field has a fixed height, as the least and the greatest
// number of lines are the same: 4 for the customer's request.
template<typename Field>
KorvanTextField *TicketFormScreen::addField(Field TicketModel::*member, QVBoxLayout *column, const QString &label,
                                            int lines)
{
    KorvanTextFieldOptions options{.label = label};
    if (lines > 1) {
        options.keyboardType = KeyboardType::multiline;
        options.minLines = lines;
        options.maxLines = lines;
    }
    KorvanTextField *text = m_form->text(member, std::move(options), column);
    // field() finds a field by this text and returns the first match, so labels have to differ:
    // hence "Seriale / IMEI" for the target and "Seriale / IMEI Sorgente" for the source.
    text->setProperty("fieldLabel", label);
    m_fields.push_back(text);
    return text;
}

QFrame *TicketFormScreen::buildTimelineCard()
{
    QFrame *card = makeCard(u"Timeline & Note"_s, KorvanIcon::history, kBlueGrey);
    // Left empty here: render() adds the timeline section once the ticket has an id to load it by.
    m_timelineColumn = new QVBoxLayout;
    static_cast<QVBoxLayout *>(card->layout())->addLayout(m_timelineColumn);
    return card;
}

QFrame *TicketFormScreen::buildCustomerCard()
{
    QFrame *card = makeCard(u"Anagrafica"_s, KorvanIcon::person, kIndigo);
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    m_customer = new SharedCustomerSection(
        m_services.customers, m_cubit->state().ticket.customer,
        [this](const CustomerModel &customer) {
            // Fetched at the time of the choice, as the contact section may have been replaced
            // since this card was built. The customer's second number only fills an empty field; a
            // number already typed there stays.
            KorvanTextField *alternative = alternativeField();
            const QString theirs = customer.alternativePhoneNumber.trimmed();
            if (alternative && alternative->text().isEmpty() && !theirs.isEmpty())
                alternative->setText(theirs);
            // Comes after the number is filled in: a new customer makes renderContact() delete the
            // old section, and it carries that field's text over to the new one. With the order
            // turned round, `alternative` could point to a deleted field.
            m_cubit->updateCustomer(customer);
        },
        card);
    column->addWidget(m_customer);
    // A column of its own for the contact section, which renderContact() deletes and adds again.
    m_contactColumn = new QVBoxLayout;
    column->addLayout(m_contactColumn);
    m_customerCard = card;
    return card;
}

QFrame *TicketFormScreen::buildDeviceCard()
{
    m_deviceCard = makeCard(u"Dispositivo"_s, KorvanIcon::devices, kDeepOrange, &m_deviceTitle);
    auto *column = static_cast<QVBoxLayout *>(m_deviceCard->layout());
    // Keeps the model section above the serial number and the PIN, however often renderModels()
    // replaces it.
    m_targetColumn = new QVBoxLayout;
    column->addLayout(m_targetColumn);
    addField(&TicketModel::targetSn, column, u"Seriale / IMEI"_s);
    addField(&TicketModel::targetPassword, column, u"PIN / Password"_s);

    m_sourceBlock = new QFrame(m_deviceCard);
    m_sourceBlock->setObjectName(u"sourceBlock"_s);
    m_sourceBlock->setStyleSheet(u"#sourceBlock { border: 1px solid #FF9800; border-radius: 8px; }"_s);
    m_sourceColumn = new QVBoxLayout(m_sourceBlock);
    auto *title = new PlainLabel(u"Dispositivo Sorgente"_s, m_sourceBlock);
    title->setStyleSheet(u"color: #E65100; font-weight: bold;"_s);
    // Has to stay the first item of the column: renderModels() inserts the source model at index
    // 1, between this title and the serial number.
    m_sourceColumn->addWidget(title);
    addField(&TicketModel::sourceSn, m_sourceColumn, u"Seriale / IMEI Sorgente"_s);
    addField(&TicketModel::sourcePassword, m_sourceColumn, u"PIN / Password Sorgente"_s);
    // Starts closed; showSourceBlock() opens it once the ticket is a data transfer.
    m_sourceBlock->setVisible(false);
    column->addWidget(m_sourceBlock);
    return m_deviceCard;
}

QFrame *TicketFormScreen::buildDetailsCard()
{
    m_detailsCard = makeCard(u"Dettagli Riparazione"_s, KorvanIcon::build, kPink);
    auto *column = static_cast<QVBoxLayout *>(m_detailsCard->layout());
    // A plain QBoxLayout, because placeCards() turns its direction: side by side on wider pages,
    // one above the other on a narrow one.
    auto *choices = new QBoxLayout(QBoxLayout::LeftToRight);
    m_pairs.append(choices);
    auto *typeColumn = new QVBoxLayout;
    auto *statusColumn = new QVBoxLayout;
    choices->addLayout(typeColumn, 1);
    choices->addLayout(statusColumn, 1);
    column->addLayout(choices);
    m_type = labelledBox(m_detailsCard, typeColumn, u"Tipo Lavorazione"_s);
    // Each item carries its enum value as data. selectData() finds the item by that value, so the
    // order of the items is free to change.
    for (const TicketType type : kTicketTypes)
        m_type->addItem(ticketTypeLabel(type), int(type));
    // The activated signal comes from the user's choice alone, so render() can set the box without
    // writing back to the cubit.
    connect(m_type, &QComboBox::activated, this,
            [this] { m_cubit->set(&TicketModel::ticketType, TicketType(m_type->currentData().toInt())); });
    m_status = labelledBox(m_detailsCard, statusColumn, u"Stato Attuale"_s);
    for (const TicketStatus status : kTicketStatuses)
        m_status->addItem(ticketStatusName(status), int(status));
    connect(m_status, &QComboBox::activated, this,
            [this] { m_cubit->set(&TicketModel::ticketStatus, TicketStatus(m_status->currentData().toInt())); });

    auto *deliveryCaption = new PlainLabel(u"Riconsegna prevista (Data e Ora)"_s, m_detailsCard);
    deliveryCaption->setStyleSheet(u"font-weight: 600;"_s);
    deliveryCaption->setWordWrap(true);
    column->addWidget(deliveryCaption);
    auto *deliveryRow = new QHBoxLayout;
    m_delivery = new QLineEdit(m_detailsCard);
    m_delivery->setObjectName(u"deliveryField"_s);
    m_delivery->setReadOnly(true);
    m_delivery->setPlaceholderText(u"gg/mm/aaaa hh:mm"_s);
    m_delivery->installEventFilter(new ClickFilter(m_delivery, [this] { pickDelivery(); }));
    m_clearDelivery = new QToolButton(m_detailsCard);
    m_clearDelivery->setIcon(korvanIcon(KorvanIcon::close, Qt::gray));
    m_clearDelivery->setToolTip(u"Cancella"_s);
    // Storing no date also makes render() empty the field and hide this button.
    connect(m_clearDelivery, &QToolButton::clicked, this,
            [this] { m_cubit->set(&TicketModel::estimatedDeliveryAt, std::nullopt); });
    deliveryRow->addWidget(m_delivery, 1);
    deliveryRow->addWidget(m_clearDelivery);
    column->addLayout(deliveryRow);

    // Caption and box share one widget, so that render() can hide both at once when the ticket is
    // not a repair.
    m_warrantyRow = new QWidget(m_detailsCard);
    auto *warrantyColumn = new QVBoxLayout(m_warrantyRow);
    warrantyColumn->setContentsMargins(0, 0, 0, 0);
    m_warranty = labelledBox(m_warrantyRow, warrantyColumn, u"Tipo Garanzia"_s);
    for (const WarrantyType warranty : kWarrantyTypes)
        m_warranty->addItem(warrantyTypeLabel(warranty), int(warranty));
    connect(m_warranty, &QComboBox::activated, this,
            [this] { m_cubit->set(&TicketModel::warrantyType, WarrantyType(m_warranty->currentData().toInt())); });
    column->addWidget(m_warrantyRow);

    addField(&TicketModel::request, column, u"Difetto dichiarato o Richiesta del cliente"_s, 4);
    addField(&TicketModel::includedAccessories, column, u"Accessori Consegnati"_s);
    m_courtesy = new QCheckBox(u"Prestato Telefono di Cortesia?"_s, m_detailsCard);
    m_courtesy->setObjectName(u"courtesySwitch"_s);
    // Unlike activated, toggled also fires when code sets the box, which is why render() blocks
    // its signals around setChecked().
    connect(m_courtesy, &QCheckBox::toggled, this,
            [this](bool lent) { m_cubit->set(&TicketModel::hasCourtesyDevice, lent); });
    column->addWidget(m_courtesy);
    return m_detailsCard;
}

QFrame *TicketFormScreen::buildCostsCard()
{
    m_costsCard = makeCard(u"Costi & Note"_s, KorvanIcon::euro, kTeal);
    auto *column = static_cast<QVBoxLayout *>(m_costsCard->layout());
    auto *prices = new QBoxLayout(QBoxLayout::LeftToRight);
    m_pairs.append(prices);
    column->addLayout(prices);
    // validateForm() looks these two fields up by the same label texts. A label changed only here
    // would make field() return null there, and that price would be saved unchecked.
    const std::pair<double TicketModel::*, QString> amounts[] = {
        {&TicketModel::customerPrice, u"Preventivo Cliente (€)"_s},
        {&TicketModel::internalCost, u"Nostro Costo (€)"_s},
    };
    for (const auto &[member, label] : amounts) {
        // A double needs a conversion and a validator, so addField() does not fit; the label
        // property and the entry in m_fields are therefore set by hand below.
        KorvanTextField *price = m_form->textOf(
            member, priceText(),
            {.label = label, .keyboardType = KeyboardType::number, .validator = amountProblem, .hint = u"0,00"_s},
            prices);
        price->setProperty("fieldLabel", label);
        prices->setStretchFactor(price, 1);
        m_fields.push_back(price);
    }
    addField(&TicketModel::publicNotes, column, u"Note Pubbliche (Visibili su ricevuta)"_s, 2);
    KorvanTextField *internal = addField(&TicketModel::internalNotes, column, u"Note Interne (Solo per lo Staff)"_s, 3);
    // The tint sets the staff's notes apart from the public ones, which are shown on the receipt.
    internal->editor()->setStyleSheet(u"background: rgba(255, 193, 7, 0.15);"_s);
    return m_costsCard;
}

QFrame *TicketFormScreen::buildAssignmentCard()
{
    m_assignmentCard = makeCard(u"Assegnazione e Allegati"_s, KorvanIcon::engineering, kDeepPurple);
    auto *column = static_cast<QVBoxLayout *>(m_assignmentCard->layout());
    m_staffSection = new StaffSection(
        u"Assegnato A"_s, m_cubit->state().ticket.assignedToId,
        [this](const StaffMemberModel &member) {
            // Id and name change in a single edit, so that the ticket does not pair the id of one
            // member with the name of another. A member without an id is stored with an empty one.
            m_cubit->edit([&member](TicketModel &ticket) {
                ticket.assignedToId = member.id.value_or(QString());
                ticket.assignedToName = member.name;
            });
        },
        m_services.staff, m_services.session, m_assignmentCard);
    column->addWidget(m_staffSection);
    // Built with the inputs of the moment; render() hands over new ones as the ticket gains an id
    // or another customer.
    m_files = new SharedAttachmentsSection(filesInputs(), m_services.files, m_services.attachments, m_assignmentCard);
    column->addWidget(m_files);
    return m_assignmentCard;
}

} // namespace korvan
