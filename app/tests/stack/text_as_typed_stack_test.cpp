// Texts of the data that look like markup, shown by the whole program as they were typed.
#include "core/root/korvan_app.h"
#include "core/routes/app_router.h"
#include "core/utils/string_extensions.h"
#include "core/widgets/korvan_text_field.h"

#include "drawn_text.h"
#include "modal_script.h"
#include "stack_testing.h"
#include "whole_program_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QUuid>

#include <functional>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kPassword = u"korvan-test-1"_s;

// What the records hold, one of each kind for each: a text Qt reads as a picture it loads (from a device that never
// ends), a name in angle brackets it drops as an unknown tag, a bold run, an entity.
const QStringList kHostile{u"<img src=\"/dev/zero\">"_s, u"<Rossi>"_s, u"<b>x</b>"_s, u"&amp;"_s};

enum class Kind { note, task, customer, ticket, order, operation, staff };

// What a record of the kind holds in its texts: a word of its own, so that each kind is found on its own, and the
// hostile text (the first tag of a text decides whether Qt reads it as markup, the words before it do not).
QString typed(Kind kind, int record)
{
    static const QHash<Kind, QString> words{{Kind::note, u"Nota"_s},        {Kind::task, u"Chiamare"_s},
                                            {Kind::customer, u"Cliente"_s}, {Kind::ticket, u"Schermo"_s},
                                            {Kind::order, u"Cover"_s},      {Kind::operation, u"Pratica"_s},
                                            {Kind::staff, u"Addetto"_s}};
    return words.value(kind) + u' ' + kHostile[record];
}

// The ways the program shows the text: a customer's name title-cased, as every name it stores in lower case; a staff
// member's name as typed, and title-cased where it stands beside a customer's; everything else as typed. The first
// is the one a list shows.
QStringList shown(Kind kind, int record)
{
    const QString text = typed(kind, record);
    switch (kind) {
    case Kind::customer:
        return {myFormat(text)};
    case Kind::staff:
        return {text, myFormat(text)};
    default:
        return {text};
    }
}

// Blanks fall where a wrapped text breaks its lines, or go with the break, and a tooltip may keep them from
// breaking (no-break spaces): texts are compared without them.
QString withoutBlanks(QString text)
{
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

// Whether the tooltip the program gave is made of the text: as it is, or escaped into markup that shows it.
bool tipOf(const QString &source, const QString &text)
{
    const QString escaped = QString(text).replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
    return withoutBlanks(source).contains(withoutBlanks(text)) ||
           withoutBlanks(source).contains(withoutBlanks(escaped));
}

// Whether the line ends in the start of the text, cut short with "…" (the text's first letters at least).
bool cutShortIn(const QString &line, const QString &wanted)
{
    if (!line.endsWith(u'…'))
        return false;
    const QString drawn = withoutBlanks(line.chopped(1));
    for (qsizetype length = std::min(drawn.size(), wanted.size()); length > 2; --length)
        if (wanted.startsWith(drawn.right(length)))
            return true;
    return false;
}

// The text a widget was given to show, for the kinds that are given one.
QString givenText(const QWidget &widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        return button->text();
    if (const auto *box = qobject_cast<const QGroupBox *>(&widget))
        return box->title();
    return {};
}

class TextAsTyped : public WholeProgramTest
{
protected:
    void SetUp() override
    {
        WholeProgramTest::SetUp();
        if (noStack())
            return;
        m_email = testing::uniqueEmail(u"plain"_s);
        m_tenant = m_admin->createTenant(m_email, kPassword);
        for (int record = 0; record < kHostile.size(); ++record)
            addRecords(record);
        // The month's target of the store, with a share for each of those members.
        const QDate today = QDate::currentDate();
        const QString target =
            m_admin
                ->insert(u"targets"_s,
                         {{"company_id", m_tenant.companyId},
                          {"store_id", m_tenant.storeId},
                          {"start_day", QDate(today.year(), today.month(), 1).startOfDay().toString(Qt::ISODate)},
                          {"end_day", QDateTime(QDate(today.year(), today.month(), today.daysInMonth()), QTime(23, 59))
                                          .toString(Qt::ISODate)},
                          {"metrics", QJsonObject{{"ricontatti_1", 40}, {"ricontatti_2", 60}}}})
                .value("id")
                .toString();
        for (const QString &member : m_staff)
            (void)m_admin->insert(u"individual_targets"_s,
                                  {{"target_id", target},
                                   {"company_id", m_tenant.companyId},
                                   {"staff_id", member},
                                   {"metrics", QJsonObject{{"ricontatti_1", 10}, {"ricontatti_2", 15}}}});
    }

    // A staff member, a customer, a note, a task, a ticket, an order and an operation, each holding the record's
    // hostile text.
    void addRecords(int record)
    {
        const auto text = [record](Kind kind) { return typed(kind, record); };
        const QString company = m_tenant.companyId;
        const QString store = m_tenant.storeId;
        const QString me = m_tenant.staffId;
        const QString staff = m_admin
                                  ->insert(u"staff_members"_s, {{"company_id", company},
                                                                {"name", text(Kind::staff)},
                                                                {"system_role", "user"},
                                                                {"job_title", text(Kind::staff)}})
                                  .value("id")
                                  .toString();
        (void)m_admin->insert(u"staff_in_stores"_s, {{"staff_member_id", staff}, {"store_id", store}});
        m_staff.append(staff);
        const QString customer =
            m_admin
                ->insert(u"customers"_s, {{"company_id", company},
                                          {"name", text(Kind::customer)},
                                          {"note", text(Kind::customer)},
                                          {"phone_number", u"333%1"_s.arg(m_serial++, 7, 10, QChar(u'0'))}})
                .value("id")
                .toString();
        (void)m_admin->insert(
            u"notes"_s,
            {{"company_id", company}, {"created_by", me}, {"title", text(Kind::note)}, {"content", text(Kind::note)}});
        const QString task = m_admin
                                 ->insert(u"tasks"_s, {{"company_id", company},
                                                       {"title", text(Kind::task)},
                                                       {"description", text(Kind::task)},
                                                       {"assigned_to_ids", QJsonArray{me, staff}},
                                                       {"created_by_id", me},
                                                       {"store_id", store}})
                                 .value("id")
                                 .toString();
        for (const QString &member : {me, staff})
            (void)m_admin->insert(
                u"task_assignments"_s,
                {{"task_id", task}, {"staff_id", member}, {"company_id", company}, {"assigned_by_id", me}});
        (void)m_admin->insert(u"tickets"_s, {{"company_id", company},
                                             {"store_id", store},
                                             {"customer_id", customer},
                                             {"request", text(Kind::ticket)},
                                             {"internal_notes", text(Kind::ticket)},
                                             {"public_notes", text(Kind::ticket)},
                                             {"created_by_id", me},
                                             {"assigned_to_id", staff}});
        (void)m_admin->insert(u"customer_orders"_s, {{"company_id", company},
                                                     {"store_id", store},
                                                     {"customer_id", customer},
                                                     {"created_by_id", staff},
                                                     {"product_description", text(Kind::order)},
                                                     {"notes", text(Kind::order)},
                                                     {"tags", QJsonArray{text(Kind::order)}}});
        const QString operation = m_admin
                                      ->insert(u"operations"_s, {{"company_id", company},
                                                                 {"store_id", store},
                                                                 {"staff_id", staff},
                                                                 {"customer_id", customer},
                                                                 {"note", text(Kind::operation)},
                                                                 {"description", text(Kind::operation)},
                                                                 {"status", "success"}})
                                      .value("id")
                                      .toString();
        // A call-back of today and a contract that ends within the month, each of the text's sub-type.
        for (const QJsonObject &line :
             {QJsonObject{{"type", "Ricontatto"}},
              QJsonObject{{"type", "MNP"},
                          {"expiration_date", QDate::currentDate().addDays(10).startOfDay().toString(Qt::ISODate)}}}) {
            QJsonObject row = line;
            row.insert(u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
            row.insert(u"operation_id"_s, operation);
            row.insert(u"company_id"_s, company);
            row.insert(u"sub_type"_s, text(Kind::operation));
            row.insert(u"description"_s, text(Kind::operation));
            (void)m_admin->insert(u"operation_details"_s, row);
        }
    }

public:
    // What the table of screens drives the program with.
    bool waitForLocation(const QString &location)
    {
        return testing::waitUntil(
            [&] { return router().location() == location && router().content()->isVisibleTo(m_app.get()); });
    }

    template<typename T = QWidget>
    T *widget(const QString &name) const
    {
        for (T *found : m_app->findChildren<T *>(name))
            if (found->isVisibleTo(m_app.get()))
                return found;
        return nullptr;
    }

    void signIn()
    {
        ASSERT_TRUE(waitForLocation(u"/login"_s));
        widget<KorvanTextField>(u"emailField"_s)->setText(m_email);
        widget<KorvanTextField>(u"passwordField"_s)->setText(kPassword);
        widget<QAbstractButton>(u"submitButton"_s)->click();
        ASSERT_TRUE(waitForLocation(u"/"_s));
    }

    [[nodiscard]] QWidget &window() const { return *m_app; }
    [[nodiscard]] QString location() const { return router().location(); }

    void go(const QString &location)
    {
        closeDialogs();
        router().go(location);
    }

    // The texts a screen showing the kinds holds, each in the ways it may be shown: every record's on a list, the
    // one record's on its own page.
    [[nodiscard]] static QList<QStringList> textsOf(const std::vector<Kind> &kinds, std::optional<int> record)
    {
        QList<QStringList> texts;
        for (const Kind kind : kinds)
            for (int i = 0; i < kHostile.size(); ++i)
                if (!record || *record == i)
                    texts.append(shown(kind, i));
        return texts;
    }

    // Waits until each text shows under the root as typed, whole or cut short with "…" by a widget whose
    // tooltip shows it whole; each widget given one of the texts then draws it, and each tooltip made of one
    // shows it as typed too.
    void expectShown(QWidget &root, const QList<QStringList> &texts, const QString &screen) const
    {
        QStringList drawn;
        QStringList missing;
        QList<QStringList> cutShort;
        const auto drawnWhole = [&drawn](const QString &form) {
            return std::any_of(drawn.begin(), drawn.end(),
                               [&](const QString &text) { return withoutBlanks(text).contains(withoutBlanks(form)); });
        };
        testing::waitUntil(
            [&] {
                const std::vector<testing::DrawnLine> lines = testing::drawnLines(root);
                drawn = testing::drawnTexts(root);
                missing.clear();
                cutShort.clear();
                for (const QStringList &forms : texts) {
                    if (std::any_of(forms.begin(), forms.end(), drawnWhole))
                        continue;
                    const bool elided = std::any_of(forms.begin(), forms.end(), [&](const QString &form) {
                        return std::any_of(lines.begin(), lines.end(), [&](const testing::DrawnLine &line) {
                            return cutShortIn(line.text, withoutBlanks(form));
                        });
                    });
                    if (elided)
                        cutShort.append(forms);
                    else
                        missing.append(forms.first());
                }
                return missing.isEmpty() && cutShort.isEmpty();
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(missing.isEmpty()) << screen.toStdString()
                                       << " does not show as typed: " << missing.join(u"  "_s).toStdString()
                                       << "\nit draws:\n"
                                       << drawn.join(u"\n"_s).toStdString();
        // A widget given one of the texts draws it, whole or cut short (a button reads an '&' as its shortcut's
        // mark, a label of markup drops a tag it was given unescaped).
        QHash<QWidget *, QString> drawnBy;
        for (const testing::DrawnLine &line : testing::drawnLines(root))
            drawnBy[line.widget] += line.text;
        for (auto given = drawnBy.cbegin(); given != drawnBy.cend(); ++given)
            for (const QStringList &forms : texts)
                for (const QString &form : forms) {
                    if (!withoutBlanks(givenText(*given.key())).contains(withoutBlanks(form)) ||
                        withoutBlanks(given.value()).contains(withoutBlanks(form)))
                        continue;
                    if (cutShortIn(given.value(), withoutBlanks(form)))
                        cutShort.append(forms);
                    else
                        ADD_FAILURE() << screen.toStdString() << ": a " << given.key()->metaObject()->className()
                                      << " given " << form.toStdString() << " draws " << given.value().toStdString();
                }
        const std::vector<testing::ShownTip> tips = testing::drawnToolTips(root);
        for (const QStringList &forms : cutShort)
            EXPECT_TRUE(std::any_of(tips.begin(), tips.end(),
                                    [&](const testing::ShownTip &tip) {
                                        return std::any_of(forms.begin(), forms.end(), [&](const QString &form) {
                                            return withoutBlanks(tip.drawn).contains(withoutBlanks(form));
                                        });
                                    }))
                << screen.toStdString() << " cuts " << forms.first().toStdString()
                << " short without a tooltip showing it";
        for (const testing::ShownTip &tip : tips)
            for (const QStringList &forms : texts)
                for (const QString &form : forms)
                    if (tipOf(tip.source, form)) {
                        EXPECT_TRUE(withoutBlanks(tip.drawn).contains(withoutBlanks(form)))
                            << screen.toStdString() << ": the tooltip of " << form.toStdString() << " shows "
                            << tip.drawn.toStdString();
                    }
    }

    // Clicks where a widget under the root starts drawing the text (which may wrap onto its next lines), as a user
    // clicks the words they read.
    void clickOn(QWidget &root, const QString &text) const
    {
        const QString wanted = withoutBlanks(text);
        std::optional<testing::DrawnLine> found;
        const auto startsAt = [&](const std::vector<testing::DrawnLine> &lines, std::size_t first) {
            QString joined;
            for (std::size_t i = first; i < lines.size() && i < first + 3 && lines[i].widget == lines[first].widget;
                 ++i)
                joined += withoutBlanks(lines[i].text);
            const qsizetype at = joined.indexOf(wanted);
            return at >= 0 && at < withoutBlanks(lines[first].text).size();
        };
        // Where it was drawn twice running: a list still filling in moves its rows.
        std::optional<testing::DrawnLine> before;
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                before = found;
                found.reset();
                const std::vector<testing::DrawnLine> lines = testing::drawnLines(root);
                for (std::size_t i = 0; i < lines.size() && !found; ++i)
                    // A tooltip an earlier hover left open shows the text too, but a click closes it.
                    if (root.isAncestorOf(lines[i].widget) &&
                        (startsAt(lines, i) ||
                         (cutShortIn(lines[i].text, wanted) && tipOf(lines[i].widget->toolTip(), text))))
                        found = lines[i];
                return found && before && found->widget == before->widget && found->at == before->at;
            },
            std::chrono::seconds(10)))
            << "nothing draws " << text.toStdString();
        QTest::mouseClick(found->widget, Qt::LeftButton, {}, found->at + QPoint(2, -3));
    }

    // Runs what opens a dialog, sees the dialog with look and closes it, whether it waits in a loop of its own
    // or not.
    void inDialog(const std::function<void()> &open, const std::function<void(QWidget &)> &look) const
    {
        testing::ModalScript script({[&look](QDialog &dialog) {
            look(dialog);
            dialog.reject();
        }});
        open();
        EXPECT_TRUE(testing::waitUntil([&] { return script.remaining() == 0; }, std::chrono::seconds(10)))
            << "no dialog opened";
    }

    static void closeDialogs()
    {
        while (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    }

    QString m_email;
    testing::TestTenant m_tenant;
    QStringList m_staff;
    int m_serial = 0;
};

using Look = std::function<void(QWidget &)>;

// A screen that shows texts of some kinds of record: a page of its own, or one of a record opened from a list (then
// opened for each record in turn), or a dialog opened from a page.
struct Screen
{
    QString name;
    std::vector<Kind> shows;
    bool ofOneRecord = false;
    std::function<void(TextAsTyped &, int record, const Look &)> open;
};

TEST_F(TextAsTyped, EveryScreenShowsTheDataAsTypedAndKeepsAnswering)
{
    // A screen that reads a device for ever takes memory by the gigabyte a second: the watch ends the program long
    // before the machine runs short.
    testing::AnswerWatch watch(std::chrono::seconds(15), qint64(1) << 30);
    watch.step(u"signing in, the dashboard loading"_s);
    startApp();
    // Wide, as a shop's screen: names of the lists are cut short only where they are long.
    m_app->resize(1920, 1080);
    signIn();
    const auto page = [](const QString &location) {
        return [location](TextAsTyped &flow, int, const Look &look) {
            flow.go(location);
            look(flow.window());
        };
    };
    // A record's page, opened by a click on its text of the kind in the list at the location (or in the part of it
    // of that name).
    const auto openedFrom = [](const QString &location, Kind clicked, const QString &list = {}) {
        return [location, clicked, list](TextAsTyped &flow, int record, const Look &look) {
            flow.go(location);
            const QString before = flow.location();
            ASSERT_TRUE(testing::waitUntil([&] { return list.isEmpty() || flow.widget(list); }));
            flow.clickOn(list.isEmpty() ? flow.window() : *flow.widget(list), shown(clicked, record).first());
            ASSERT_TRUE(testing::waitUntil([&] { return flow.location() != before; }));
            look(flow.window());
        };
    };
    const std::vector<Screen> screens{
        {u"la dashboard"_s,
         {Kind::note, Kind::task, Kind::staff, Kind::customer, Kind::operation},
         false,
         page(u"/"_s)},
        {u"la scheda dei ricontatti di un addetto"_s,
         {Kind::operation, Kind::customer},
         true,
         [](TextAsTyped &flow, int record, const Look &look) {
             flow.go(u"/"_s);
             flow.inDialog(
                 [&] { flow.clickOn(*flow.widget(u"dashboardRicontattiCard"_s), shown(Kind::staff, record).first()); },
                 look);
         }},
        {u"la bacheca delle note"_s, {Kind::note}, false, page(u"/notes"_s)},
        {u"una nota"_s, {Kind::note}, true, openedFrom(u"/notes"_s, Kind::note)},
        {u"i colleghi di una nota"_s,
         {Kind::staff},
         false,
         [&openedFrom](TextAsTyped &flow, int, const Look &look) {
             openedFrom(u"/notes"_s, Kind::note)(flow, 0, [](QWidget &) {});
             flow.inDialog([&] { flow.clickOn(flow.window(), u"Aggiungi Colleghi"_s); }, look);
         }},
        {u"i task"_s, {Kind::task, Kind::staff}, false, page(u"/tasks"_s)},
        {u"un task"_s, {Kind::task, Kind::staff}, true, openedFrom(u"/tasks"_s, Kind::task)},
        {u"i clienti"_s, {Kind::customer}, false, page(u"/master-data/customers"_s)},
        {u"un cliente"_s, {Kind::customer}, true, openedFrom(u"/master-data/customers"_s, Kind::customer)},
        {u"l'assistenza"_s, {Kind::customer}, false, page(u"/tickets"_s)},
        {u"un ticket"_s, {Kind::ticket, Kind::customer, Kind::staff}, true, openedFrom(u"/tickets"_s, Kind::customer)},
        {u"la scelta del cliente"_s,
         {Kind::customer},
         false,
         [&openedFrom](TextAsTyped &flow, int, const Look &look) {
             openedFrom(u"/tickets"_s, Kind::customer)(flow, 0, [](QWidget &) {});
             flow.inDialog([&] { QTest::mouseClick(flow.widget(u"customerSelector"_s), Qt::LeftButton); }, look);
         }},
        {u"gli ordini"_s, {Kind::order, Kind::customer}, false, page(u"/orders"_s)},
        {u"un ordine"_s,
         {Kind::order, Kind::customer, Kind::staff},
         true,
         openedFrom(u"/orders"_s, Kind::order, u"customerOrderList"_s)},
        {u"le operazioni"_s, {Kind::customer, Kind::operation}, false, page(u"/operations"_s)},
        {u"un'operazione"_s,
         {Kind::operation, Kind::customer, Kind::staff},
         true,
         openedFrom(u"/operations"_s, Kind::customer)},
        {u"il personale"_s, {Kind::staff}, false, page(u"/master-data/staff"_s)},
        {u"gli addetti di un obiettivo"_s,
         {Kind::staff},
         false,
         [](TextAsTyped &flow, int, const Look &look) {
             flow.go(u"/targets"_s);
             ASSERT_TRUE(testing::waitUntil([&] { return flow.widget(u"openTargetDetail"_s); }));
             flow.widget<QAbstractButton>(u"openTargetDetail"_s)->click();
             ASSERT_TRUE(testing::waitUntil([&] { return flow.location() == u"/targets/detail"_s; }));
             flow.clickOn(flow.window(), u"Avanzamento Addetti"_s);
             look(flow.window());
         }},
        {u"la scelta dell'addetto"_s,
         {Kind::staff},
         false,
         [](TextAsTyped &flow, int, const Look &look) {
             flow.go(u"/"_s);
             flow.inDialog([&] { flow.clickOn(*flow.widget(u"homeQuickActions"_s), u"Operazione"_s); }, look);
         }},
    };
    for (const Screen &screen : screens) {
        for (int record = 0; record < (screen.ofOneRecord ? int(kHostile.size()) : 1); ++record) {
            const QString name = screen.ofOneRecord ? u"%1 (%2)"_s.arg(screen.name, kHostile[record]) : screen.name;
            SCOPED_TRACE(name.toStdString());
            watch.step(name);
            const QList<QStringList> texts =
                textsOf(screen.shows, screen.ofOneRecord ? std::optional(record) : std::nullopt);
            screen.open(*this, record, [&](QWidget &root) { expectShown(root, texts, name); });
        }
    }
}

} // namespace
} // namespace korvan
