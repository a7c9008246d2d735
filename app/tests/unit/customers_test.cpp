/*
 * Checks the customer register from its stored JSON form up to its screens, with no network and no
 * real waiting. A repository held in memory answers the calls and records them, a manual clock
 * decides when a typed search is due, and a recording launcher collects the links that would have
 * been opened. The fixtures build on each other: the form holder's fixture supplies the repository
 * and the session's company, and the section, screen and register fixtures add a host widget and
 * lists of what was chosen, closed, opened or edited. Most screen tests drive a widget, let the
 * event loop run until a condition holds, and then look at both the widget and the repository's
 * records. A test that needs to see a half-finished load or save puts pending answers into the
 * repository and resolves them by their position in the order of asking.
 */
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/time/manual_clock.h"
#include "core/utils/url_launcher.h"
#include "core/widgets/dialogs/picker_dialog.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/blocs/customers_list_cubit.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/ui/customer_form_screen.h"
#include "features/customers/ui/customer_kind_chips.h"
#include "features/customers/ui/customer_row_delegate.h"
#include "features/customers/ui/customers_list_screen.h"
#include "features/customers/ui/quick_customer_dialog.h"
#include "features/customers/ui/shared_customer_section.h"

#include "edge_contrast.h"
#include "holder_test_support.h"
#include "icon_ink.h"
#include "pending_answer.h"
#include "selected_row.h"
#include "shown_icons.h"
#include "typed_lines.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

// The register in memory: every call answers at once and is recorded.
class MemoryCustomers final : public CustomerRepository
{
public:
    // The base gets a null first argument and an empty second one, so a test should stay within
    // the calls overridden here.
    MemoryCustomers() : CustomerRepository(nullptr, {}) {}

    // Hands out every row whatever the company; the company asked for is just recorded, so a test
    // can check it there.
    QCoro::Task<std::vector<CustomerModel>> getCustomers(QString companyId) override
    {
        // Recorded before the wait, so a test sees the request while its answer is still held
        // back.
        loads.append(companyId);
        if (held)
            co_await held->next();
        co_return std::vector<CustomerModel>(rows);
    }
    // Matches like a plain text search: "ann" finds both Anna and Annalisa. The query is not
    // trimmed, so " anna " is recorded as it came and matches neither of them.
    QCoro::Task<std::vector<CustomerModel>> searchCustomers(QString companyId, QString query) override
    {
        searches.append(query);
        if (held)
            co_await held->next();
        std::vector<CustomerModel> found;
        for (const CustomerModel &row : rows)
            if (row.companyId == companyId && row.name.contains(query, Qt::CaseInsensitive))
                found.push_back(row);
        co_return found;
    }
    // Neither the held answers nor the failure text touch this call. It fails just by an unknown
    // id, and the exception reaches whoever awaits the task.
    QCoro::Task<CustomerModel> getCustomerById(QString id) override
    {
        for (const CustomerModel &row : rows)
            if (row.id == id)
                co_return CustomerModel(row);
        throw AppException(u"Cliente non trovato"_s);
    }
    // The wait comes first, then the refusal, then the record, so a refused insert leaves no trace
    // in either list.
    QCoro::Task<CustomerModel> insertCustomer(CustomerModel customer) override
    {
        if (held)
            co_await held->next();
        if (!failure.isEmpty())
            throw AppException(failure);
        // Stored before the id is given, so this list shows the customer exactly as the caller
        // sent it. The size after the push makes the first id new-1 and the second new-2.
        inserted.push_back(customer);
        customer.id = u"new-%1"_s.arg(inserted.size());
        rows.push_back(customer);
        co_return customer;
    }
    // Answers with the customer it was given and leaves the rows as they were, so a later load
    // still returns the old values. It does not wait for held answers.
    QCoro::Task<CustomerModel> updateCustomer(CustomerModel customer) override
    {
        if (!failure.isEmpty())
            throw AppException(failure);
        updated.push_back(customer);
        co_return customer;
    }

    // What reads answer with. Inserts append to it, and tests fill it before the first load.
    std::vector<CustomerModel> rows;
    // When set, every read and insert waits until the test gives its answer.
    testing::PendingAnswers<bool> *held = nullptr;
    // The company of each load, in order; its length also tells how many loads were asked for.
    QStringList loads;
    // The text of each search exactly as it reached the repository, blanks included.
    QStringList searches;
    std::vector<CustomerModel> inserted;
    std::vector<CustomerModel> updated;
    // While this is not empty, inserts and updates throw it as their message; reads go on working.
    // Clearing it lets the next save through.
    QString failure;
};

// Stands in for the desktop: an address is noted instead of opened, and the answer is always
// success, so a caller's own refusal shows up as an address missing from the list.
class RecordingLauncher final : public UrlLauncher
{
public:
    bool open(const QUrl &address) override
    {
        opened.append(address);
        return true;
    }
    QList<QUrl> opened;
};

// The session's company in these tests and the owner of the customers built by the helper below.
const QString kCompany = u"company-1"_s;

// The smallest valid customer. Fields not named here keep the model's defaults, so a test sets
// just those it is about.
CustomerModel customer(const char *id, const char *name)
{
    return CustomerModel{.id = QString::fromUtf8(id), .name = QString::fromUtf8(name), .companyId = kCompany};
}

// ---- The record ---------------------------------------------------------------------------------

TEST(CustomerModelTest, WritesTypedValuesNormalisedAndReadsNamesTitleCased)
{
    CustomerModel typed{.name = u"  Mario ROSSI "_s,
                        .phoneNumber = u" 333 "_s,
                        .alternativePhoneNumber = u" 06 "_s,
                        .email = u" Mario@Example.IT "_s,
                        .note = u"  così  "_s,
                        .companyId = kCompany,
                        .fiscalCode = u" rssmra80 "_s};
    // Writing trims and changes case field by field: " rssmra80 " becomes "RSSMRA80" and the
    // e-mail goes to lower case, while the note keeps even its outer blanks. An empty id is left
    // out altogether instead of being sent as an empty text.
    const QJsonObject row = writeRecord(typed);
    EXPECT_FALSE(row.contains(u"id"_s));
    EXPECT_FALSE(row.contains(u"created_at"_s));
    EXPECT_FALSE(row.contains(u"attachments"_s));
    EXPECT_FALSE(row.contains(u"last_contact_date"_s));
    EXPECT_EQ(row.value(u"name"_s), u"mario rossi"_s);
    EXPECT_EQ(row.value(u"phone_number"_s), u"333"_s);
    EXPECT_EQ(row.value(u"alternative_phone_number"_s), u"06"_s);
    EXPECT_EQ(row.value(u"email"_s), u"mario@example.it"_s);
    EXPECT_EQ(row.value(u"note"_s), u"  così  "_s);
    EXPECT_EQ(row.value(u"fiscal_code"_s), u"RSSMRA80"_s);
    EXPECT_EQ(row.value(u"is_active"_s), true);

    // The same record once it has an id and no fiscal code. The code must be written as an
    // explicit null: a missing key would read as undefined, for which isNull answers false, and it
    // could not clear a stored value.
    typed.id = u"c1"_s;
    typed.fiscalCode.reset();
    const QJsonObject again = writeRecord(typed);
    EXPECT_EQ(again.value(u"id"_s), u"c1"_s);
    EXPECT_TRUE(again.value(u"fiscal_code"_s).isNull());
}

TEST(CustomerModelTest, ReadsNullsAsDefaultsAndRefusesRowsWithoutTheirKeys)
{
    // A null in an optional column must not fail the whole row. The name is stored in lower case
    // and gets its capitals on reading, the counterpart of what writing does.
    const CustomerModel read =
        readRecord<CustomerModel>(QJsonObject{{u"id"_s, u"c1"_s},
                                              {u"name"_s, u"mario rossi"_s},
                                              {u"company_id"_s, kCompany},
                                              {u"phone_number"_s, QJsonValue::Null},
                                              {u"email"_s, QJsonValue::Null},
                                              {u"is_active"_s, QJsonValue::Null},
                                              {u"fiscal_code"_s, QJsonValue::Null},
                                              {u"created_at"_s, u"2025-03-01T10:00:00+00:00"_s}});
    EXPECT_EQ(read.name, u"Mario Rossi"_s);
    EXPECT_EQ(read.phoneNumber, QString());
    EXPECT_EQ(read.email, QString());
    EXPECT_TRUE(read.isActive);
    EXPECT_FALSE(read.fiscalCode);
    EXPECT_TRUE(read.files().isEmpty());
    EXPECT_TRUE(read.createdAt);
    // A null phone does not survive a round trip: it is read as an empty text and written back as
    // one.
    EXPECT_EQ(writeRecord(read).value(u"phone_number"_s), u""_s);

    // Each round starts from a complete row and takes away a single key, so the exception can be
    // put down to that key alone.
    for (const QString &missing : {u"id"_s, u"name"_s, u"company_id"_s}) {
        QJsonObject row{{u"id"_s, u"c1"_s}, {u"name"_s, u"x"_s}, {u"company_id"_s, kCompany}};
        row.remove(missing);
        EXPECT_THROW((void)readRecord<CustomerModel>(row), std::exception) << missing.toStdString();
    }
    // An optional date may be absent, but one that is present and cannot be parsed refuses the row
    // instead of passing for no date.
    const QJsonObject badDate{
        {u"id"_s, u"c1"_s}, {u"name"_s, u"x"_s}, {u"company_id"_s, kCompany}, {u"last_contact_date"_s, u"ieri"_s}};
    EXPECT_THROW((void)readRecord<CustomerModel>(badDate), std::exception);
}

// copyWith takes pairs of a member and its new value. An empty optional means "leave it as it is",
// so the name stays Mario while the phone changes, and a caller cannot use it to empty a field.
TEST(CustomerModelTest, ACopyNeverClearsAField)
{
    const CustomerModel stored = customer("c1", "Mario");
    const CustomerModel copy =
        copyWith(stored, &CustomerModel::name, std::optional<QString>(), &CustomerModel::phoneNumber, u"333"_s);
    EXPECT_EQ(copy.name, u"Mario"_s);
    EXPECT_EQ(copy.phoneNumber, u"333"_s);
    EXPECT_EQ(copy.id, stored.id);
}

// ---- The list holder ----------------------------------------------------------------------------

class CustomersListTest : public ::testing::Test
{
protected:
    // Two of the three names start with "Ann", and all three belong to the session's company.
    CustomersListTest()
    {
        m_repository->rows = {customer("1", "Anna"), customer("2", "Bruno"), customer("3", "Annalisa")};
    }

    // The list holder comes last because its initialiser uses the clock and the repository, and
    // members are built in the order they are declared.
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::shared_ptr<MemoryCustomers> m_repository = std::make_shared<MemoryCustomers>();
    std::optional<QString> m_company = kCompany;
    // The company is asked for through a function, not passed as a value, so a test can take it
    // away or give it back after the holder was built.
    CustomersListCubit m_list{m_repository, [this] { return m_company; }, m_clock};
};

TEST_F(CustomersListTest, ABurstOfTypingSearchesOnceWithTheLastTextAsTyped)
{
    // The clock stands still through all five texts, so they count as one burst.
    for (const QString &text : {u"a"_s, u"an"_s, u"ann"_s, u" ann"_s, u" anna "_s})
        m_list.searchCustomers(text);
    // The delay is 300 ms: nothing may run at 299, and the one millisecond after it starts the
    // search. Checking both sides pins the length and not merely the existence of the delay.
    m_clock->advance(299ms);
    EXPECT_TRUE(m_repository->searches.isEmpty());
    m_clock->advance(1ms);
    ASSERT_TRUE(testing::settle([this] { return m_list.state().status == ListStatus::ready; }));
    // One entry proves the four earlier texts were dropped. The blanks are still there, so
    // trimming is not done on the way to the repository.
    EXPECT_EQ(m_repository->searches, QStringList{u" anna "_s});
}

TEST_F(CustomersListTest, ABlankSearchReloadsEveryoneShowingLoadingFirst)
{
    // The recorder has to be attached before the search, or the short loading state would be over
    // by the time the test looks.
    testing::StateRecorder recorder(m_list);
    // Three blanks count as no query: after the usual delay this goes through the load and not
    // through the search, which is why the company is recorded and no text is.
    m_list.searchCustomers(u"   "_s);
    m_clock->advance(300ms);
    ASSERT_TRUE(testing::settle([this] { return m_list.state().status == ListStatus::ready; }));
    EXPECT_EQ(recorder.states().front().status, ListStatus::loading);
    EXPECT_EQ(m_repository->loads, QStringList{kCompany});
    EXPECT_TRUE(m_repository->searches.isEmpty());
    EXPECT_EQ(m_list.state().rows.size(), 3u);
}

TEST_F(CustomersListTest, WithoutACompanyTheLoadFailsAndClosingDropsTheWaitingSearch)
{
    // With no company in the session the holder reports an error with a text of its own, instead
    // of staying in loading.
    m_company.reset();
    QCoro::waitFor(m_list.loadCustomers());
    EXPECT_EQ(m_list.state().status, ListStatus::error);
    EXPECT_FALSE(m_list.state().error.isEmpty());

    // The company is given back first, so that the search below can be missing for one reason
    // only: the holder was closed while it waited for its delay.
    m_company = kCompany;
    m_list.searchCustomers(u"anna"_s);
    m_list.close();
    // Well past the 300 ms, so a search that had survived the close would have run by now.
    m_clock->advance(1s);
    EXPECT_TRUE(m_repository->searches.isEmpty());
}

// ---- The form holder ----------------------------------------------------------------------------

class CustomerFormHolderTest : public ::testing::Test
{
protected:
    std::shared_ptr<MemoryCustomers> m_repository = std::make_shared<MemoryCustomers>();
    std::optional<QString> m_company = kCompany;

    // Each call gives a separate holder over the same repository, so holders share the stored rows
    // but no typed values. The optional customer is the value the holder starts from before
    // initForm.
    std::shared_ptr<CustomerFormCubit> form(std::optional<CustomerModel> existing = std::nullopt)
    {
        return std::make_shared<CustomerFormCubit>(
            m_repository, [this] { return m_company; }, existing);
    }
};

TEST_F(CustomerFormHolderTest, OpensNewGivenOrStoredCustomers)
{
    m_repository->rows = {customer("7", "Stored")};
    // Opening has three sources: nothing at all, a customer handed over by the caller, and an id
    // to look up. In the second case both an id and a customer are given, and the stored row with
    // the same id has another name, so "Given" proves that the caller's copy wins.
    const struct
    {
        std::optional<QString> id;
        std::optional<CustomerModel> given;
        QString name;
        QString companyId;
    } cases[] = {
        {std::nullopt, std::nullopt, QString(), kCompany},
        {u"7"_s, customer("7", "Given"), u"Given"_s, kCompany},
        {u"7"_s, std::nullopt, u"Stored"_s, kCompany},
    };
    for (const auto &c : cases) {
        const auto holder = form();
        QCoro::waitFor(holder->initForm(c.id, c.given));
        EXPECT_EQ(holder->state().status, FormStatus::editing);
        EXPECT_EQ(holder->state().value.name, c.name);
        EXPECT_EQ(holder->state().value.companyId, c.companyId);
    }
    // No row has the id 404. The failed lookup must report the repository's text and leave alone
    // the customer the holder was built with.
    const auto missing = form(customer("0", "Kept"));
    QCoro::waitFor(missing->initForm(u"404"_s, std::nullopt));
    EXPECT_EQ(missing->state().status, FormStatus::loadFailed);
    EXPECT_TRUE(missing->state().error.contains(u"Cliente non trovato"_s)) << missing->state().error.toStdString();
    EXPECT_EQ(missing->state().value.name, u"Kept"_s);
}

TEST_F(CustomerFormHolderTest, SavesANewCustomerOnceAndKeepsItsNewIdThenUpdates)
{
    const auto holder = form();
    QCoro::waitFor(holder->initForm(std::nullopt, std::nullopt));
    // The fields are set one by one through member pointers, as an editor would, and nothing
    // reaches the repository until the save.
    holder->set(&CustomerModel::name, u"Luca"_s);
    holder->set(&CustomerModel::isBusiness, true);
    holder->set(&CustomerModel::fiscalCode, u" it0123 "_s);
    holder->set(&CustomerModel::doNotDisturb, true);
    EXPECT_TRUE(QCoro::waitFor(holder->saveCustomer()));
    ASSERT_EQ(m_repository->inserted.size(), 1u);
    // The repository in memory records what it receives without changing it, so the trimming and
    // the capitals were done before the insert.
    EXPECT_EQ(m_repository->inserted[0].fiscalCode, u"IT0123"_s);
    EXPECT_TRUE(m_repository->inserted[0].isBusiness);
    EXPECT_TRUE(m_repository->inserted[0].doNotDisturb);
    EXPECT_EQ(holder->state().value.id, u"new-1"_s) << "files picked before the save follow this id";

    // The holder now carries the id new-1, and that id turns the second save into an update.
    // Without it the customer would be stored twice.
    holder->set(&CustomerModel::note, u"seconda"_s);
    EXPECT_TRUE(QCoro::waitFor(holder->saveCustomer()));
    EXPECT_EQ(m_repository->inserted.size(), 1u);
    ASSERT_EQ(m_repository->updated.size(), 1u);
    // The name was set before the first save and still goes out with the second: an update sends
    // the whole customer, not just the field that changed.
    EXPECT_EQ(m_repository->updated[0].name, u"Luca"_s);
}

TEST_F(CustomerFormHolderTest, AFailedSaveKeepsEverythingTypedAndTellsTheBackendText)
{
    // initForm is left out on purpose of the scenario: the fields can be set and saved on a holder
    // as it was built.
    const auto holder = form();
    holder->set(&CustomerModel::name, u"Luca"_s);
    holder->set(&CustomerModel::phoneNumber, u"333"_s);
    m_repository->failure = u"duplicate key"_s;
    EXPECT_FALSE(QCoro::waitFor(holder->saveCustomer()));
    EXPECT_EQ(holder->state().status, FormStatus::error);
    EXPECT_TRUE(holder->state().error.contains(u"duplicate key"_s));
    EXPECT_EQ(holder->state().value.phoneNumber, u"333"_s);
    // The error state must not block the holder. The same typed values go through as soon as the
    // repository accepts them.
    m_repository->failure.clear();
    EXPECT_TRUE(QCoro::waitFor(holder->saveCustomer()));
}

TEST_F(CustomerFormHolderTest, QuickCreationStoresInTheSessionCompanyOrAnswersNothing)
{
    const auto holder = form();
    // The customer comes in without a company, so the one on the result was filled in from the
    // session.
    const auto stored = QCoro::waitFor(holder->quickCreateCustomer({.name = u"Rapido"_s, .fiscalCode = u"ab1"_s}));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->companyId, kCompany);
    EXPECT_EQ(stored->fiscalCode, u"AB1"_s);
    // Without a company the call answers with an empty optional and does not throw.
    m_company.reset();
    EXPECT_FALSE(QCoro::waitFor(holder->quickCreateCustomer({.name = u"Senza"_s})));
    // The company is back, so the last empty answer comes from the repository's refusal and not
    // from the session.
    m_company = kCompany;
    m_repository->failure = u"rifiutato"_s;
    EXPECT_FALSE(QCoro::waitFor(holder->quickCreateCustomer({.name = u"Rifiutato"_s})));
}

// ---- The section, its picker and the quick dialog -----------------------------------------------

class CustomerSectionTest : public CustomerFormHolderTest
{
protected:
    CustomerSectionTest() { m_repository->rows = {customer("1", "Anna"), customer("2", "Bruno")}; }

    // The section belongs to the host widget, which deletes it; tests must not. What the user
    // chooses lands in the chosen list, and no edit action is supplied.
    SharedCustomerSection *section(std::optional<CustomerModel> selected = std::nullopt)
    {
        CustomerSectionServices services{.customers = m_list,
                                         .newForm = [this] { return form(); },
                                         .editCustomer = {},
                                         .links = m_links,
                                         .clock = m_clock};
        return new SharedCustomerSection(
            std::move(services), std::move(selected),
            [this](const CustomerModel &chosen) { m_chosen.push_back(chosen); }, &m_host);
    }

    // Parent of each section built here, and the surface that the outline and click tests show and
    // grab.
    QWidget m_host;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    // The list the section works on is kept here as well, so a test can load it directly and watch
    // the open picker follow.
    std::shared_ptr<CustomersListCubit> m_list = std::make_shared<CustomersListCubit>(
        m_repository, [] { return std::optional(kCompany); }, m_clock);
    std::shared_ptr<RecordingLauncher> m_links = std::make_shared<RecordingLauncher>();
    std::vector<CustomerModel> m_chosen;
};

TEST_F(CustomerSectionTest, ThePickerSearchesOncePerBurstAndATapChoosesTheCustomer)
{
    SharedCustomerSection *host = section();
    EXPECT_EQ(host->selectedLabel()->text(), u"Seleziona Cliente *"_s);
    EXPECT_TRUE(host->contactBox()->isHidden());
    // Loaded before the picker opens, since opening it does not ask for the customers itself.
    QCoro::waitFor(m_list->loadCustomers());
    PickerDialog *picker = host->openPicker();
    EXPECT_EQ(picker->list()->model()->rowCount(), 2) << "the picker shows the list as it stands";
    // Four keystrokes without moving the clock. "brun" in lower case matches Bruno alone, so the
    // rows go from two to one.
    QTest::keyClicks(picker->searchField(), u"brun"_s);
    m_clock->advance(299ms);
    EXPECT_TRUE(m_repository->searches.isEmpty());
    m_clock->advance(1ms);
    // The outcome is not asserted here, because the check after it prints the query and the row
    // count when the search did not get through.
    testing::settle([picker] { return picker->list()->model()->rowCount() == 1; });
    EXPECT_EQ(picker->list()->model()->rowCount(), 1)
        << picker->query().toStdString() << " " << m_list->state().rows.size();
    EXPECT_EQ(m_repository->searches, QStringList{u"brun"_s});
    EXPECT_EQ(picker->list()->model()->index(0, 0).data().toString(), u"Bruno"_s);
    // Return in the search field takes the remaining row, without moving the focus to the list.
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    ASSERT_EQ(m_chosen.size(), 1u);
    EXPECT_EQ(m_chosen[0].id, u"2"_s);
}

// Built under a light theme, the section's glyphs take the dark theme's words' colour once the desktop turns dark.
TEST_F(CustomerSectionTest, ItsGlyphsFollowTheThemeWhenItChanges)
{
    // The light theme has to be in place before the section is built, or its glyphs would have the
    // dark colour from the start and the test would prove nothing.
    applyKorvanTheme(m_host, korvanLightTheme());
    SharedCustomerSection *host = section();
    applyKorvanTheme(m_host, korvanDarkTheme());
    // Lets the widgets handle the change of theme before their icons are looked at.
    QCoreApplication::processEvents();
    // The alpha byte is set to opaque, so the comparison is about the colour alone.
    const QRgb words = KorvanThemeContext(korvanDarkTheme()).primaryText().rgb() | 0xFF000000;
    // Labels and buttons without a known icon are skipped. The count makes sure the loops did not
    // skip them all and pass without checking anything.
    int glyphs = 0;
    for (const QLabel *label : host->findChildren<QLabel *>()) {
        if (const std::optional<KorvanIcon> glyph = testing::iconOf(label)) {
            ++glyphs;
            EXPECT_TRUE(testing::inksOf(QIcon(label->pixmap()), 20).contains(words)) << int(*glyph);
        }
    }
    for (const QToolButton *button : host->findChildren<QToolButton *>()) {
        if (const std::optional<KorvanIcon> glyph = testing::iconOf(button)) {
            ++glyphs;
            EXPECT_TRUE(testing::inksOf(button->icon()).contains(words)) << int(*glyph);
        }
    }
    EXPECT_GE(glyphs, 3) << "the person, the search and the edit glyph";
}

TEST_F(CustomerSectionTest, ThePickerFollowsTheSharedListAndKeepsEarlierResultsWhileASearchRuns)
{
    // Holds back each load and search until the test resolves it: 0 is the first one asked, 1 the
    // second.
    testing::PendingAnswers<bool> answers;
    m_repository->held = &answers;
    SharedCustomerSection *host = section();
    PickerDialog *picker = host->openPicker();
    EXPECT_EQ(answers.asked(), 0) << "opening the picker loads nothing";
    EXPECT_EQ(picker->actionButton()->text(), u"Crea Nuovo Cliente"_s);
    EXPECT_LT(picker->actionButton()->y(), picker->list()->y()) << "the creation comes before the list";
    const auto *header = picker->findChild<QLabel *>(u"dialogTitle"_s);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), u"Seleziona Cliente"_s);
    EXPECT_EQ(testing::iconOf(picker->findChild<QToolButton *>(u"dialogClose"_s)), KorvanIcon::close);

    // Started without waiting: the answer comes only further down, so blocking on the load here
    // would never return.
    QCoro::connect(m_list->loadCustomers(), picker, [] {});
    EXPECT_FALSE(picker->spinner()->isHidden()) << "a load shows the spinner, not a line of text";
    EXPECT_TRUE(picker->list()->isHidden());
    EXPECT_TRUE(picker->statusLabel()->isHidden());
    answers.resolve(0, true);
    ASSERT_TRUE(testing::settle([picker] { return picker->list()->model()->rowCount() == 2; }));
    EXPECT_TRUE(picker->spinner()->isHidden());
    EXPECT_FALSE(picker->list()->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull())
        << "each row has its initial's avatar";
    EXPECT_TRUE(picker->list()->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold()) << "the name in bold";
    EXPECT_FALSE(picker->list()->font().bold()) << "the contact line under it in the list's regular weight";

    // The search becomes the second question to the repository, hence index 1 when it is resolved.
    // Unlike the load, it must leave the list visible while it runs.
    QTest::keyClicks(picker->searchField(), u"brun"_s);
    m_clock->advance(300ms);
    ASSERT_TRUE(testing::settle([&answers] { return answers.asked() == 2; }));
    EXPECT_TRUE(picker->spinner()->isHidden()) << "a search runs without the spinner";
    EXPECT_EQ(picker->list()->model()->rowCount(), 2) << "the earlier list stays while the search runs";
    answers.resolve(1, true);
    ASSERT_TRUE(testing::settle([picker] { return picker->list()->model()->rowCount() == 1; }));

    // Opened again, the picker shows the earlier results at once and asks for nothing.
    picker->reject();
    // A rejected dialog is deleted later, through a posted event. Delivering those events here
    // makes the section forget the old picker, so the next call opens a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(host->picker(), nullptr);
    picker = host->openPicker();
    EXPECT_EQ(picker->list()->model()->rowCount(), 1);
    EXPECT_EQ(picker->list()->model()->index(0, 0).data().toString(), u"Bruno"_s);
    // Still the load and the one search: the second opening asked for nothing.
    EXPECT_EQ(answers.asked(), 2);
}

TEST_F(CustomerSectionTest, SaveAndUseShowsASpinnerWhileTheCustomerIsStored)
{
    testing::PendingAnswers<bool> answers;
    // Just the insert is held in this test, so it is question 0.
    m_repository->held = &answers;
    SharedCustomerSection *host = section();
    QuickCustomerDialog *quick = host->openQuickDialog(u"Carla"_s);
    QTest::mouseClick(quick->saveButton(), Qt::LeftButton);
    // From here the save is under way and cannot finish, which leaves time to look at the button.
    ASSERT_TRUE(testing::settle([&answers] { return answers.asked() == 1; }));
    auto *spinner = quick->saveButton()->findChild<ProgressSpinner *>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(spinner->isHidden());
    // The spinner takes the place of the words, and the disabled button keeps a second click from
    // storing Carla again.
    EXPECT_TRUE(quick->saveButton()->text().isEmpty());
    EXPECT_FALSE(quick->saveButton()->isEnabled());
    answers.resolve(0, true);
    ASSERT_TRUE(testing::settle([this] { return !m_chosen.empty(); }));
    EXPECT_EQ(m_chosen[0].name, u"Carla"_s);
}

TEST_F(CustomerSectionTest, QuickCreationStartsFromTheSearchAndChoosesTheStoredCustomer)
{
    SharedCustomerSection *host = section();
    PickerDialog *picker = host->openPicker();
    // The clock is not moved, so no search runs; the typed text serves only as the name for the
    // new customer.
    QTest::keyClicks(picker->searchField(), u"  Carla Neri "_s);
    QuickCustomerDialog *quick = host->openQuickDialog(picker->query());
    // The outer blanks are gone when the name field is filled, while the one between the two names
    // stays.
    EXPECT_EQ(quick->nameField()->text(), u"Carla Neri"_s);
    quick->phoneField()->setText(u" 333 1 "_s);
    quick->fiscalCodeField()->setText(u"ab12"_s);
    QTest::mouseClick(quick->kindChips()->businessChip(), Qt::LeftButton);
    QTest::mouseClick(quick->saveButton(), Qt::LeftButton);
    // The dialog stores first and chooses afterwards, so a chosen customer carries the id given by
    // the repository.
    ASSERT_TRUE(testing::settle([this] { return !m_chosen.empty(); }));
    EXPECT_EQ(m_chosen[0].id, u"new-1"_s);
    // Only the outer blanks go: the one inside the number stays as typed.
    EXPECT_EQ(m_chosen[0].phoneNumber, u"333 1"_s);
    EXPECT_EQ(m_chosen[0].fiscalCode, u"AB12"_s);
    EXPECT_TRUE(m_chosen[0].isBusiness);
    EXPECT_TRUE(testing::settle([&picker] { return picker == nullptr || !picker->isVisible(); }));
}

TEST_F(CustomerSectionTest, QuickCreationWithoutANameOrRefusedCreatesNothingAndKeepsTheFields)
{
    SharedCustomerSection *host = section();
    QuickCustomerDialog *quick = host->openQuickDialog({});
    quick->phoneField()->setText(u"333"_s);
    // The name is empty, so the click must not reach the repository at all.
    QTest::mouseClick(quick->saveButton(), Qt::LeftButton);
    // An insert started by mistake needs a turn of the event loop to show up, so the checks wait
    // for one.
    testing::letAnswersArrive();
    EXPECT_TRUE(m_repository->inserted.empty());
    EXPECT_TRUE(quick->isVisible());
    EXPECT_EQ(quick->phoneField()->text(), u"333"_s);

    // Now the name holds nothing but blanks and the repository refuses too; in neither case may a
    // customer be chosen.
    quick->nameField()->setText(u"   "_s);
    m_repository->failure = u"no"_s;
    QTest::mouseClick(quick->saveButton(), Qt::LeftButton);
    testing::letAnswersArrive();
    EXPECT_TRUE(m_chosen.empty());
}

// The chooser's box and the contacts under it stand out from the page by their outlines in either theme, also
// after the theme changed.
TEST_F(CustomerSectionTest, TheBoxAndTheContactsAreOutlinedInEitherTheme)
{
    CustomerModel chosen = customer("1", "Anna");
    // A phone is what makes the contacts' box appear; with the name alone there would be a single
    // outline to measure.
    chosen.phoneNumber = u"3331234567"_s;
    SharedCustomerSection *host = section(chosen);
    // Set in from the window's edge, so that the page shows around the outlines.
    m_host.resize(440, 340);
    // Leaves 20 pixels of page on every side: 20 + 400 + 20 gives the host's width of 440, and 20
    // + 300 + 20 its height of 340.
    host->setGeometry(20, 20, 400, 300);
    m_host.show();
    // Dark comes twice, so the change is tried in both directions and a colour left over from the
    // theme before would show.
    for (const KorvanTheme *theme : {&korvanDarkTheme(), &korvanLightTheme(), &korvanDarkTheme()}) {
        SCOPED_TRACE(theme->scheme.dark ? "dark" : "light");
        applyKorvanTheme(m_host, *theme);
        QCoreApplication::processEvents();
        const QImage picture = m_host.grab().toImage();
        for (const QWidget *framed : {host->selectorBox(), host->contactBox()}) {
            // The box is mapped into the host's coordinates, because the picture was taken of the
            // host and not of the section.
            const QRect box(framed->mapTo(&m_host, QPoint(0, 0)), framed->size());
            EXPECT_GE(testing::edgeContrast(picture, box), 3.0) << framed->objectName().toStdString();
        }
    }
}

TEST_F(CustomerSectionTest, ContactRowsFollowTheCustomerAndChatLinksNeverDoubleTheCountryCode)
{
    CustomerModel chosen = customer("1", "Anna");
    chosen.fiscalCode = u"RSSMRA"_s;
    SharedCustomerSection *host = section(chosen);
    // The box depends on phones and e-mail. It stays hidden for a customer who has just a fiscal
    // code, and the later call to setSelectedCustomer brings it up.
    EXPECT_TRUE(host->contactBox()->isHidden()) << "a fiscal code alone shows no contacts";

    // One phone has the country code and the other does not, and both must end with exactly one:
    // "+39 333 1234567" becomes 393331234567, and "3471234567" becomes 393471234567.
    chosen.phoneNumber = u"+39 333 1234567"_s;
    chosen.alternativePhoneNumber = u"3471234567"_s;
    chosen.email = u"anna@example.it"_s;
    host->setSelectedCustomer(chosen);
    EXPECT_FALSE(host->contactBox()->isHidden());
    EXPECT_TRUE(host->editButton()->isVisibleTo(host));
    const auto actions = host->contactBox()->findChildren<QToolButton *>(u"contactAction"_s);
    ASSERT_EQ(actions.size(), 4);
    // All four actions are clicked but three addresses are expected, so one row has an action that
    // opens nothing.
    for (QToolButton *action : actions)
        action->click();
    EXPECT_EQ(m_links->opened, (QList<QUrl>{QUrl(u"https://wa.me/393331234567"_s),
                                            QUrl(u"https://wa.me/393471234567"_s), QUrl(u"mailto:anna@example.it"_s)}));
    const auto copies = host->contactBox()->findChildren<QToolButton *>(u"contactCopy"_s);
    ASSERT_EQ(copies.size(), 4);
    // The rows run phone, second phone, e-mail, which makes index 2 the e-mail's copy button.
    copies[2]->click();
    EXPECT_EQ(QApplication::clipboard()->text(), u"anna@example.it"_s);
}

// A phone the chat cannot reach (a note beside the number, too few digits) opens nothing and says why, where
// the copy beside it has just said the phone was copied as typed.
TEST_F(CustomerSectionTest, AChatOverAPhoneThatIsNoNumberSaysSoAndOpensNothing)
{
    CustomerModel chosen = customer("1", "Anna");
    // Keeping just the digits would give 34712345672, a number nobody typed. The text after the
    // number therefore has to refuse the chat and not be folded into it.
    chosen.phoneNumber = u"347 123 4567 int. 2"_s;
    chosen.alternativePhoneNumber = u"347 12"_s;
    SharedCustomerSection *host = section(chosen);
    m_host.show();
    const auto actions = host->contactBox()->findChildren<QToolButton *>(u"contactAction"_s);
    const auto copies = host->contactBox()->findChildren<QToolButton *>(u"contactCopy"_s);
    ASSERT_EQ(actions.size(), 2);
    ASSERT_EQ(copies.size(), 2);
    // Copying comes before the chat in each round, so the snack bar already shows a message and
    // the refusal has to replace it.
    for (qsizetype row = 0; row < actions.size(); ++row) {
        copies[row]->click();
        ASSERT_NE(SnackBar::current(host), nullptr);
        EXPECT_TRUE(SnackBar::current(host)->text().endsWith(u"copiato!"_s));
        actions[row]->click();
        ASSERT_NE(SnackBar::current(host), nullptr);
        EXPECT_EQ(SnackBar::current(host)->text(), u"Numero non valido per WhatsApp"_s) << row;
    }
    EXPECT_TRUE(m_links->opened.isEmpty());
    // The last phone copied, just as typed: the refused chat did not touch the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), u"347 12"_s);
}

// A row's button shows and says what its value is: a phone with a note beside it reaches no chat, an address with
// the signs of a query or a fragment opens as written, encoded, and one that opens nothing says so in words about
// e-mail, never about WhatsApp.
TEST_F(CustomerSectionTest, EachContactRowKeepsTheIconAndTheWordsOfItsKind)
{
    // In a mailto address a bare "?" starts the headers and a "#" the fragment, so both must be
    // encoded to stay part of the recipient: "a&b#2" becomes "a%26b%232". A line break is refused
    // outright, not encoded.
    const struct
    {
        QString email;
        QString opened; // empty: refused
    } cases[] = {
        {u"anna@example.it?cc=x@y.it"_s, u"mailto:anna@example.it%3Fcc%3Dx@y.it"_s},
        {u"a&b#2@example.it"_s, u"mailto:a%26b%232@example.it"_s},
        {u"anna@example.it\nBcc: x@y.it"_s, {}},
    };
    CustomerModel chosen = customer("1", "Anna");
    chosen.phoneNumber = u"347 123 4567 (2)"_s;
    SharedCustomerSection *host = section(chosen);
    // Room for the e-mail row that comes later, so that the click lands on its button.
    m_host.resize(440, 340);
    host->resize(m_host.size());
    m_host.show();
    // Clicks the action of one row and answers with its icon. The buttons are looked up on every
    // call, so no pointer is kept across a change of customer.
    const auto clickAction = [this, host](qsizetype row) {
        QCoreApplication::processEvents();
        const auto actions = host->contactBox()->findChildren<QToolButton *>(u"contactAction"_s);
        EXPECT_EQ(actions.size(), 2);
        // value gives a null pointer for a row that does not exist, where indexing would be out of
        // range; the helper then answers with no icon and the caller's check fails.
        QToolButton *button = actions.value(row);
        if (!button)
            return std::optional<KorvanIcon>();
        const QPoint centre = button->rect().center();
        // The simulated click is sent straight to the button, even if another widget covers it.
        // Looking up the child at that point shows that a real click would land there too.
        EXPECT_EQ(m_host.childAt(button->mapTo(&m_host, centre)), button) << "the click lands on the row's button";
        QTest::mouseClick(button, Qt::LeftButton, {}, centre);
        return testing::iconOf(button);
    };
    for (const auto &[email, opened] : cases) {
        SCOPED_TRACE(email.toStdString());
        chosen.email = email;
        host->setSelectedCustomer(chosen);
        // Emptied for each case, so the count below speaks of this address alone.
        m_links->opened.clear();
        EXPECT_EQ(clickAction(1), KorvanIcon::email);
        if (opened.isEmpty()) {
            EXPECT_TRUE(m_links->opened.isEmpty());
            ASSERT_NE(SnackBar::current(host), nullptr);
            EXPECT_EQ(SnackBar::current(host)->text(), u"Indirizzo email non valido"_s);
        } else {
            ASSERT_EQ(m_links->opened.size(), 1);
            // Compared in fully encoded form, since the default text of an address may show
            // encoded signs as plain ones and hide the difference.
            EXPECT_EQ(m_links->opened.front().toString(QUrl::FullyEncoded), opened);
        }
    }
    m_links->opened.clear();
    // Row 0 is the phone, unchanged through all the cases. Its refusal must have its own icon and
    // words, even right after the e-mail's.
    EXPECT_EQ(clickAction(0), KorvanIcon::whatsapp);
    EXPECT_TRUE(m_links->opened.isEmpty());
    ASSERT_NE(SnackBar::current(host), nullptr);
    EXPECT_EQ(SnackBar::current(host)->text(), u"Numero non valido per WhatsApp"_s) << "a note beside the number";
}

// ---- The form and register screens --------------------------------------------------------------

class CustomerScreensTest : public CustomerFormHolderTest
{
protected:
    // Gives the page both the customer and the id, as a caller would, and builds its form holder
    // from the same customer. The host widget owns the page, and each closing is recorded with the
    // customer it reported.
    CustomerFormScreen *screen(std::optional<CustomerModel> given, std::optional<QString> id)
    {
        return new CustomerFormScreen(
            form(given), given, id, [this](std::optional<CustomerModel> closed) { m_closed.push_back(closed); }, {},
            &m_host);
    }

    QWidget m_host;
    // One entry for each time a page closed. It stays empty while a save has failed, which the
    // tests use to tell the two apart.
    std::vector<std::optional<CustomerModel>> m_closed;
};

TEST_F(CustomerScreensTest, ANewCustomerIsSavedOnceWithEverythingTyped)
{
    CustomerFormScreen *page = screen(std::nullopt, std::nullopt);
    EXPECT_EQ(page->appBar()->title(), u"Nuovo Cliente"_s);
    EXPECT_EQ(page->saveButton()->text(), u"SALVA"_s);
    // What a new customer starts from: a private person who may be contacted.
    EXPECT_TRUE(page->kindChips()->privateChip()->isChecked());
    EXPECT_FALSE(page->doNotDisturb()->isChecked());
    // Typed into the inner editor key by key, so the field's own handling of input takes part,
    // which setting the text might pass by.
    QTest::keyClicks(page->nameField()->editor(), u"  Mario Rossi "_s);
    QTest::keyClicks(page->fiscalCodeField()->editor(), u"rss-mra 80"_s);
    page->doNotDisturb()->setChecked(true);
    QTest::mouseClick(page->kindChips()->businessChip(), Qt::LeftButton);
    EXPECT_TRUE(m_repository->inserted.empty()) << "a chip alone stores nothing";
    page->saveButton()->click();
    ASSERT_TRUE(testing::settle([this] { return !m_closed.empty(); }));
    ASSERT_EQ(m_repository->inserted.size(), 1u);
    const CustomerModel &sent = m_repository->inserted[0];
    // The name keeps its capitals here: lower case comes with writing the record, a step the
    // repository in memory does not take.
    EXPECT_EQ(sent.name, u"Mario Rossi"_s);
    EXPECT_EQ(sent.companyId, kCompany);
    EXPECT_TRUE(sent.isBusiness);
    EXPECT_TRUE(sent.doNotDisturb);
    EXPECT_EQ(sent.fiscalCode, u"RSSMRA80"_s) << "only letters and digits are kept, in capitals";
    // The page closes with the customer as stored, so the caller can go on with its new id.
    EXPECT_EQ(m_closed[0]->id, u"new-1"_s);
}

// Each field after its glyph, and a divider between the kind chips and the first field.
TEST_F(CustomerScreensTest, TheFieldsCarryTheirIconsUnderADividerAfterTheChips)
{
    CustomerFormScreen *page = screen(std::nullopt, std::nullopt);
    const struct
    {
        KorvanTextField *field;
        KorvanIcon icon;
    } cases[] = {{page->nameField(), KorvanIcon::person},
                 {page->phoneField(), KorvanIcon::phone},
                 {page->alternativeField(), KorvanIcon::phoneForwarded},
                 {page->emailField(), KorvanIcon::atSign},
                 {page->fiscalCodeField(), KorvanIcon::person},
                 {page->noteField(), KorvanIcon::notes}};
    for (const auto &[field, icon] : cases)
        EXPECT_EQ(testing::iconOf(field->findChild<QLabel *>(u"korvanFieldIcon"_s)), icon);
    const auto *divider = page->findChild<QFrame *>(u"customerKindDivider"_s);
    ASSERT_NE(divider, nullptr);
    // The places are compared inside the chips' own layout: if the chips are at n, the divider
    // must be at n + 1 and the name field at n + 2.
    const QLayout *column = page->kindChips()->parentWidget()->layout();
    EXPECT_EQ(column->indexOf(divider), column->indexOf(page->kindChips()) + 1);
    EXPECT_EQ(column->indexOf(page->nameField()), column->indexOf(divider) + 1);
}

// The notes start three lines tall and grow with every line typed: ten lines read whole, without scrolling.
TEST_F(CustomerScreensTest, TheNotesGrowWithTheirLines)
{
    CustomerFormScreen *page = screen(std::nullopt, std::nullopt);
    // Room for the field to grow, and the window must be shown for the layout to give real
    // heights.
    page->resize(600, 900);
    m_host.show();
    QCoreApplication::processEvents();
    auto *notes = qobject_cast<QPlainTextEdit *>(page->noteField()->editor());
    ASSERT_NE(notes, nullptr);
    // Heights are counted in lines of the editor's own font, so the limits hold whatever font the
    // machine has.
    const int line = notes->fontMetrics().lineSpacing();
    EXPECT_LT(notes->height(), 4 * line);
    testing::typeLines(notes, u"nota"_s, 10);
    QCoreApplication::processEvents();
    // At least ten lines and less than eleven: the field follows its text closely and does not
    // merely jump to some large height.
    EXPECT_GE(notes->height(), 10 * line);
    EXPECT_LT(notes->height(), 11 * line);
    // A scroll bar with a maximum of 0 has nowhere to go, so the whole text is in view.
    EXPECT_EQ(notes->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(testing::settle([&] { return page->noteField()->height() >= notes->height(); }))
        << "the form makes room for the grown field";
}

TEST_F(CustomerScreensTest, AGivenCustomerIsEditedAndUpdated)
{
    CustomerModel given = customer("9", "Anna Bianchi");
    given.phoneNumber = u"333"_s;
    given.isBusiness = true;
    // A customer given by the caller fills the fields at once, so they can be checked without
    // waiting for a load.
    CustomerFormScreen *page = screen(given, u"9"_s);
    EXPECT_EQ(page->appBar()->title(), u"Modifica Anna Bianchi"_s);
    EXPECT_EQ(page->saveButton()->text(), u"AGGIORNA"_s);
    EXPECT_EQ(page->phoneField()->text(), u"333"_s);
    EXPECT_TRUE(page->kindChips()->businessChip()->isChecked());
    page->emailField()->setText(u" Anna@X.it "_s);
    page->saveButton()->click();
    ASSERT_TRUE(testing::settle([this] { return !m_closed.empty(); }));
    ASSERT_EQ(m_repository->updated.size(), 1u);
    EXPECT_EQ(m_repository->updated[0].id, u"9"_s);
    // The page trims the address but leaves its case; the lower case comes later, when the record
    // is written.
    EXPECT_EQ(m_repository->updated[0].email, u"Anna@X.it"_s);
}

TEST_F(CustomerScreensTest, AnIdAloneFillsTheFieldsOnceWithoutOverwritingTypedText)
{
    CustomerModel stored = customer("5", "Stored");
    stored.phoneNumber = u"0612"_s;
    m_repository->rows = {stored};
    CustomerFormScreen *page = screen(std::nullopt, u"5"_s);
    // The page starts empty and fills once the lookup has answered. The phone is a good sign to
    // wait for, as it is empty until then.
    ASSERT_TRUE(testing::settle([page] { return !page->phoneField()->text().isEmpty(); }));
    EXPECT_EQ(page->nameField()->text(), u"Stored"_s);
    // The words on the button follow the customer handed to the page, not the id: with an id alone
    // it reads as for a new one. What the save does depends on the loaded id.
    EXPECT_EQ(page->saveButton()->text(), u"SALVA"_s);
    page->saveButton()->click();
    ASSERT_TRUE(testing::settle([this] { return !m_closed.empty(); }));
    EXPECT_EQ(m_repository->updated.size(), 1u) << "the stored customer is updated, not created again";
}

TEST_F(CustomerScreensTest, AFailedSaveShowsTheTextKeepsEveryFieldAndCanBeRetried)
{
    CustomerFormScreen *page = screen(std::nullopt, std::nullopt);
    page->nameField()->setText(u"Luca"_s);
    page->phoneField()->setText(u"349"_s);
    page->noteField()->setText(u"nota"_s);
    // Set after the fields are filled, so the refusal meets a complete form.
    m_repository->failure = u"connessione persa"_s;
    page->saveButton()->click();
    ASSERT_TRUE(testing::settle([page] { return SnackBar::current(page) != nullptr; }));
    EXPECT_TRUE(SnackBar::current(page)->text().contains(u"connessione persa"_s));
    // The page must stay open after a refusal, or what was typed would go with it.
    EXPECT_TRUE(m_closed.empty());
    EXPECT_EQ(page->nameField()->text(), u"Luca"_s);
    EXPECT_EQ(page->phoneField()->text(), u"349"_s);
    EXPECT_EQ(page->noteField()->text(), u"nota"_s);
    // The second click on the same button shows that the failed save gave the page back in a
    // usable state.
    m_repository->failure.clear();
    page->saveButton()->click();
    ASSERT_TRUE(testing::settle([this] { return !m_closed.empty(); }));
}

TEST_F(CustomerScreensTest, TheRegisterListsSearchesAndTellsAnEmptyList)
{
    CustomerModel anna = customer("1", "Anna");
    anna.email = u"a@b.it"_s;
    // Only the number of attachments matters to the row: two of them read as "2 doc".
    anna.attachments = QList<AttachmentModel>{AttachmentModel{.name = u"a"_s}, AttachmentModel{.name = u"b"_s}};
    CustomerModel nameless = customer("2", "");
    nameless.phoneNumber = u"333"_s;
    // A customer without a name still needs something on the avatar, hence the question mark.
    EXPECT_EQ(customerInitial(nameless), u"?"_s);
    EXPECT_EQ(customerInitial(anna), u"A"_s);
    // Each contact after the icon of the set that names it, not a character of the font.
    EXPECT_EQ(customerContactPieces(nameless), (std::vector<ContactPiece>{{KorvanIcon::phone, u"333"_s}}));
    EXPECT_EQ(customerContactPieces(anna), (std::vector<ContactPiece>{{KorvanIcon::phone, QString()},
                                                                      {KorvanIcon::email, u"a@b.it"_s},
                                                                      {KorvanIcon::attachFile, u"2 doc"_s}}));
    EXPECT_EQ(CustomersListScreen::subtitle(nameless), u"333"_s);
    EXPECT_EQ(CustomersListScreen::subtitle(anna), u" - a@b.it - 2 doc"_s);

    m_repository->rows = {anna, nameless};
    auto clock = std::make_shared<ManualClock>();
    auto list = std::make_shared<CustomersListCubit>(
        m_repository, [] { return std::optional(kCompany); }, clock);
    // The page lives on the stack and goes before its host, taking itself out of the host's
    // children. It loads the customers by itself: nothing here asks for them.
    CustomersListScreen page(list, true, {}, &m_host);
    ASSERT_TRUE(testing::settle([&page] { return page.list()->model()->rowCount() == 2; }));
    EXPECT_EQ(page.list()->model()->index(0, 0).data().toString(), u"Anna\n - a@b.it - 2 doc"_s);
    // The text of a row is the name, a line break and the contacts, so without a name it starts
    // with the break.
    EXPECT_EQ(page.list()->model()->index(1, 0).data().toString(), u"\n333"_s);
    // No name contains "zz". The search answers with nothing, and the notice takes the place of
    // the list.
    QTest::keyClicks(page.searchField(), u"zz"_s);
    clock->advance(300ms);
    ASSERT_TRUE(testing::settle([&page] { return page.list()->isHidden(); }));
    EXPECT_FALSE(page.emptyNotice()->isHidden());
    EXPECT_TRUE(page.loadingIndicator()->isHidden());
    EXPECT_EQ(page.emptyLabel()->text(), u"Nessun cliente in lista"_s);
    EXPECT_EQ(m_repository->searches, QStringList{u"zz"_s});
}

// A register whose actions are recorded, shown at a given size.
class CustomerRegisterTest : public CustomerScreensTest
{
protected:
    // Builds a shown register over whatever rows the repository holds and returns once all of them
    // are listed. Set the rows before the call, as it waits for exactly that many.
    std::unique_ptr<CustomersListScreen> registerPage()
    {
        m_holder = std::make_shared<CustomersListCubit>(
            m_repository, [] { return std::optional(kCompany); }, std::make_shared<ManualClock>());
        CustomersListScreen::Actions actions{
            .create = {},
            .open = [this](const CustomerModel &customer) { m_opened.append(customer.name); },
            .edit =
                [this](QWidget *, const CustomerModel &customer, std::function<void()> closed) {
                    m_edited.append(customer.name);
                    // Kept instead of called, so the test decides when the edit form counts as
                    // closed.
                    m_closeEdit = std::move(closed);
                },
            .back = {}};
        auto page = std::make_unique<CustomersListScreen>(m_holder, true, actions);
        page->resize(640, 480);
        page->show();
        // An expectation and not an assertion, because an assertion returns without a value and
        // cannot be used in a function that returns the page.
        EXPECT_TRUE(testing::settle(
            [&page, this] { return page->list()->model()->rowCount() == int(m_repository->rows.size()); }));
        return page;
    }

    // The holder of the latest register, kept so that a test can watch its state after the page
    // was built. Every new page replaces it.
    std::shared_ptr<CustomersListCubit> m_holder;
    QStringList m_opened;
    QStringList m_edited;
    std::function<void()> m_closeEdit;
};

TEST_F(CustomerRegisterTest, ARowOpensTheCustomerAndItsEditButtonOrF2EditsIt)
{
    m_repository->rows = {customer("1", "Anna"), customer("2", "Bruno")};
    // Two hundred extra letters make the name far wider than the window of 640 pixels, which would
    // push the button out of view if the row grew with it.
    m_repository->rows[1].name += QString(200, u'o');
    const auto page = registerPage();
    QListView *list = page->list();
    const QRect second = list->visualRect(list->model()->index(1, 0));
    ASSERT_TRUE(second.isValid());

    const QRect edit = CustomerRowDelegate::editButtonRect(second, list);
    EXPECT_TRUE(second.contains(edit)) << "the button sits inside its row";
    EXPECT_LE(second.right(), list->viewport()->width()) << "a long name is cut, the button stays in view";
    // A point near the left end of the row, well away from the button at the other end.
    const QPoint onName(second.left() + 20, second.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onName);
    EXPECT_EQ(m_opened, QStringList{m_repository->rows[1].name}) << "one click opens the customer";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, edit.center());
    EXPECT_EQ(m_edited, QStringList{m_repository->rows[1].name});
    EXPECT_EQ(m_opened.size(), 1) << "the button's click does not open the row";
    // Counted just before the form closes, so the load made when the page was built does not pass
    // for the reload.
    const qsizetype loads = m_repository->loads.size();
    // Plays the edit form closing. The wait below wants both the new load and the ready state, so
    // the rows are settled again before the keys are pressed.
    m_closeEdit();
    EXPECT_TRUE(testing::settle([&] {
        return m_repository->loads.size() == loads + 1 && m_holder->state().status == ListStatus::ready;
    })) << "the register reloads once the form closed";

    // The keyboard does the same as the mouse: Return opens the current row, and F2 edits it. Each
    // list must grow by one entry, Anna.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(m_opened, (QStringList{m_repository->rows[1].name, u"Anna"_s}));
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_EQ(m_edited, (QStringList{m_repository->rows[1].name, u"Anna"_s}));
}

// A row: the initial on a round avatar in the primary colour, then the name, and under it the phone after
// its icon, drawn where the second line starts.
TEST_F(CustomerRegisterTest, ARowShowsTheInitialOnAnAvatarAndEachContactAfterItsIcon)
{
    CustomerModel anna = customer("1", "Anna");
    anna.phoneNumber = u"333"_s;
    m_repository->rows = {anna};
    const auto page = registerPage();
    QListView *list = page->list();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    const QImage shot = list->viewport()->grab().toImage();
    const QColor primary = KorvanThemeContext::of(list).primary();
    // The avatar's 40 pixels and a margin of 8 above and below it.
    EXPECT_GE(row.height(), 40 + 16);
    // The avatar starts 8 pixels in and is 40 wide, so its middle is at 28. Going 12 pixels down
    // from the centre stays inside the radius of 20 while keeping clear of the letter.
    EXPECT_EQ(shot.pixelColor(row.left() + 8 + 20, row.center().y() + 12).rgb(), primary.rgb());
    // Taken close to the row's corner, where neither the avatar nor any text is drawn.
    const QColor background = shot.pixelColor(row.left() + 2, row.top() + 2);
    // The texts begin at 8 + 40 + 12 = 60 pixels, after the margin, the avatar and a gap. Starting
    // just under the row's middle, the strip covers the second line and is narrow enough to hold
    // the icon.
    const QRect icon(row.left() + 8 + 40 + 12, row.center().y() + 1, 14, row.bottom() - row.center().y() - 1);
    // Counts the pixels that differ from the background; an icon that was never drawn would leave
    // the count near zero.
    int inked = 0;
    for (int x = icon.left(); x <= icon.right(); ++x) {
        for (int y = icon.top(); y <= icon.bottom(); ++y)
            inked += shot.pixelColor(x, y) != background ? 1 : 0;
    }
    EXPECT_GT(inked, 10) << "the phone's icon is drawn before its number";
}

// The customer left selected on return from its page or form: its name and contacts read on the selection in
// both themes, while the register's window is in front and while another is over it.
TEST_F(CustomerRegisterTest, TheSelectedRowReadsInEitherThemeWithItsWindowActiveOrNot)
{
    CustomerModel teresa = customer("1", "Teresa Bruno");
    teresa.phoneNumber = u"333 2220001"_s;
    teresa.email = u"teresa.bruno@example.com"_s;
    m_repository->rows = {teresa};
    // The theme is set on the whole application here, so it has to be put back for the tests that
    // follow, even when an assertion leaves this one early.
    const auto lightAgain = qScopeGuard([] { applyKorvanTheme(*qApp, korvanLightTheme()); });
    for (const bool dark : {false, true}) {
        applyKorvanTheme(*qApp, dark ? korvanDarkTheme() : korvanLightTheme());
        // Built anew for each theme, so the row is drawn by a page that has known no other.
        const auto page = registerPage();
        QListView *list = page->list();
        for (const bool active : {true, false}) {
            const QImage row = testing::shownSelected(*list, list->model()->index(0, 0), active);
            // The name and the contact line, between the avatar and the edit button.
            const QRect texts(8 + 40 + 12, 8, row.width() - 8 - 40 - 12 - 60, row.height() - 16);
            // The 60 pixels taken off each side leave out the avatar and the edit button: a row
            // 600 wide is measured from 60 to 540. The point in the top middle lies above the
            // texts and gives the selection's own colour to compare with.
            EXPECT_GE(testing::textContrast(row, texts, QPoint(row.width() / 2, 1)), 4.5)
                << (dark ? "dark" : "light") << (active ? " active" : " inactive");
        }
    }
}

TEST_F(CustomerRegisterTest, AFirstLoadShowsTheSpinnerUntilTheRowsArrive)
{
    testing::PendingAnswers<bool> answers;
    m_repository->held = &answers;
    m_repository->rows = {customer("1", "Anna")};
    // Built by hand and not with registerPage, which waits for the rows and would miss the state
    // this test is about.
    auto holder = std::make_shared<CustomersListCubit>(
        m_repository, [] { return std::optional(kCompany); }, std::make_shared<ManualClock>());
    CustomersListScreen page(holder, true, {}, &m_host);
    EXPECT_EQ(page.newButton()->text(), u"NUOVO"_s);
    EXPECT_FALSE(page.newButton()->icon().isNull());
    // The load was already asked for when the constructor returned, with no turn of the event loop
    // in between.
    ASSERT_EQ(answers.asked(), 1);
    EXPECT_FALSE(page.loadingIndicator()->isHidden());
    EXPECT_TRUE(page.emptyNotice()->isHidden()) << "no \"empty\" notice while the first rows load";
    EXPECT_TRUE(page.list()->isHidden());
    answers.resolve(0, true);
    ASSERT_TRUE(testing::settle([&page] { return page.list()->model()->rowCount() == 1; }));
    EXPECT_TRUE(page.loadingIndicator()->isHidden());
    EXPECT_FALSE(page.list()->isHidden());

    // A reload keeps the rows on screen instead of the spinner.
    QCoro::connect(holder->loadCustomers(), &page, [] {});
    EXPECT_TRUE(page.loadingIndicator()->isHidden());
    EXPECT_FALSE(page.list()->isHidden());
    // Lets the reload finish while the page and its holder still exist, so that no task is left
    // waiting on answers that go with the test.
    answers.resolve(1, true);
    testing::letAnswersArrive();
}

TEST_F(CustomerRegisterTest, TenThousandCustomersAreListedWithoutAWidgetEach)
{
    for (int i = 0; i < 10000; ++i)
        m_repository->rows.push_back(customer(std::to_string(i).c_str(), "Cliente"));
    // Counted before the page exists, so the difference is what the page itself adds. With a
    // widget for each row it would be over 10000.
    const qsizetype widgets = QApplication::allWidgets().size();
    const auto page = registerPage();
    EXPECT_EQ(page->list()->model()->rowCount(), 10000);
    EXPECT_LT(QApplication::allWidgets().size() - widgets, 100) << "rows are painted, not built";
    // Drawing the page once makes sure the visible rows can also be painted with so long a list.
    EXPECT_FALSE(page->grab().isNull());
}

} // namespace
} // namespace korvan
