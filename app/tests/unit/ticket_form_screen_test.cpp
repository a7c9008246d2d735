/*
 * Drives the ticket form through its widgets and checks what the user sees, what reaches the
 * stores and which outside actions are called. The fixture's show() builds a screen over fake
 * sources and lambdas that record their calls; a test then types or clicks, and reads back the
 * widgets, the state in `cubit`, or the `inserted`, `updated` and `removed` records. Each show()
 * replaces `cubit` and `files`, so a test that shows several screens reads the state of the latest
 * one. Dialogs block their caller, so a ModalScript has to exist before the click or call that
 * opens one.
 */
#include "core/data/preferences_store.h"
#include "core/root/korvan_app.h"
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/utils/amount_parser.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/shared_forms/contact_preference_section.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/blocs/attachments_bloc.h"
#include "features/company/models/company_model.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/customers/data/customer_repository.h"
#include "features/master_data/products/blocs/products_cubit.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/tickets/data/ticket_pdf_service.h"
#include "features/tickets/models/ticket_status_visuals.h"
#include "features/tickets/ui/delivery_picker.h"
#include "features/tickets/ui/ticket_form_screen.h"
#include "features/tickets/ui/ticket_printer.h"
#include "features/tickets/ui/ticket_success_sheet.h"
#include "features/tracking/blocs/tracking_cubit.h"

#include "fake_catalogue.h"
#include "fake_ticket_form_access.h"
#include "icon_ink.h"
#include "modal_script.h"
#include "pdf_probe.h"
#include "requests_in_flight.h"
#include "right_edge_probe.h"
#include "router_test_support.h"
#include "shown_icons.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::ticketCustomer;

// Stands in for the real printer and notes each job as its kind followed by the ticket's
// reference, for example "receipt TK-1", so a test can check both which jobs ran and their order.
// Both methods dereference the reference, so a ticket may only be printed once it has one.
class RecordingPrinter final : public TicketPrinter
{
public:
    bool printReceipt(const TicketModel &ticket, QWidget *) override
    {
        jobs.append(u"receipt "_s + *ticket.referenceId);
        receipts.push_back(ticket);
        return true;
    }
    bool printLabel(const TicketModel &ticket, QWidget *) override
    {
        jobs.append(u"label "_s + *ticket.referenceId);
        return true;
    }
    QStringList jobs;
    // The tickets whose receipt was printed, as they were handed to the printer.
    std::vector<TicketModel> receipts;
};

// The form over fakes: no backend answers, the ticket holder's repositories answer at once.
class TicketFormScreenTest : public testing::TicketFormFixture
{
protected:
    // Builds the form for a stored ticket, or for a new one when none is given, and returns it
    // laid out and visible. `host` owns the screen, so a test may delete it early or leave it to
    // the fixture. State the lambdas read, such as `labelFormat` and `picked`, can be changed by
    // the test before or after this call.
    TicketFormScreen *show(std::optional<TicketModel> ticket = std::nullopt, int width = 800)
    {
        StaffMemberModel anna;
        anna.id = u"s1"_s;
        anna.name = u"Anna"_s;
        // open() comes from the base fixture and makes the state holder that the screen and the
        // test share, so a test can read the state or set a customer without going through the
        // widgets.
        cubit = open(anna, ticket);
        // A new ticket has no id, so its attachments start without a parent until an early save
        // gives them one.
        const std::optional<QString> id = ticket ? ticket->id : std::nullopt;
        // The client points at a local port where nothing is expected to listen, so requests fail
        // quickly instead of reaching a server. It is also kept in `clients`, because TearDown
        // must be able to wait for whatever the screen's repositories started.
        auto client = std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s);
        clients.push_back(client);
        const CompanyIdSource company = [] { return std::optional<QString>(u"co"_s); };
        files = std::make_shared<AttachmentsBloc>(std::make_shared<AttachmentsRepository>(client, company), company, id,
                                                  AttachmentParentType::ticket);
        TicketFormScreen::Services services{
            .customers = {.customers = std::make_shared<CustomersListCubit>(
                              std::make_shared<CustomerRepository>(client, company), company)},
            .products = std::make_shared<ProductsCubit>(std::make_shared<testing::FakeCatalogue>(), company),
            .staff = std::make_shared<StaffCubit>(std::make_shared<StaffRepository>(client), session),
            .session = session,
            .timeline = std::make_shared<TrackingCubit>(
                TrackingSources{.load = [](QString) -> QCoro::Task<std::vector<TrackingModel>> { co_return {}; },
                                .log = [](TrackingModel) -> QCoro::Task<> { co_return; }},
                company),
            .files = files,
            .attachments = {.preferences = std::make_shared<PreferencesStore>(dir.filePath(u"prefs.json"_s)),
                            .companyId = company},
            .printer = printer,
        };
        // The form's ways out to the rest of the application. They capture the fixture by `this`,
        // so they read its fields at the moment of the call, while the acting member is a copy of
        // Anna and needs no dialog.
        TicketFormScreen::Actions actions{
            .close = [this] { ++closed; },
            .openWorkspace = [this](std::function<void()> returned) { workspaceReturn = std::move(returned); },
            .actingMember = [anna](QWidget *) { return std::optional(anna); },
            .pickDateTime =
                [this](QWidget *, const QDateTime &start) {
                    // Noting the start lets a test check where the picker would have opened. An
                    // empty `picked` plays a user who cancels.
                    pickerStarts.append(start);
                    return picked;
                },
            .labelFormat = [this] { return labelFormat; },
            .reloadList = [this] { ++listReloads; },
        };
        auto *screen = new TicketFormScreen(cubit, ticket, id, std::move(services), std::move(actions), &host);
        // The host and the screen get the same size because no layout of the host is set up here
        // to stretch the screen to it.
        host.resize(width, 900);
        screen->resize(width, 900);
        host.show();
        screen->show();
        // Lets the pending show, resize and layout events run, so that geometry and visibility are
        // settled when the test reads them.
        QApplication::processEvents();
        return screen;
    }

    // Sets the whole text at once, as opposed to sending key presses. An unknown label fails the
    // test and leaves this helper before the null field is used.
    static void type(TicketFormScreen *screen, const QString &label, const QString &text)
    {
        ASSERT_NE(screen->field(label), nullptr) << label.toStdString();
        screen->field(label)->setText(text);
    }

    // Looks through everything below `host` and gives null while no success sheet is open, which
    // is how a test tells a full save from an early one.
    TicketSuccessSheet *sheet() const { return host.findChild<TicketSuccessSheet *>(); }

    void TearDown() override
    {
        // The requests still running belong to these clients, so they are waited for while the
        // fixture's members are alive. Every client is checked, since a test may show several
        // screens.
        for (const std::shared_ptr<supabase::Client> &client : clients)
            EXPECT_TRUE(testing::waitForRequestsToEnd(*client));
    }

    // Declared before `session`, whose initialiser uses it: members are initialised in the order
    // of declaration.
    QTemporaryDir dir;
    std::shared_ptr<SessionCubit> session = testing::sessionWithoutBackend(dir, true);
    QWidget host;
    // Held here as well as by the screen, so the state can still be read after a test has deleted
    // the form.
    std::shared_ptr<TicketFormCubit> cubit;
    std::shared_ptr<AttachmentsBloc> files;
    std::shared_ptr<RecordingPrinter> printer = std::make_shared<RecordingPrinter>();
    LabelFormat labelFormat = LabelFormat::none;
    int closed = 0;
    int listReloads = 0;
    // The callback the form hands over when it opens the bench. It is stored and not run, so that
    // being set proves the bench was opened, and calling it plays the user's return.
    std::function<void()> workspaceReturn;
    std::optional<QDateTime> picked;
    QList<QDateTime> pickerStarts;
    // The clients of the screens shown, each refusing every connection.
    std::vector<std::shared_ptr<supabase::Client>> clients;
};

TEST_F(TicketFormScreenTest, ANewTicketNamesItsOperatorAndOffersToTakeItInCharge)
{
    TicketFormScreen *screen = show();
    EXPECT_EQ(screen->appBar()->title(), u"Nuovo Ticket - Operatore: Anna"_s);
    EXPECT_TRUE(screen->timelineCard()->isHidden());
    EXPECT_FALSE(screen->receiptButton()->isEnabled());
    EXPECT_TRUE(screen->deleteButton()->isHidden());
    EXPECT_FALSE(screen->takeInChargeButton()->isHidden());
    EXPECT_TRUE(screen->workButton()->isHidden());
    EXPECT_EQ(screen->statusChip()->text(), u"OPEN"_s);
    EXPECT_TRUE(screen->statusChip()->styleSheet().contains(TicketStatusVisuals::of(TicketStatus::open).color.name()));
    // A price nobody has entered shows as an empty field and not as a zero.
    EXPECT_EQ(screen->field(u"Preventivo Cliente (€)"_s)->text(), QString());
    EXPECT_EQ(cubit->state().ticket.companyId, u"co"_s);
}

TEST_F(TicketFormScreenTest, TheCardsFollowTheWidth)
{
    const QString timeline = u"Timeline & Note"_s, customer = u"Anagrafica"_s, device = u"Dispositivo"_s,
                  details = u"Dettagli Riparazione"_s, costs = u"Costi & Note"_s,
                  assignment = u"Assegnazione e Allegati"_s;
    // Both limits belong to the narrower layout: 1400 still gives two columns and 1401 gives
    // three, 900 gives a single column and 901 gives two. Each inner list is one column, read from
    // top to bottom.
    const struct
    {
        int width;
        QList<QStringList> columns;
    } cases[] = {
        {1401, {{timeline, customer}, {details, costs}, {device, assignment}}},
        {1400, {{customer, device, assignment}, {timeline, details, costs}}},
        {901, {{customer, device, assignment}, {timeline, details, costs}}},
        {900, {{timeline, customer, device, details, costs, assignment}}},
    };
    for (const auto &c : cases) {
        // A stored ticket is used because a new one hides its timeline card, and the timeline is
        // part of every expected arrangement.
        TicketFormScreen *screen = show(storedTicket(), c.width);
        EXPECT_EQ(screen->cardColumns(), c.columns) << c.width;
        // Removed before the next width is tried, so that screens do not pile up under the same
        // host.
        delete screen;
    }
    EXPECT_EQ(ticketFormLayoutFor(1401), TicketFormLayout::wide);
    EXPECT_EQ(ticketFormLayoutFor(901), TicketFormLayout::medium);
    EXPECT_EQ(ticketFormLayoutFor(900), TicketFormLayout::narrow);
}

TEST_F(TicketFormScreenTest, EverythingReadsWithinTheNarrowestWindow)
{
    // Long names, a long address and a data transfer, which adds the source device's block, make
    // the form ask for as much width as it can.
    TicketModel ticket = storedTicket();
    ticket.ticketType = TicketType::dataTransfer;
    ticket.createdByName = u"Annamaria Bevilacqua Santangelo"_s;
    ticket.targetModelName = u"Samsung Galaxy Z Fold5 Enterprise Edition 1TB"_s;
    ticket.sourceModelName = u"Apple iPhone 15 Pro Max 1TB"_s;
    ticket.customer->name = u"Maria Antonietta Bevilacqua Santangelo"_s;
    ticket.customer->email = u"maria.antonietta.bevilacqua.santangelo@example.com"_s;
    ticket.customer->alternativePhoneNumber = u"+39 333 1234567"_s;
    for (const int width : {KorvanApp::kNarrowestWidth, 1500}) {
        TicketFormScreen *screen = show(ticket, width);
        // The source block unfolds with an animation. Waiting its full length plus 50 ms measures
        // the block at its final size and not halfway.
        QTest::qWait(TicketFormScreen::kSourceBlockAnimationMs + 50);
        QApplication::processEvents();
        // The probe's findings are joined into one text, so a failure prints what sticks out. An
        // empty text means nothing passes the right edge.
        EXPECT_EQ(testing::pastTheRightEdge(*screen).join(u'\n').toStdString(), "") << width;
        EXPECT_EQ(screen->appBar()->title(), u"Modifica Ticket - Operatore: Annamaria Bevilacqua Santangelo"_s)
            << "the bar keeps the whole title however it is shown";
        delete screen;
    }
}

TEST_F(TicketFormScreenTest, EveryCardTitleReadsOnTheCardsSurface)
{
    TicketFormScreen *screen = show(storedTicket(), 1500);
    const QColor surface = KorvanThemeContext::of(screen).surface();
    int titles = 0;
    for (QFrame *card : screen->findChildren<QFrame *>(u"ticketCard"_s)) {
        // The title is matched through the card's property, because a card holds other labels
        // whose colours are not the subject here.
        const QString title = card->property("cardTitle").toString();
        for (QLabel *label : card->findChildren<QLabel *>()) {
            if (label->text() != title)
                continue;
            ++titles;
            EXPECT_TRUE(card->styleSheet().contains(surface.name())) << title.toStdString();
            // The colour is taken from the label's own palette and foreground role, so it is the
            // one the label is given to paint with. The ratio of 4.5 is the WCAG AA minimum for
            // text of normal size.
            const QColor colour = label->palette().color(label->foregroundRole());
            EXPECT_GE(contrastRatio(colour, surface), 4.5) << title.toStdString() << " " << colour.name().toStdString();
        }
    }
    // Without this count the test would pass with nothing checked if the cards or their titles
    // were no longer found.
    EXPECT_EQ(titles, 6);
}

// On a narrow bar the delete and bench buttons are icons alone on the theme's blue: drawn red or dark blue
// they could hardly be seen, so they take the colour of the buttons' words.
TEST_F(TicketFormScreenTest, TheBarsDeleteAndBenchIconsAreDrawnInTheButtonsTextColour)
{
    TicketFormScreen *screen = show(storedTicket(), KorvanApp::kNarrowestWidth);
    // Confirms that the width really brought the bar to its icon-only form before the icon colours
    // are compared.
    ASSERT_TRUE(screen->deleteButton()->text().isEmpty());
    // The icons have to contain this one ink and no other, hence the comparison with a set of a
    // single colour.
    const QRgb ink = buttonTextColour(KorvanThemeContext::of(screen)).rgb();
    for (QPushButton *button : {screen->deleteButton(), screen->workButton()})
        EXPECT_EQ(testing::inksOf(button->icon()), QSet<QRgb>{ink}) << button->objectName().toStdString();
}

TEST_F(TicketFormScreenTest, AStoredTicketFillsTheFieldsOnceAndShowsItsTimeline)
{
    TicketModel ticket = storedTicket();
    ticket.targetSn = u"IMEI-1"_s;
    ticket.request = u"non si accende"_s;
    // A whole amount is shown with one decimal, so 50 becomes "50.0" and 12.5 stays "12.5". The
    // save reads these texts back, so the dot must be taken as a decimal point: read as a
    // thousands separator, "50.0" would turn into 500.
    ticket.customerPrice = 50;
    ticket.internalCost = 12.5;
    ticket.alternativePhoneNumber = u"333 1234567"_s;
    ticket.createdByName = u"Bruno"_s;
    // The day, month and hour are single digits, so the expected "05/03/2025 09:07" also checks
    // the padding and that the day comes first.
    ticket.estimatedDeliveryAt = QDateTime(QDate(2025, 3, 5), QTime(9, 7));
    TicketFormScreen *screen = show(ticket);
    EXPECT_EQ(screen->appBar()->title(), u"Modifica Ticket - Operatore: Bruno"_s);
    EXPECT_FALSE(screen->timelineCard()->isHidden());
    EXPECT_TRUE(screen->receiptButton()->isEnabled());
    EXPECT_FALSE(screen->deleteButton()->isHidden());
    EXPECT_EQ(screen->field(u"Seriale / IMEI"_s)->text(), u"IMEI-1"_s);
    EXPECT_EQ(screen->field(u"Difetto dichiarato o Richiesta del cliente"_s)->text(), u"non si accende"_s);
    EXPECT_EQ(screen->field(u"Preventivo Cliente (€)"_s)->text(), u"50.0"_s);
    EXPECT_EQ(screen->field(u"Nostro Costo (€)"_s)->text(), u"12.5"_s);
    EXPECT_EQ(screen->alternativeField()->text(), u"333 1234567"_s);
    EXPECT_EQ(screen->deliveryField()->text(), u"05/03/2025 09:07"_s);

    // A prefilled "50.0" stays 50 through a save.
    screen->saveAndExit();
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].customerPrice, 50);
    EXPECT_EQ(updated[0].internalCost, 12.5);
    EXPECT_EQ(updated[0].targetSn, u"IMEI-1"_s);
}

TEST_F(TicketFormScreenTest, PricesAreReadTheItalianWayAndUnreadableOnesAreRefused)
{
    // With a comma present the dot groups thousands, so "1.234,50" gives 1234.5. Without a comma
    // the dot is the decimal point, so "12.50" gives 12.5. An empty field saves as 0, while a word
    // has no value and must stop the save.
    const struct
    {
        QString typed;
        std::optional<double> saved;
    } cases[] = {
        {u"12,50"_s, 12.5}, {u"1.234,50"_s, 1234.5}, {u"12.50"_s, 12.5},
        {u"50.0"_s, 50.0},  {QString(), 0.0},        {u"dodici"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        // Each pass counts its own stored tickets, so the one left by the pass before has to go.
        updated.clear();
        TicketFormScreen *screen = show(storedTicket());
        type(screen, u"Preventivo Cliente (€)"_s, c.typed);
        type(screen, u"Accessori Consegnati"_s, u"cover"_s);
        screen->saveAndExit();
        if (c.saved) {
            ASSERT_EQ(updated.size(), 1u) << c.typed.toStdString();
            EXPECT_EQ(updated[0].customerPrice, *c.saved) << c.typed.toStdString();
        } else {
            // A refused price stores nothing at all, and both the unreadable text and the other
            // field stay as typed, so the user only has to correct the amount.
            EXPECT_TRUE(updated.empty());
            EXPECT_EQ(screen->field(u"Preventivo Cliente (€)"_s)->errorText(), invalidAmountMessage());
            EXPECT_EQ(screen->field(u"Preventivo Cliente (€)"_s)->text(), c.typed);
            EXPECT_EQ(screen->field(u"Accessori Consegnati"_s)->text(), u"cover"_s);
        }
        delete screen;
    }
}

TEST_F(TicketFormScreenTest, BadInputGivesItsMessageAndKeepsEveryField)
{
    TicketFormScreen *screen = show();
    type(screen, u"Seriale / IMEI"_s, u"IMEI-7"_s);
    type(screen, u"Difetto dichiarato o Richiesta del cliente"_s, u"vetro rotto"_s);
    type(screen, u"Note Interne (Solo per lo Staff)"_s, u"graffio"_s);
    // The alternative number is required once the notice goes to it.
    auto *chip = screen->contactSection()->findChild<QPushButton *>(u"contactChip_whatsapp_alternative"_s);
    ASSERT_NE(chip, nullptr);
    // The click goes through the real chip, and the state is checked straight after, so a later
    // refusal is known to come from the chosen preference.
    chip->click();
    ASSERT_EQ(cubit->state().ticket.contactPreference, ContactPreference::whatsappAlternative);
    screen->saveAndExit();
    EXPECT_TRUE(inserted.empty());
    // The status is still ready because the form's own check stops the save before the state
    // holder is asked. The missing customer further down is found by the holder itself, which is
    // why that case ends in failure.
    EXPECT_EQ(cubit->state().status, TicketFormStatus::ready);
    EXPECT_EQ(screen->alternativeField()->errorText(), u"Inserisci il recapito alternativo per avvisare il cliente"_s);

    // With the number but no customer the holder refuses, and says so.
    screen->alternativeField()->setText(u"333 1234567"_s);
    screen->saveAndExit();
    EXPECT_TRUE(inserted.empty());
    EXPECT_EQ(cubit->state().status, TicketFormStatus::failure);
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->text(), u"Exception: Seleziona un cliente prima di salvare."_s);
    EXPECT_EQ(screen->field(u"Seriale / IMEI"_s)->text(), u"IMEI-7"_s);
    EXPECT_EQ(screen->field(u"Difetto dichiarato o Richiesta del cliente"_s)->text(), u"vetro rotto"_s);
    EXPECT_EQ(screen->field(u"Note Interne (Solo per lo Staff)"_s)->text(), u"graffio"_s);
    EXPECT_EQ(screen->alternativeField()->text(), u"333 1234567"_s);
}

TEST_F(TicketFormScreenTest, ADataTransferShowsTheSourceDeviceAndOnlyARepairHasAWarranty)
{
    TicketFormScreen *screen = show();
    EXPECT_TRUE(screen->sourceBlock()->isHidden());
    EXPECT_TRUE(screen->warrantyBox()->isVisibleTo(screen));
    // Entered before the type changes, to show that rearranging the device card does not lose what
    // is already in it.
    screen->field(u"Seriale / IMEI"_s)->setText(u"IMEI-1"_s);
    screen->typeBox()->setCurrentIndex(screen->typeBox()->findData(int(TicketType::dataTransfer)));
    // Qt emits `activated` only for a choice made by the user, not for setCurrentIndex(), so the
    // signal is sent by hand to play that choice.
    Q_EMIT screen->typeBox()->activated(screen->typeBox()->currentIndex());
    EXPECT_EQ(cubit->state().ticket.ticketType, TicketType::dataTransfer);
    EXPECT_FALSE(screen->sourceBlock()->isHidden());
    EXPECT_EQ(screen->deviceCardTitle()->text(), u"Dispositivi"_s);
    // isVisibleTo() also takes hidden ancestors into account, so this holds whether the box itself
    // or a container around it is hidden.
    EXPECT_FALSE(screen->warrantyBox()->isVisibleTo(screen));
    EXPECT_EQ(screen->field(u"Seriale / IMEI"_s)->text(), u"IMEI-1"_s);

    type(screen, u"Seriale / IMEI Sorgente"_s, u"OLD-1"_s);
    type(screen, u"PIN / Password Sorgente"_s, u"0000"_s);
    // The customer is set directly on the holder in place of being picked on screen, since a save
    // without one is refused.
    cubit->updateCustomer(ticketCustomer(u"c1"_s));
    screen->saveAndExit();
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted[0].sourceSn, u"OLD-1"_s);
    EXPECT_EQ(inserted[0].sourcePassword, u"0000"_s);
    EXPECT_EQ(inserted[0].ticketType, TicketType::dataTransfer);

    // Back to a repair, the source block folds away.
    screen->typeBox()->setCurrentIndex(screen->typeBox()->findData(int(TicketType::repair)));
    Q_EMIT screen->typeBox()->activated(screen->typeBox()->currentIndex());
    EXPECT_EQ(screen->deviceCardTitle()->text(), u"Dispositivo"_s);
    // Folding is animated, so the block becomes hidden only after a while and has to be waited
    // for, whereas unfolding shows it at once.
    EXPECT_TRUE(testing::settle([screen] { return screen->sourceBlock()->isHidden(); }));
    // Folding only hides the source fields. Their text survives, so a type changed by mistake can
    // be changed back without typing again.
    EXPECT_EQ(screen->field(u"Seriale / IMEI Sorgente"_s)->text(), u"OLD-1"_s);
}

// Each card after its glyph, the bar's actions with theirs, and the save turning a spinner while it runs.
TEST_F(TicketFormScreenTest, TheCardsAndButtonsCarryTheirIconsAndTheSaveItsSpinner)
{
    TicketFormScreen *screen = show(storedTicket(), 1500);
    const struct
    {
        QString card;
        KorvanIcon icon;
    } cards[] = {{u"Timeline & Note"_s, KorvanIcon::history}, {u"Anagrafica"_s, KorvanIcon::person},
                 {u"Dispositivo"_s, KorvanIcon::devices},     {u"Dettagli Riparazione"_s, KorvanIcon::build},
                 {u"Costi & Note"_s, KorvanIcon::euro},       {u"Assegnazione e Allegati"_s, KorvanIcon::engineering}};
    for (const auto &[title, icon] : cards) {
        QLabel *mark = nullptr;
        for (QFrame *card : screen->findChildren<QFrame *>(u"ticketCard"_s))
            if (card->property("cardTitle").toString() == title)
                mark = card->findChild<QLabel *>(u"ticketCardIcon"_s);
        EXPECT_EQ(testing::iconOf(mark), icon) << title.toStdString();
    }
    EXPECT_EQ(testing::iconOf(screen->takeInChargeButton()), KorvanIcon::playArrow);
    EXPECT_EQ(testing::iconOf(screen->workButton()), KorvanIcon::build);
    EXPECT_EQ(testing::iconOf(screen->deleteButton()), KorvanIcon::trash);

    testing::PendingAnswers<bool> stores;
    // From here the store's answer is held back until resolve() is called, which keeps the save in
    // its running state long enough to look at the button.
    heldStores = &stores;
    cubit->updateCustomer(ticketCustomer(u"c1"_s));
    screen->saveAndExit();
    // Exactly one store request is waiting, and it is the one with index 0 that is answered below.
    ASSERT_EQ(stores.asked(), 1);
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    const auto *spinner = screen->saveButton()->findChild<ProgressSpinner *>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisibleTo(screen->saveButton()));
    stores.resolve(0, true);
    // `stores` is local to this test, so the save has to finish before it goes out of scope.
    EXPECT_TRUE(testing::settle([this] { return cubit->state().status != TicketFormStatus::saving; }));
}

TEST_F(TicketFormScreenTest, TheStatusChoiceChangesTheBarAtOnce)
{
    TicketFormScreen *screen = show(storedTicket());
    screen->statusBox()->setCurrentIndex(screen->statusBox()->findData(int(TicketStatus::inProgress)));
    Q_EMIT screen->statusBox()->activated(screen->statusBox()->currentIndex());
    EXPECT_FALSE(screen->workButton()->isHidden());
    EXPECT_TRUE(screen->takeInChargeButton()->isHidden());
    EXPECT_EQ(screen->statusChip()->text(), u"INPROGRESS"_s);
    // Choosing a status changes the state and the bar only. Nothing is stored until the ticket is
    // saved.
    EXPECT_TRUE(updated.empty());

    screen->workButton()->click();
    ASSERT_TRUE(workspaceReturn);
}

TEST_F(TicketFormScreenTest, TheDeliveryIsPickedShownLocalAndCleared)
{
    TicketFormScreen *screen = show(storedTicket());
    EXPECT_TRUE(screen->deliveryClearButton()->isHidden());
    picked = QDateTime(QDate(2025, 3, 5), QTime(9, 7));
    // The first of three openings of the picker. The mouse click and the Return key further down
    // are the other two, which gives the expected count of 3.
    screen->pickDelivery();
    EXPECT_EQ(screen->deliveryField()->text(), u"05/03/2025 09:07"_s);
    screen->saveAndExit();
    ASSERT_EQ(updated.size(), 1u);
    // Written in UTC, it reads back as the same local time.
    const TicketModel reread = readRecord<TicketModel>(writeRecord(updated[0]));
    EXPECT_EQ(deliveryText(reread.estimatedDeliveryAt), u"05/03/2025 09:07"_s);

    // From here the picker answers as if cancelled, so the two openings below must leave the
    // delivery unchanged.
    picked.reset();
    QTest::mouseClick(screen->deliveryField(), Qt::LeftButton);
    QTest::keyClick(screen->deliveryField(), Qt::Key_Return);
    EXPECT_EQ(pickerStarts.size(), 3);
    // The picker opens at the delivery already chosen, so adjusting it does not mean starting
    // over.
    EXPECT_EQ(pickerStarts.last(), QDateTime(QDate(2025, 3, 5), QTime(9, 7)));
    EXPECT_EQ(screen->deliveryField()->text(), u"05/03/2025 09:07"_s);
    screen->deliveryClearButton()->click();
    EXPECT_EQ(screen->deliveryField()->text(), QString());
    EXPECT_FALSE(cubit->state().ticket.estimatedDeliveryAt);
}

TEST_F(TicketFormScreenTest, TheSuccessSheetOffersTheLabelOnlyWhenTheCompanyPrintsOne)
{
    const struct
    {
        LabelFormat format;
        QStringList tiles;
    } cases[] = {
        {LabelFormat::none, {u"Ricevuta A4"_s, u"Invia Email"_s, u"Chiudi"_s}},
        {LabelFormat::small_62x29, {u"Ricevuta A4"_s, u"Etichetta"_s, u"Invia Email"_s, u"Chiudi"_s}},
    };
    for (const auto &c : cases) {
        // Set before the save, because the sheet's tiles depend on it.
        labelFormat = c.format;
        inserted.clear();
        TicketFormScreen *screen = show();
        cubit->updateCustomer(ticketCustomer(u"c1"_s));
        screen->saveAndExit();
        ASSERT_EQ(inserted.size(), 1u);
        TicketSuccessSheet *shown = sheet();
        ASSERT_NE(shown, nullptr);
        QStringList labels;
        for (QPushButton *tile : shown->tiles())
            labels.append(tile->text());
        EXPECT_EQ(labels, c.tiles);
        EXPECT_EQ(shown->findChild<QLabel *>(u"ticketReference"_s)->text(), u"Rif: TK-1"_s);
        EXPECT_FALSE(shown->tile(u"Invia Email"_s)->isEnabled());
        EXPECT_EQ(listReloads, 1);
        // After an insert the state carries the creation time that came back from the store.
        EXPECT_EQ(cubit->state().ticket.createdAt, storedAt);

        printer->jobs.clear();
        shown->tile(u"Ricevuta A4"_s)->click();
        // tile() gives null for a tile that is not offered, so the label is printed only in the
        // second case and the jobs number 1 and then 2.
        if (QPushButton *label = shown->tile(u"Etichetta"_s))
            label->click();
        EXPECT_EQ(printer->jobs.size(), c.format == LabelFormat::none ? 1 : 2);
        EXPECT_EQ(printer->jobs.first(), u"receipt TK-1"_s);
        // `closed` keeps growing over both passes, so the check is on its increase. `listReloads`
        // is set back to 0 at the end of each pass instead.
        const int before = closed;
        shown->tile(u"Chiudi"_s)->click();
        EXPECT_EQ(closed, before + 1);
        listReloads = 0;
        delete screen;
        QApplication::processEvents();
    }
}

// Taken in without touching the warranty drop-down, the ticket's printed receipt names the warranty the drop-down
// showed, which is the one stored.
TEST_F(TicketFormScreenTest, AReceiptPrintedAfterTakingInNamesTheWarrantyTheFormShowed)
{
    // The receipt is checked by reading text out of a real PDF, which needs external tools. Where
    // one is absent the test is skipped, not failed.
    if (const QString missing = testing::PdfProbe::missingTool(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed (poppler-utils, zbar-tools)";
    TicketFormScreen *screen = show();
    const QString shown = screen->warrantyBox()->currentText();
    EXPECT_EQ(shown, u"Fuori garanzia"_s);
    cubit->updateCustomer(ticketCustomer(u"c1"_s));
    screen->saveAndExit();
    ASSERT_EQ(inserted.size(), 1u);
    // A ticket stored without a warranty type counts as having none, so the comparison works on
    // the words a reader would see in either case.
    EXPECT_EQ(warrantyTypeLabel(inserted[0].warrantyType.value_or(WarrantyType::noWarranty)), shown);
    ASSERT_NE(sheet(), nullptr);
    sheet()->tile(u"Ricevuta A4"_s)->click();
    ASSERT_EQ(printer->receipts.size(), 1u);

    CompanyModel company;
    company.name = u"Telefonia Rossi"_s;
    testing::PdfProbe probe;
    // The PDF is made from the very ticket the form handed to the printer, so the check covers the
    // whole way from the drop-down through the save to the page.
    const QString text = probe.text(probe.save(
        TicketPdfService([company] { return company; }).generateTicketReceipt(printer->receipts[0]), u"r.pdf"_s));
    // An exact count is stronger than a search: it fails if either of the two places loses the
    // warranty or names another one.
    EXPECT_EQ(text.count(shown), 2) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Standard"_s)) << text.toStdString();
}

TEST_F(TicketFormScreenTest, DeletingAsksWithTheReferenceAndClosesTheFormOnceDeleted)
{
    TicketFormScreen *screen = show(storedTicket());
    QString asked;
    {
        // The click does not return until the dialog is closed, so the answer is prepared first.
        // The inner block ends this script before the next one is set up.
        testing::ModalScript script({[&asked](QDialog &dialog) {
            for (QLabel *label : dialog.findChildren<QLabel *>())
                asked += label->text() + u'|';
            dialog.reject();
        }});
        screen->deleteButton()->click();
        // No step left over proves that the dialog really appeared. Without it, the checks that
        // nothing was removed would also pass if the button did nothing.
        EXPECT_EQ(script.remaining(), 0u);
    }
    EXPECT_TRUE(asked.contains(u"Conferma Cancellazione"_s));
    EXPECT_TRUE(asked.contains(u"Sei sicuro di voler cancellare il ticket \"TK-9\"? Questa azione è irreversibile."_s));
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(closed, 0);

    testing::ModalScript confirm({[](QDialog &dialog) {
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            if (button->text() == u"Cancella Ticket"_s)
                button->click();
    }});
    screen->deleteButton()->click();
    // The question shows the readable reference TK-9, but the removal goes by the ticket's id.
    EXPECT_EQ(removed, std::vector<QString>{u"t9"_s});
    EXPECT_EQ(closed, 1);
}

TEST_F(TicketFormScreenTest, AFormClosedWhileItAsksToDeleteOrPickTheDeliveryChangesNothing)
{
    TicketFormScreen *screen = show(storedTicket());
    const std::optional<QDateTime> before = cubit->state().ticket.estimatedDeliveryAt;
    {
        // The form is destroyed while its own click handler is still waiting for the dialog. When
        // the dialog returns, the handler must notice this and touch nothing of the form. `screen`
        // dangles from here on, so the checks use the fixture alone.
        testing::ModalScript script({[screen](QDialog &) { delete screen; }});
        screen->deleteButton()->click();
        EXPECT_EQ(script.remaining(), 0u);
    }
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(closed, 0);

    const QDateTime start(QDate(2025, 3, 5), QTime(18, 30));
    // A separate widget plays the picker's parent, since the form is already gone.
    auto *page = new QWidget(&host);
    // A single step is enough: once the parent is gone during the day dialog, the picker gives up
    // without asking for the time.
    testing::ModalScript picking({[page](QDialog &) { delete page; }});
    EXPECT_EQ(pickDeliveryDateTime(page, start), std::nullopt);
    EXPECT_EQ(picking.remaining(), 0u);
    EXPECT_EQ(cubit->state().ticket.estimatedDeliveryAt, before);
}

TEST_F(TicketFormScreenTest, TakingInChargeOpensTheBenchAndTheTimelineReloadsOnReturn)
{
    TicketFormScreen *screen = show(storedTicket());
    type(screen, u"Accessori Consegnati"_s, u"caricatore"_s);
    screen->takeInChargeButton()->click();
    ASSERT_TRUE(workspaceReturn);
    // Taking in charge stores the ticket together with what was typed but not yet saved, so the
    // accessories are not lost when the bench opens.
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].assignedToName, u"Anna"_s);
    EXPECT_EQ(updated[0].includedAccessories, u"caricatore"_s);
    // One step is logged for the timeline, under the id of the acting member.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].staffId, u"s1"_s);
    EXPECT_EQ(cubit->state().ticket.ticketStatus, TicketStatus::inProgress);
    EXPECT_TRUE(screen->takeInChargeButton()->isHidden());
    EXPECT_FALSE(screen->workButton()->isHidden());
    workspaceReturn();

    // A new ticket has nothing to take in charge yet.
    workspaceReturn = nullptr;
    updated.clear();
    TicketFormScreen *fresh = show();
    fresh->takeInChargeButton()->click();
    EXPECT_FALSE(workspaceReturn);
    EXPECT_TRUE(updated.empty());
}

TEST_F(TicketFormScreenTest, TheFilesEarlySaveStoresTheTicketAndGivesTheFilesItsId)
{
    TicketFormScreen *screen = show();
    type(screen, u"Seriale / IMEI"_s, u"IMEI-3"_s);
    // runTask() runs the coroutine to its end and gives its result. No id means the ticket could
    // not be stored, so there is nothing to attach files to.
    EXPECT_EQ(testing::runTask(screen->saveDraftForFiles()), std::nullopt);
    EXPECT_TRUE(inserted.empty());
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->text(), u"Exception: Seleziona un cliente prima di poter usare il QR."_s);

    cubit->updateCustomer(ticketCustomer(u"c1"_s));
    // On success the result is the id given by the store, and the attachments take the same id as
    // their parent, so files added next belong to this ticket.
    EXPECT_EQ(testing::runTask(screen->saveDraftForFiles()), std::optional<QString>(u"t1"_s));
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted[0].targetSn, u"IMEI-3"_s);
    EXPECT_EQ(files->state().parentId, u"t1"_s);
    // Unlike saveAndExit(), this save leaves the form open for editing: the status returns to
    // ready, the title changes to that of an existing ticket and no success sheet appears.
    EXPECT_EQ(cubit->state().status, TicketFormStatus::ready);
    EXPECT_EQ(screen->appBar()->title(), u"Modifica Ticket - Operatore: Anna"_s);
    EXPECT_FALSE(screen->timelineCard()->isHidden());
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(TicketFormScreenTest, TheDeliveryPickerAsksTheDayThenTheTime)
{
    const QDateTime start(QDate(2025, 3, 5), QTime(18, 30));
    {
        // The steps answer the dialogs in the order they open, first the day and then the time.
        // The result joins both: 7 March from the calendar and 9:07 from the time field.
        testing::ModalScript script({[](QDialog &day) {
                                         day.findChild<QCalendarWidget *>()->setSelectedDate(QDate(2025, 3, 7));
                                         day.accept();
                                     },
                                     [](QDialog &time) {
                                         // The time dialog starts from the time passed in, even
                                         // though the day has been changed.
                                         EXPECT_EQ(time.findChild<QTimeEdit *>()->time(), QTime(18, 30));
                                         time.findChild<QTimeEdit *>()->setTime(QTime(9, 7));
                                         time.accept();
                                     }});
        EXPECT_EQ(pickDeliveryDateTime(&host, start), QDateTime(QDate(2025, 3, 7), QTime(9, 7)));
    }
    // Cancelling at the second dialog drops the day as well, so the caller never gets half a
    // choice.
    testing::ModalScript cancelled({[](QDialog &day) { day.accept(); }, [](QDialog &time) { time.reject(); }});
    EXPECT_EQ(pickDeliveryDateTime(&host, start), std::nullopt);
}

// Digits typed into the day's calendar never make a date of them: the toolkit's typed-date editor read them as
// a month of -2147483648 and a first-century year, and moved the day to the first one allowed.
TEST_F(TicketFormScreenTest, DigitsTypedIntoTheDeliveryCalendarLeaveTheDayAsItWas)
{
    const QDateTime start(QDate(2025, 3, 5), QTime(18, 30));
    testing::ModalScript script({[](QDialog &day) {
                                     auto *calendar = day.findChild<QCalendarWidget *>();
                                     // This is the object name Qt gives the calendar's inner day
                                     // grid. The keys go there because that is the widget that has
                                     // the focus when a user types.
                                     QWidget *days = calendar->findChild<QWidget *>(u"qt_calendar_calendarview"_s);
                                     days->setFocus();
                                     QTest::keyClicks(days, u"05032027"_s);
                                     // Qt's typed-date editor shows its text in a label over the
                                     // calendar, so a visible label would mean the digits had
                                     // started it.
                                     for (const QLabel *shown : calendar->findChildren<QLabel *>())
                                         EXPECT_FALSE(shown->isVisible()) << shown->text().toStdString();
                                     EXPECT_EQ(calendar->selectedDate(), QDate(2025, 3, 5));
                                     // The arrow keys must still work. One step right goes from 5
                                     // to 6 March, and with the time accepted as it stands the
                                     // result is 6 March at 18:30.
                                     QTest::keyClick(days, Qt::Key_Right);
                                     day.accept();
                                 },
                                 [](QDialog &time) { time.accept(); }});
    EXPECT_EQ(pickDeliveryDateTime(&host, start), QDateTime(QDate(2025, 3, 6), QTime(18, 30)));
}

} // namespace
} // namespace korvan
