/*
 * Supplies the ticket rows of ClosingMidSave: functions that open a page over stored data,
 * functions that start a save on it, and functions that list what the stack lacks afterwards. An
 * opening function leaves the stored ids and the customer in the test object, and the saving and
 * checking functions read them from there, so it has to run first. An empty list from a check
 * means that nothing is missing. Some rows also open a picker, a calendar or a viewer over the
 * page while its request is under way. The table at the end joins the functions into rows and
 * names the request of each.
 */
#include "core/blocs/launch.h"
#include "core/di/service_locator.h"
#include "core/widgets/card_list_view.h"
#include "features/attachments/attachments.h"
#include "features/attachments/ui/attachment_services.h"
#include "features/attachments/ui/attachment_viewer_screen.h"
#include "features/attachments/ui/quick_rename_dialog.h"
#include "features/attachments/ui/shared_attachments_section.h"
#include "features/attachments/ui/thumbnail_cache.h"
#include "features/customers/customer_section.h"
#include "features/tickets/blocs/ticket_form_cubit.h"
#include "features/tickets/blocs/ticket_list_cubit.h"
#include "features/tickets/blocs/ticket_shipping_cubit.h"
#include "features/tickets/data/ticket_shipping_pdf_service.h"
#include "features/tickets/data/tickets_shipping_repository.h"
#include "features/tickets/tickets_module.h"
#include "features/tickets/ui/ticket_form_screen.h"
#include "features/tickets/ui/ticket_list.h"
#include "features/tickets/ui/ticket_list_screen.h"
#include "features/tickets/ui/ticket_shipping_modal.h"

#include "closing_mid_save.h"
#include "encoded_images.h"
#include "modal_script.h"
#include "page_closed_under_picker.h"
#include "shared_rows.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUuid>

namespace korvan::testing {

using namespace Qt::Literals::StringLiterals;

namespace {

// Typed into the ticket by typedTicket and expected in both rows by storedWithNumber, so the two
// must share this one value.
const QString kAlternative = u"333 2222222"_s;

// Fills the fields a ticket needs before its insert, on a copy of the empty model. It reads
// test.customer, so the caller must store and assign the customer first. The id is left alone:
// callers take it from the ticket that insertTicket returns.
TicketModel draft(ClosingMidSave &test, const QString &request)
{
    TicketModel ticket = TicketModel::empty;
    ticket.companyId = test.tenant.companyId;
    ticket.storeId = test.tenant.storeId;
    ticket.createdById = test.tenant.staffId;
    ticket.customerId = test.customer.id;
    ticket.request = request;
    return ticket;
}

// A stored ticket of a new customer of the row, typed with an alternative number the customer does not have yet.
TicketModel typedTicket(ClosingMidSave &test, const QString &customer, const QString &request)
{
    // The customer goes into the test object before draft runs, as draft copies its id into the
    // ticket.
    test.customer = test.storedCustomer(customer);
    TicketModel ticket = runTask(test.tickets->insertTicket(draft(test, request)));
    test.ids = {*ticket.id};
    ticket.customer = test.customer;
    // Set after the insert, so the stored row does not have the number yet. It can only get there
    // through the save under test, which is what makes storedWithNumber a real check.
    ticket.alternativePhoneNumber = kAlternative;
    return ticket;
}

// Starts the step through launch, not runTask, as no result is wanted here; takenWithItsEntry
// reads the outcome from the stack. The cubit is found as a child of the page, which works because
// ticketForm made the page its parent.
void takeInCharge(ClosingMidSave &test, QWidget *page)
{
    launch(page->findChild<TicketFormCubit *>()->takeInCharge(test.tenant.staffId, u"Giulia"_s));
}

// Checks the two writes of the step separately, the ticket's status and its row in trackings, so a
// step that stopped halfway is reported by the half that is missing.
QStringList takenWithItsEntry(ClosingMidSave &test)
{
    QStringList missing;
    if (test.stored<TicketModel>(u"tickets"_s, test.ids.value(0)).ticketStatus != TicketStatus::inProgress)
        missing.append(u"the ticket taken in charge"_s);
    if (test.rowsOf(u"trackings"_s, u"parent_id"_s, test.ids.value(0)).isEmpty())
        missing.append(u"its timeline entry"_s);
    return missing;
}

// The printer of the run, recording the documents it was handed.
class RecordingDdtPrinter final : public DdtPrinter
{
public:
    explicit RecordingDdtPrinter(QStringList &printed) : m_printed(printed) {}
    void print(const DdtContent &, const QString &documentName) override { m_printed.append(documentName); }

private:
    // A reference to the caller's list, not a copy: the list must outlive the printer.
    // shippingSheet passes test.printed, where shippedAndPrinted later looks.
    QStringList &m_printed;
};

} // namespace

// The typed ticket on the form's holder. The holder lives on a page of its own, as its screen holds it.
QWidget *ticketForm(ClosingMidSave &test, QWidget *host)
{
    const TicketModel ticket = typedTicket(test, u"anna bianchi"_s, u"Schermo rotto"_s);
    // The host owns the page and the page owns the cubit made below, so deleting the page also
    // destroys the cubit. That is the situation the row needs: a holder that goes away with its
    // page while its save is running.
    auto *page = new QWidget(host);
    new TicketFormCubit(TicketFormSources::of(test.tickets, test.customers, test.timeline, test.company,
                                              [store = test.tenant.storeId] { return std::optional(store); }),
                        std::nullopt, ticket, page);
    return page;
}

// Saves straight through the cubit, since the page of ticketForm is a bare widget without a button
// to click.
void saveTicket(ClosingMidSave &, QWidget *page)
{
    launch(page->findChild<TicketFormCubit *>()->saveTicket());
}

// The number typed on the ticket has to reach two tables, the ticket's row and the customer's.
// Each is read by its own id and reported on its own, so a save cut off between the two writes
// shows up as the customer's number alone.
QStringList storedWithNumber(ClosingMidSave &test)
{
    QStringList missing;
    if (test.stored<TicketModel>(u"tickets"_s, test.ids.value(0)).alternativePhoneNumber != kAlternative)
        missing.append(u"the ticket"_s);
    if (test.stored<CustomerModel>(u"customers"_s, *test.customer.id).alternativePhoneNumber != kAlternative)
        missing.append(u"the customer's alternative number"_s);
    return missing;
}

// The files card of a stored ticket, whose computer's dialog picks one photo.
QWidget *filesCard(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"marta rosa"_s);
    const TicketModel ticket = runTask(test.tickets->insertTicket(draft(test, u"Vetro rotto"_s)));
    test.ids = {*ticket.id};
    auto files = std::make_shared<AttachmentsBloc>(test.files, test.company, ticket.id, AttachmentParentType::ticket);
    // The first listing has to be over before the card is built, so that the photo is added to a
    // holder that is ready and not to one still loading.
    EXPECT_TRUE(waitUntil([&files] { return files->state().status == AttachmentsStatus::ready; }));
    // The dialog is replaced by a function that answers at once with one picture held in memory,
    // so no window of the computer opens and no file is read from disk. The bytes are a real
    // encoded image of 64 by 48 pixels.
    const AttachmentServices services{
        .dialogs = {.pickFiles =
                        [](QWidget *) {
                            return std::vector{PickedFile{
                                .name = u"danno.png"_s, .size = 0, .bytes = encodedImage({64, 48}, Qt::red)}};
                        }},
        .companyId = test.company,
        .thumbnails = std::make_shared<ThumbnailCache>(),
    };
    auto *card = new SharedAttachmentsSection({.parentId = ticket.id, .label = u"Marta Rosa"_s}, files, services, host);
    card->resize(host->size());
    return card;
}

// Adds the photo as the card's button does, keeping the name the import proposes.
void addPhoto(ClosingMidSave &, QWidget *page)
{
    // Set up before the click, because the rename dialog comes up as a result of it and needs the
    // script already waiting. The cast to a reference throws if another kind of dialog appears, so
    // a wrong dialog cannot be confirmed by mistake.
    const ModalScript rename(
        {[](QDialog &dialog) { dynamic_cast<QuickRenameDialog &>(dialog).confirmButton()->click(); }});
    static_cast<SharedAttachmentsSection *>(page)->addFilesButton()->click();
}

// Looks for the row first and then for the object its storage_path names. A count other than one
// ends the check at once: with no row there is no path to look up, and two rows would mean that
// the photo was registered twice.
QStringList photoStored(ClosingMidSave &test)
{
    const QJsonArray stored = test.rowsOf(u"attachments"_s, u"ticket_id"_s, test.ids.value(0));
    if (stored.size() != 1)
        return {u"the photo's row"_s};
    if (!test.storesObject(stored.first()[u"storage_path"_s].toString()))
        return {u"the photo"_s};
    return {};
}

// A photo of a stored ticket on the stack, to be turned through the program's own file services.
QWidget *storedPhoto(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"lia verdi"_s);
    const TicketModel ticket = runTask(test.tickets->insertTicket(draft(test, u"Foto storta"_s)));
    runTask(test.files->uploadAndRegisterFile(
        bucketOf(AttachmentParentType::ticket), test.tenant.companyId, *ticket.id, AttachmentParentType::ticket,
        UploadSource{.rawBytes = encodedImage({64, 48}, Qt::red), .rawFileName = u"storta.png"_s}));
    const std::vector<AttachmentModel> stored = runTask(test.files->getFiles(*ticket.id, AttachmentParentType::ticket));
    EXPECT_EQ(stored.size(), 1U);
    // The first id is the attachment's, the second the storage path it had before the turn.
    // photoRotated needs the old path to tell a moved photo from an untouched one.
    test.ids = {stored.front().id.value_or(QString()), stored.front().storagePath.value_or(QString())};
    test.programRouter(host, {});
    return new QWidget(host);
}

// Saves a quarter turn as the viewer's rotation does, the photo's bytes read again from the stack.
void rotatePhoto(ClosingMidSave &test, QWidget *)
{
    AttachmentModel photo = test.stored<AttachmentModel>(u"attachments"_s, test.ids.value(0));
    // Drops bytes held in memory, leaving the storage path as the way to the picture.
    photo.localBytes.reset();
    launch(attachmentServicesFromRegistry().rotate(std::move(photo), 1));
}

// A stored turn shows as a new storage path. If the row still names the path kept in test.ids at
// index 1, the turn never reached it and the object is not looked up; if the path is new, the
// object under it must exist as well.
QStringList photoRotated(ClosingMidSave &test)
{
    const auto photo = test.stored<AttachmentModel>(u"attachments"_s, test.ids.value(0));
    const QString path = photo.storagePath.value_or(QString());
    if (path.isEmpty() || path == test.ids.value(1))
        return {u"the rotated photo's path"_s};
    if (!test.storesObject(path))
        return {u"the rotated photo"_s};
    return {};
}

// A repair centre of the shop with one site, its main one.
struct RepairCentre
{
    // The id of the row in providers, which the sheet selects and a shipping document names as its
    // provider.
    QString id;
    // The id of the row in provider_locations, used as the destination of a shipping document.
    QString site;
};

// Writes both rows directly through the admin client, with no screen or repository involved. The
// centre comes first because its generated id is the provider_id of the site.
RepairCentre storedRepairCentre(ClosingMidSave &test)
{
    const QString centre = test.admin
                               ->insert(u"providers"_s, {{u"company_id"_s, test.tenant.companyId},
                                                         {u"name"_s, u"Lab Centrale"_s},
                                                         {u"is_active"_s, true},
                                                         {u"roles"_s, QJsonArray{u"repairCenter"_s}}})
                               .value(u"id"_s)
                               .toString();
    const QString site = test.admin
                             ->insert(u"provider_locations"_s, {{u"provider_id"_s, centre},
                                                                {u"company_id"_s, test.tenant.companyId},
                                                                {u"name"_s, u"Sede Principale"_s},
                                                                {u"address"_s, u"Via Roma 15"_s},
                                                                {u"is_main"_s, true}})
                             .value(u"id"_s)
                             .toString();
    return {.id = centre, .site = site};
}

// Two open tickets of the shop and a repair centre with one site, on the shipping sheet with the centre chosen;
// the list, the printer and the main window's notices are those of the test.
QWidget *shippingSheet(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"luca neri"_s);
    std::vector<TicketModel> shipping;
    // The ids are appended in the order of the inserts. shippedAndPrinted compares this list with
    // the one the sheet reports, order included, so the tickets and the ids have to be collected
    // together.
    for (const QString &request : {u"Schermo"_s, u"Batteria"_s}) {
        shipping.push_back(runTask(test.tickets->insertTicket(draft(test, request))));
        test.ids.append(*shipping.back().id);
    }
    // Stored before the cubit exists, so that the providers it lists can include this centre.
    const QString centre = storedRepairCentre(test).id;
    const CompanyModel shop{.id = test.tenant.companyId, .name = u"Negozio"_s};
    // The sheet's surroundings, replaced by recorders. The printer and the two callbacks write
    // into the test object by reference, so that object must outlive the shipment, even when the
    // sheet is gone. The shop and the sequences are captured by value and do not depend on this
    // function's locals.
    TicketShippingSources services{
        .shipping = std::make_shared<TicketsShippingRepository>(test.client, test.files, test.company),
        .nextNumber = [sequences =
                           test.sequences](QString kind) { return sequences->getNextDocumentNumber(std::move(kind)); },
        .company = [shop] { return std::optional(shop); },
        .pdf = std::make_shared<TicketShippingPdfService>(),
        .printer = std::make_shared<RecordingDdtPrinter>(test.printed),
        .newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
        .clock = test.clock,
        .shipped = [&test](const QStringList &ids) { test.shipped.append(ids); },
        .tell = [&test](const QString &text, bool) { test.told.append(text); },
    };
    // Created without a parent because the sheet takes the cubit in its constructor and so has to
    // come second. Once the sheet exists it becomes the parent, and from then on closing and
    // deleting the sheet destroys the cubit too.
    auto *holder = new TicketShippingCubit(std::move(services), shipping);
    auto *sheet = new TicketShippingModal(holder, test.ids, host);
    holder->setParent(sheet);
    sheet->show();
    // The centre is chosen only after the providers have been listed, since until then there is no
    // entry for its id to match.
    EXPECT_TRUE(waitUntil([holder] { return !holder->state().availableProviders.empty(); }));
    holder->selectProvider(centre);
    return sheet;
}

void ship(ClosingMidSave &, QWidget *page)
{
    static_cast<TicketShippingModal *>(page)->submit();
}

// Follows the shipment from the document outwards. The document must be the company's single one,
// and its id and number are then the measure for the PDF, the tickets and the print. Without it
// the rest cannot be judged, so the check stops there.
QStringList shippedAndPrinted(ClosingMidSave &test)
{
    const QJsonArray documents = test.rowsOf(u"shipping_documents"_s, u"company_id"_s, test.tenant.companyId);
    if (documents.size() != 1)
        return {u"the document"_s};
    const auto document = readRecord<ShippingDocumentModel>(documents.first().toObject());
    QStringList missing;
    if (test.rowsOf(u"attachments"_s, u"shipping_document_id"_s, *document.id).size() != 1)
        missing.append(u"its PDF"_s);
    // Both the status and the link to the document must be right on each ticket. A ticket that
    // fails adds its own entry, so two unmoved tickets give the same text twice.
    for (const QString &id : test.ids) {
        const auto ticket = test.stored<TicketModel>(u"tickets"_s, id);
        if (ticket.ticketStatus != TicketStatus::waitingForReturn || ticket.shippingDocumentId != document.id)
            missing.append(u"the ticket moved"_s);
    }
    // Equality also rules out a repeated report: the callback appends, so telling the list twice
    // about two tickets would leave four ids here against the two expected.
    if (test.shipped != test.ids)
        missing.append(u"the list told"_s);
    // The printed name is built from the stored number: a docNumber of 7 must give exactly
    // DDT_7.pdf. A second print would make the list longer and fail as well.
    if (test.printed != QStringList{u"DDT_"_s + document.docNumber + u".pdf"_s})
        missing.append(u"the print"_s);
    return missing;
}

namespace {

// The sheet was gone when the shipment ended: its outcome was told in a notice of its own.
QStringList shippedPrintedAndTold(ClosingMidSave &test)
{
    // The notice is counted apart from the shared check, which says nothing about notices. Exactly
    // one must have been told: none leaves the user without an outcome, and two repeat it.
    QStringList missing = shippedAndPrinted(test);
    if (test.told.size() != 1)
        missing.append(u"the notice"_s);
    return missing;
}

// The typed ticket on the program's ticket form, its alternative number shown in its field.
QWidget *programTicketForm(ClosingMidSave &test, QWidget *host)
{
    const TicketModel ticket = typedTicket(test, u"paolo blu"_s, u"Batteria gonfia"_s);
    AppRouter &router = test.programRouter(host, ticketsModule().routes);
    // The ticket travels with the route as its extra, besides the id in the parameters. The typed
    // number exists only in this object, so a form filled from the stored row would open without
    // it and the save would have nothing new to write.
    router.pushNamed(u"ticket-form"_s, {{u"id"_s, *ticket.id}}, {}, RouteExtra(ticket));
    auto *form = qobject_cast<TicketFormScreen *>(router.currentPage());
    EXPECT_NE(form, nullptr);
    return form;
}

// Needs the page of programTicketForm, as the cast to TicketFormScreen is not checked. The rows
// that use it pass that page.
void saveAndExit(ClosingMidSave &, QWidget *page)
{
    static_cast<TicketFormScreen *>(page)->saveButton()->click();
}

// "Prendi in Carico" while the ticket is written: "Chi sei?" over the form, a member picked as the save ends.
void takeInChargePicker(ClosingMidSave &test, QWidget *page)
{
    closeThePageUnderItsStaffPicker(test, page, static_cast<TicketFormScreen *>(page)->takeInChargeButton());
}

// "Riconsegna prevista" clicked while the ticket is written: the day's calendar over the form, opened from the field's
// own event filter, which Qt's delivery of the click reads again once the calendar returns.
void deliveryCalendar(ClosingMidSave &test, QWidget *page)
{
    closeThePageUnderItsPicker(
        test, page,
        [page] {
            // The field is fetched before the click, since the page may have been closed by the
            // time the click returns.
            QLineEdit *clicked = static_cast<TicketFormScreen *>(page)->deliveryField();
            // mouseClick delivers the event directly and returns only after the field's filter
            // has. The line below therefore runs when the calendar is already over and the form
            // beneath it has been closed.
            QTest::mouseClick(clicked, Qt::LeftButton);
            // Read as Qt's delivery of the click reads the field once its filter returns: still there, hidden.
            EXPECT_FALSE(clicked->isVisible());
        },
        closeWithNothing);
}

// The customer picker, opened while the ticket is written: a sheet the form's section opens without waiting.
void customerPicker(ClosingMidSave &test, QWidget *page)
{
    // The section is looked up while the form is open and the lambda keeps just the pointer.
    // openPicker returns the sheet it opened, which is how the helper learns what to watch.
    SharedCustomerSection *section = static_cast<TicketFormScreen *>(page)->customerSection();
    closeThePageUnderItsSheet(test, [section] { return section->openPicker(); });
}

// The program's ticket list over the shop's stored tickets, the row's first ticket chosen for deletion.
QWidget *programTicketListOf(ClosingMidSave &test, QWidget *host, std::size_t stored)
{
    AppRouter &router = test.programRouter(host, ticketsModule().routes);
    router.go(u"/tickets"_s);
    auto *list = qobject_cast<TicketListScreen *>(router.currentPage());
    EXPECT_NE(list, nullptr);
    // The cubit comes from the service locator, not from the screen, so the router with the
    // tickets routes must have been set up first.
    const auto tickets = sl().get<TicketListCubit>();
    // Waits for the exact number of stored tickets, so the caller has to pass all it has inserted
    // for the shop: 1 for the plain list, 2 for the one with a document. A wrong number makes the
    // wait fail, not the selection.
    EXPECT_TRUE(waitUntil([&tickets, stored] { return tickets->state().tickets.size() == stored; }));
    for (const TicketModel &ticket : tickets->state().tickets)
        if (ticket.id == test.ids.value(0))
            tickets->toggleTicketSelection(ticket);
    return list;
}

// A stored ticket of the row's customer on the program's ticket list, chosen for deletion.
QWidget *programTicketList(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"dario rosa"_s);
    // The one id kept here is the ticket to delete: programTicketListOf selects it and
    // ticketDeleted looks for it.
    test.ids = {*runTask(test.tickets->insertTicket(draft(test, u"Tasto home"_s))).id};
    return programTicketListOf(test, host, 1);
}

// As programTicketList, beside a ticket shipped under a transport document whose PDF is stored.
QWidget *programTicketListWithADocument(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"elsa viola"_s);
    test.ids = {*runTask(test.tickets->insertTicket(draft(test, u"Tasto home"_s))).id};
    // The centre and its site come before the document, whose row refers to both ids.
    const RepairCentre centre = storedRepairCentre(test);
    const QString document = test.admin
                                 ->insert(u"shipping_documents"_s, {{u"company_id"_s, test.tenant.companyId},
                                                                    {u"provider_id"_s, centre.id},
                                                                    {u"destination_location_id"_s, centre.site},
                                                                    {u"doc_number"_s, u"DDT-1"_s},
                                                                    {u"doc_date"_s, u"2025-06-02T10:15:00"_s}})
                                 .value(u"id"_s)
                                 .toString();
    // Registered under the document's id and the shippingDocument type, so the file belongs to the
    // document and not to a ticket. An encoded image stands in for the PDF.
    runTask(test.files->uploadAndRegisterFile(
        bucketOf(AttachmentParentType::shippingDocument), test.tenant.companyId, document,
        AttachmentParentType::shippingDocument,
        UploadSource{.rawBytes = encodedImage({64, 48}, Qt::blue), .rawFileName = u"ddt.png"_s}));
    // This ticket's id stays out of test.ids, so it is neither chosen for deletion nor looked for
    // by ticketDeleted. It is on the list to offer a document button while the other ticket is
    // being deleted.
    const TicketModel shipped = runTask(test.tickets->insertTicket(draft(test, u"Vetro rotto"_s)));
    // The link is written in a second step, directly on the row, because the ticket went in
    // through draft, which sets no document.
    test.admin->update(u"tickets"_s, *shipped.id, {{u"shipping_document_id"_s, document}});
    return programTicketListOf(test, host, 2);
}

// Finds the button by its object name, which must stay the same as in the list screen. It acts on
// the selection that programTicketListOf made, so without that step there would be no chosen
// ticket.
void deleteChosen(ClosingMidSave &, QWidget *page)
{
    page->findChild<QToolButton *>(u"deleteTicketsButton"_s)->click();
}

// Asks for the row by its id, so the shipped ticket that stays on the list in the document row
// does not count.
QStringList ticketDeleted(ClosingMidSave &test)
{
    if (!test.rowsOf(u"tickets"_s, u"id"_s, test.ids.value(0)).isEmpty())
        return {u"the ticket's deletion"_s};
    return {};
}

// A shipped ticket's document button clicked while the chosen ticket is deleted: the viewer of the document's PDF,
// a sheet the list opens without waiting.
void documentViewer(ClosingMidSave &test, QWidget *page)
{
    TicketList *list = static_cast<TicketListScreen *>(page)->list();
    // The return type is written out because the lambda returns both a viewer pointer and nullptr,
    // from which a common type cannot be deduced.
    closeThePageUnderItsSheet(test, [list]() -> QDialog * {
        const RecordTableModel<TicketListRow> &rows = list->rows();
        for (int row = 0; row < rows.rowCount(); ++row) {
            // Skips the ticket chosen for deletion, which has no document; of the two rows, only
            // the shipped one is clicked.
            if (!rows.record(row).ticket.shippingDocument)
                continue;
            // The button is painted by the card view and is no widget of its own, so its rectangle
            // is asked for by row and name. The click then goes to the viewport at the middle of
            // that rectangle.
            const QRect button = list->cards()->paintedButton(rows.index(row, 0), u"ticketDocumentButton"_s);
            EXPECT_FALSE(button.isEmpty());
            QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, button.center());
        }
        // The viewer opens as a window of its own, so it is searched for among the top-level
        // widgets and not below the page. If the click opened none, the result is null.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *viewer = qobject_cast<AttachmentViewerScreen *>(window))
                return viewer;
        return nullptr;
    });
}

// "Nuovo Ticket" while the chosen ticket is deleted: "Chi sei?" over the list.
void newTicketPicker(ClosingMidSave &test, QWidget *page)
{
    closeThePageUnderItsStaffPicker(test, page, static_cast<TicketListScreen *>(page)->newTicketButton());
}

// The functions of a row must fit together: the saving function casts or searches the page that
// the opening function returned, and the check reads the ids it left. The short rows give name,
// open, save, request and check by position and leave the question empty. The same page and action
// may appear twice with different requests, as the shipping sheet does, closing once while the
// number is drawn and once while the document is stored.
INSTANTIATE_TEST_SUITE_P(Tickets, ClosingMidSave,
                         ::testing::Values(SavingPage{"TicketFormWhileTheTicketIsWritten", ticketForm, saveTicket,
                                                      u"PATCH /rest/v1/tickets"_s, storedWithNumber},
                                           SavingPage{"TicketWorkbenchWhileTheStepIsStored", ticketForm, takeInCharge,
                                                      u"PATCH /rest/v1/tickets"_s, takenWithItsEntry},
                                           SavingPage{"FilesCardWhileThePhotoIsUploaded", filesCard, addPhoto,
                                                      u"POST /storage/v1/object/"_s, photoStored},
                                           SavingPage{"ShippingSheetWhileTheNumberIsDrawn", shippingSheet, ship,
                                                      u"/rest/v1/rpc/get_next_sequence"_s, shippedPrintedAndTold},
                                           SavingPage{"ShippingSheetWhileTheShipmentIsStored", shippingSheet, ship,
                                                      u"POST /rest/v1/shipping_documents"_s, shippedPrintedAndTold},
                                           SavingPage{.name = "TicketFormWhileItsTakeInChargePickerWaits",
                                                      .open = programTicketForm,
                                                      .save = saveAndExit,
                                                      .closesDuring = u"PATCH /rest/v1/tickets"_s,
                                                      .missing = storedWithNumber,
                                                      .closesUnderAQuestion = takeInChargePicker},
                                           SavingPage{.name = "TicketFormWhileItsDeliveryCalendarWaits",
                                                      .open = programTicketForm,
                                                      .save = saveAndExit,
                                                      .closesDuring = u"PATCH /rest/v1/tickets"_s,
                                                      .missing = storedWithNumber,
                                                      .closesUnderAQuestion = deliveryCalendar},
                                           SavingPage{.name = "TicketFormWhileItsCustomerPickerIsOpen",
                                                      .open = programTicketForm,
                                                      .save = saveAndExit,
                                                      .closesDuring = u"PATCH /rest/v1/tickets"_s,
                                                      .missing = storedWithNumber,
                                                      .closesUnderAQuestion = customerPicker},
                                           SavingPage{.name = "TicketListWhileItsNewTicketPickerWaits",
                                                      .open = programTicketList,
                                                      .save = deleteChosen,
                                                      .closesDuring = u"DELETE /rest/v1/tickets"_s,
                                                      .missing = ticketDeleted,
                                                      .closesUnderAQuestion = newTicketPicker},
                                           SavingPage{.name = "TicketListWhileItsDocumentViewerIsOpen",
                                                      .open = programTicketListWithADocument,
                                                      .save = deleteChosen,
                                                      .closesDuring = u"DELETE /rest/v1/tickets"_s,
                                                      .missing = ticketDeleted,
                                                      .closesUnderAQuestion = documentViewer}),
                         rowName);

} // namespace
} // namespace korvan::testing
