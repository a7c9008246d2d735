/*
 * Shows the customer of a form and lets the user pick, create, edit or contact one. A click or key
 * on the box passes through eventFilter to openPicker, whose list mirrors the shared customers
 * holder and whose action button leads to openQuickDialog. Picking, creating and editing all end
 * in choose, which only calls the host's callback: m_selected and the rows change once the host
 * answers through setSelectedCustomer, which runs showSelected and then rebuildContacts. The
 * customers holder and newForm are used without a check and must be set, while editCustomer, links
 * and onSelected may be empty.
 */
#include "features/customers/ui/shared_customer_section.h"

#include "core/theme/korvan_theme_context.h"
#include "core/utils/contact_links.h"
#include "core/utils/url_launcher.h"
#include "core/widgets/dialogs/picker_dialog.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/customers/ui/quick_customer_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Applies to the "copied" notices only; the refusal of an unusable link is given four seconds.
constexpr auto kCopiedFor = std::chrono::seconds(2);
constexpr int kAvatarSize = 36;

// The section's glyphs take the colour of its words in the theme in force, also after a change of theme: drawn
// once in the colour of the theme they were built in, they would go dark on a page gone dark.
QColor wordsColour(const KorvanThemeContext &theme)
{
    return theme.primaryText();
}

// The lambda's reference binds to the label itself, not to this function's parameter, so it stays
// usable after the return for as long as the label lives. The direct call at the end does the
// first drawing, and the registered one repeats it with the colour looked up anew.
void setThemedGlyph(QLabel &label, KorvanIcon glyph)
{
    const auto paint = [&label, glyph] {
        setIconPixmap(label, glyph, 20, wordsColour(KorvanThemeContext::of(&label)));
    };
    followKorvanTheme(label, paint);
    paint();
}

using SeenCustomers = QHash<QString, CustomerModel>;

// A PickerItem carries only an id and display texts, so each customer is also stored in seen, from
// which openPicker gets the full model back when a row is chosen. Entries are added or overwritten
// but not removed here, so the newest data wins for an id met twice. The avatar of "rossi" is "R",
// that of an empty name "?".
std::vector<PickerItem> itemsOf(const std::vector<CustomerModel> &customers, SeenCustomers &seen)
{
    std::vector<PickerItem> items;
    items.reserve(customers.size());
    for (const CustomerModel &customer : customers) {
        const QString id = customer.id.value_or(QString());
        seen.insert(id, customer);
        items.push_back(PickerItem{.id = id,
                                   .text = customer.name,
                                   .subtitle = customer.phoneNumber + u" • "_s + customer.email,
                                   .avatar = customer.name.isEmpty() ? u"?"_s : customer.name.left(1).toUpper()});
    }
    return items;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// Builds the widgets once; later changes only refill the name label and the contact rows. The
// initial customer is shown without calling onSelected, since the host already knows it.
SharedCustomerSection::SharedCustomerSection(CustomerSectionServices services, std::optional<CustomerModel> selected,
                                             std::function<void(const CustomerModel &)> onSelected, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_onSelected(std::move(onSelected))
{
    setObjectName(u"sharedCustomerSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *title = new PlainLabel(u"Cliente"_s, this);
    title->setObjectName(u"customerSectionTitle"_s);
    column->addWidget(title);

    auto *boxRow = new QHBoxLayout;
    m_box = new QFrame(this);
    m_box->setObjectName(u"customerSelector"_s);
    static_cast<QFrame *>(m_box)->setFrameShape(QFrame::StyledPanel);
    m_box->setCursor(Qt::PointingHandCursor);
    // Lets the Tab key reach the frame, without which the key presses handled in eventFilter would
    // not arrive.
    m_box->setFocusPolicy(Qt::StrongFocus);
    // A QFrame has no clicked signal, so the section watches the frame's raw events instead.
    m_box->installEventFilter(this);
    auto *inBox = new QHBoxLayout(m_box);
    auto *person = new PlainLabel(m_box);
    setThemedGlyph(*person, KorvanIcon::person);
    inBox->addWidget(person);
    m_name = new PlainLabel(m_box);
    m_name->setWordWrap(true);
    inBox->addWidget(m_name, 1);
    auto *search = new PlainLabel(m_box);
    setThemedGlyph(*search, KorvanIcon::search);
    inBox->addWidget(search);
    boxRow->addWidget(m_box, 1);
    m_edit = new QToolButton(this);
    setThemedIcon(*m_edit, KorvanIcon::edit, wordsColour);
    m_edit->setToolTip(u"Modifica cliente"_s);
    connect(m_edit, &QToolButton::clicked, this, [this] {
        // The check of the selection also guards the dereference of m_selected below.
        if (!hasSelection() || !m_services.editCustomer)
            return;
        // The callback may come after the section is destroyed, for instance when its page closes
        // first; the QPointer is null by then and the result is dropped.
        const QPointer<SharedCustomerSection> self = this;
        m_services.editCustomer(this, *m_selected, [self](std::optional<CustomerModel> edited) {
            if (self && edited)
                self->choose(*edited);
        });
    });
    boxRow->addWidget(m_edit);
    column->addLayout(boxRow);

    m_contacts = new QFrame(this);
    m_contacts->setObjectName(u"customerContacts"_s);
    static_cast<QFrame *>(m_contacts)->setFrameShape(QFrame::StyledPanel);
    m_contactRows = new QVBoxLayout(m_contacts);
    column->addWidget(m_contacts);
    // The box and the contacts are outlined in the theme's divider, which the style's own frame is not on a dark
    // page.
    const auto outline = [this] {
        // The selectors go by object name, so the border stays on these two frames and does not
        // spread to the labels and buttons inside them. Renaming either object loses its outline.
        setStyleSheet(u"#customerSelector, #customerContacts { border: 1px solid %1; border-radius: 6px; }"_s.arg(
            KorvanThemeContext::of(this).theme().divider.name()));
    };
    outline();
    followKorvanTheme(*this, outline);

    // Assigned directly and not through setSelectedCustomer: that would return early for an empty
    // selection, being equal to the initial one, and leave the label without its prompt. It comes
    // last because showSelected needs the label, the edit button and the contact layout to exist.
    m_selected = std::move(selected);
    showSelected();
}

// A customer without an id, or with an empty one, counts as no selection, whatever its other
// fields hold; the box then shows the prompt and no contacts.
bool SharedCustomerSection::hasSelection() const
{
    return m_selected && !m_selected->id.value_or(QString()).isEmpty();
}

void SharedCustomerSection::setSelectedCustomer(std::optional<CustomerModel> selected)
{
    // Hosts hand back their customer at every change of their record: the same one again keeps the rows as they
    // are, with any text selected in them.
    if (selected == m_selected)
        return;
    m_selected = std::move(selected);
    showSelected();
}

// Brings the box in line with m_selected; to be called after each assignment to it, as nothing
// else refreshes the label, the edit button and the contacts.
void SharedCustomerSection::showSelected()
{
    const bool chosen = hasSelection();
    m_name->setText(chosen ? m_selected->name : u"Seleziona Cliente *"_s);
    QFont font = m_name->font();
    font.setBold(chosen);
    m_name->setFont(font);
    // A palette role rather than a fixed colour, so the text is drawn with whatever the palette in
    // force gives for it.
    m_name->setForegroundRole(chosen ? QPalette::Text : QPalette::PlaceholderText);
    m_edit->setVisible(chosen);
    rebuildContacts();
}

void SharedCustomerSection::rebuildContacts()
{
    // takeAt hands over the layout item but leaves its widget a child of the frame, so both need
    // deleting. Rows and dividers go at once: a pointer to one must not be kept across a rebuild.
    while (QLayoutItem *item = m_contactRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The phone numbers and the email decide whether the frame appears. A fiscal code adds a row
    // to a frame already shown but does not open it by itself.
    const bool anyContact =
        hasSelection() && (!m_selected->phoneNumber.isEmpty() || !m_selected->alternativePhoneNumber.isEmpty() ||
                           !m_selected->email.isEmpty());
    m_contacts->setVisible(anyContact);
    if (!anyContact)
        return;
    const CustomerModel &customer = *m_selected;
    bool afterRow = false;
    // Called before each row, it puts a divider in front of all but the first, whichever fields
    // are filled: a phone and an email give row, divider, row, and four rows give three dividers.
    const auto separate = [this, &afterRow] {
        if (afterRow)
            m_contactRows->addWidget(divider(m_contacts));
        afterRow = true;
    };
    const auto chat = [](const QString &phone, const QString &tip) {
        return ContactAction{KorvanIcon::whatsapp, tip, whatsAppChatUrl(phone), kNoWhatsAppNumber};
    };
    if (!customer.phoneNumber.isEmpty()) {
        separate();
        addContactRow(customer.phoneNumber, {}, chat(customer.phoneNumber, u"Invia WhatsApp"_s),
                      u"Telefono copiato!"_s);
    }
    if (!customer.alternativePhoneNumber.isEmpty()) {
        separate();
        addContactRow(customer.alternativePhoneNumber, u"Recapito alternativo"_s,
                      chat(customer.alternativePhoneNumber, u"WhatsApp su recapito alternativo"_s),
                      u"Recapito alternativo copiato!"_s);
    }
    if (!customer.email.isEmpty()) {
        separate();
        addContactRow(customer.email, {},
                      ContactAction{KorvanIcon::email, u"Invia Email"_s, mailtoUrl(customer.email), kNoEmailAddress},
                      u"Email copiata!"_s);
    }
    if (!customer.fiscalCode.value_or(QString()).isEmpty()) {
        separate();
        // Without a link the button gets no click handler; it shows the default person glyph, and
        // its tooltip names the value.
        addContactRow(*customer.fiscalCode, {}, ContactAction{.tip = u"Codice Fiscale"_s},
                      u"Codice Fiscale copiato!"_s);
    }
}

// Appends one row: action button, value with optional caption, copy button. The action has three
// cases: no link connects nothing, an invalid link shows the refusal, and a valid one goes to the
// launcher if there is one.
void SharedCustomerSection::addContactRow(const QString &value, const QString &caption, const ContactAction &action,
                                          const QString &copied)
{
    auto *row = new QWidget(m_contacts);
    row->setObjectName(u"contactRow"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *button = new QToolButton(row);
    button->setObjectName(u"contactAction"_s);
    button->setToolTip(plainToolTip(action.tip));
    setThemedIcon(*button, action.icon, wordsColour);
    if (action.link) {
        // A value that gives no link opens nothing and says why in words of its kind.
        connect(button, &QToolButton::clicked, this, [this, url = *action.link, refused = action.refused] {
            if (!url.isValid())
                SnackBar::show(this, refused, kSnackOrange, std::chrono::seconds(4), m_services.clock);
            else if (m_services.links)
                m_services.links->open(url);
        });
    }
    line->addWidget(button);
    auto *texts = new QVBoxLayout;
    // A long address shortens to what the column gives it; "Copia" copies it whole.
    auto *text = new ElidedLabel(value, row);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(text);
    if (!caption.isEmpty())
        texts->addWidget(new PlainLabel(caption, row));
    line->addLayout(texts, 1);
    auto *copy = new QToolButton(row);
    copy->setObjectName(u"contactCopy"_s);
    copy->setToolTip(u"Copia"_s);
    copy->setText(u"Copia"_s);
    connect(copy, &QToolButton::clicked, this, [this, value, copied] {
        QApplication::clipboard()->setText(value);
        SnackBar::show(this, copied, palette().color(QPalette::Highlight), kCopiedFor, m_services.clock);
    });
    line->addWidget(copy);
    m_contactRows->addWidget(row);
}

// Treats a left button release and the Space, Return and Enter keys on the box alike. Returning
// true ends the event here, so an Enter that opens the picker does not also travel up to a
// surrounding form; other events take the normal path.
bool SharedCustomerSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box) {
        const bool click = event->type() == QEvent::MouseButtonRelease &&
                           static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        const bool key =
            event->type() == QEvent::KeyPress && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space ||
                                                  static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return ||
                                                  static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        if (click || key) {
            openPicker();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Opens the picker, or returns the one already open, so that repeated clicks do not stack dialogs.
// m_picker is a QPointer and turns null when the closed dialog is deleted, after which the next
// call builds a fresh one.
PickerDialog *SharedCustomerSection::openPicker()
{
    if (m_picker)
        return m_picker;
    PickerOptions options{.title = u"Seleziona Cliente"_s,
                          .searchPlaceholder = u"Cerca per nome, telefono o email..."_s,
                          .emptyText = u"Nessun cliente trovato."_s,
                          .actionLabel = u"Crea Nuovo Cliente"_s,
                          .actionCloses = false,
                          .actionAboveList = true,
                          .closeButton = true,
                          .boldRows = true,
                          .clock = m_services.clock};
    // The sheet draws the shared holder as it stands, after an earlier search its results, and loads
    // nothing itself: typing searches through the holder, which waits for the typing to pause.
    auto *sheet = new PickerDialog(std::move(options), {}, pageOf(this));
    deleteOnClose(sheet);
    sheet->list()->setIconSize(QSize(kAvatarSize, kAvatarSize));
    // Shared by the lambdas below, so it lives as long as their connections and covers rows shown
    // by earlier searches of this dialog too.
    auto seen = std::make_shared<SeenCustomers>();
    const std::shared_ptr<CustomersListCubit> customers = m_services.customers;
    const auto follow = [sheet, customers, seen] {
        const auto &state = customers->state();
        sheet->showHeld(itemsOf(state.rows, *seen), state.status == ListStatus::loading);
    };
    // The sheet is the context object: the connection ends with it, and the holder, which outlives
    // the dialog, does not call into a deleted sheet. The direct call that follows fills the list
    // with the present state, as the signal reports only later changes.
    connect(customers.get(), &StateHolder::changed, sheet, follow);
    follow();
    // textEdited fires for the user's typing only, not when the program sets the text.
    connect(sheet->searchField(), &QLineEdit::textEdited, sheet,
            [customers](const QString &text) { customers->searchCustomers(text); });
    connect(sheet, &PickerDialog::itemChosen, this, [this, seen](const PickerItem &item) {
        // Without this test, value() would return a default-constructed customer for an unknown id
        // and pass it to the host.
        if (seen->contains(item.id))
            choose(seen->value(item.id));
    });
    connect(sheet, &PickerDialog::actionRequested, this, [this](const QString &query) { openQuickDialog(query); });
    m_picker = sheet;
    sheet->open();
    return sheet;
}

// Opens the quick creation with the query as its starting text, or returns the dialog already
// open, in which case the new query is ignored.
QuickCustomerDialog *SharedCustomerSection::openQuickDialog(const QString &initialQuery)
{
    if (m_quick)
        return m_quick;
    // Placed over the picker when it is open, so that it appears on top of it, and otherwise over
    // the page.
    QWidget *over = m_picker ? static_cast<QWidget *>(m_picker) : pageOf(this);
    auto *quick = new QuickCustomerDialog(initialQuery, m_services.newForm(), over);
    deleteOnClose(quick);
    // A copy of the pointer as it is now: it is null if no picker was open or if the picker has
    // gone before the customer is created. The host is told of the customer first, then the picker
    // closes.
    const QPointer<PickerDialog> sheet = m_picker;
    connect(quick, &QuickCustomerDialog::customerCreated, this, [this, sheet](const CustomerModel &customer) {
        choose(customer);
        if (sheet)
            sheet->accept();
    });
    m_quick = quick;
    quick->open();
    return quick;
}

// Leaves m_selected untouched, so a host that ignores the callback keeps the former customer on
// display.
void SharedCustomerSection::choose(const CustomerModel &customer)
{
    if (m_onSelected)
        m_onSelected(customer);
}

} // namespace korvan
