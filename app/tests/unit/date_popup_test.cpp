#include "core/blocs/launch.h"
#include "features/customer_orders/blocs/customer_order_list_cubit.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/ui/customer_order_list_screen.h"
#include "features/operations/ui/operation_filter_sheet.h"
#include "features/tasks/ui/task_form_screen.h"
#include "features/tickets/ui/ticket_shipping_modal.h"

#include "fake_task_form_access.h"
#include "modal_script.h"
#include "param_names.h"
#include "requests_in_flight.h"
#include "ticket_shipping_fakes.h"

#include <supabase/client.h>

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Opens the field's calendar as a click on its arrow does, types the digits into the month's days and presses
// Enter: no typed date shows, and the day stays the one the field had.
void typeIntoTheOpenCalendar(QDateTimeEdit &field, const QString &digits)
{
    const std::string before = field.date().toString(Qt::ISODate).toStdString();
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(field.width() - 6, field.height() / 2));
    QCalendarWidget *calendar = field.calendarWidget();
    ASSERT_TRUE(calendar->isVisible()) << "the calendar did not open";
    auto *days = calendar->findChild<QWidget *>(u"qt_calendar_calendarview"_s);
    days->setFocus();
    QTest::keyClicks(days, digits);
    for (const QLabel *typed : calendar->findChildren<QLabel *>())
        EXPECT_FALSE(typed->isVisible()) << typed->text().toStdString();
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(calendar->selectedDate().toString(Qt::ISODate).toStdString(), before);
    calendar->window()->close();
    EXPECT_EQ(field.date().toString(Qt::ISODate).toStdString(), before);
}

class DatePopupTest;

// A date field with a popup calendar, opened where the program opens it, at a day well after the first one allowed.
struct DateField
{
    const char *name;
    // Opens the field's page or dialog over the host and runs check on the field while it is open.
    std::function<void(DatePopupTest &test, const std::function<void(QDateTimeEdit &)> &check)> open;
};

void PrintTo(const DateField &row, std::ostream *out)
{
    *out << row.name;
}

class DatePopupTest : public testing::TaskFormFixture, public ::testing::WithParamInterface<DateField>
{
public:
    using TaskFormFixture::open;

    QWidget host;
    testing::ShippingBench bench;
    std::shared_ptr<supabase::Client> client =
        std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s);

protected:
    void SetUp() override
    {
        // As the program runs: the Italian short format is the one the toolkit's typed-date editor misread.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        host.resize(900, 700);
        host.show();
    }
    void TearDown() override
    {
        EXPECT_TRUE(testing::waitForRequestsToEnd(*client));
        QLocale::setDefault(m_locale);
    }

private:
    const QLocale m_locale;
};

// The shipment's "Data Documento", stored with the document: today, a year either side allowed.
void shipmentDate(DatePopupTest &test, const std::function<void(QDateTimeEdit &)> &check)
{
    TicketShippingCubit cubit(test.bench.services(), {testing::shippable("t1")});
    TicketShippingModal modal(&cubit, {u"t1"_s}, &test.host);
    modal.show();
    check(*modal.findChild<QDateEdit *>(u"docDate"_s));
}

// The task's "Scadenza", a month from today, today the first day allowed.
void taskDueDate(DatePopupTest &test, const std::function<void(QDateTimeEdit &)> &check)
{
    TaskModel task;
    task.id = u"t1"_s;
    task.title = u"Inventario"_s;
    task.storeId = u"here"_s;
    task.dueDate = QDateTime(QDate::currentDate().addDays(30), QTime(9, 0));
    TaskFormScreen screen(test.open(task, task.id), {}, &test.host);
    screen.show();
    screen.findChild<QPushButton *>(u"pickDueDateButton"_s)->click();
    auto *due = screen.findChild<QDateTimeEdit *>(u"dueDateEdit"_s);
    ASSERT_NE(due, nullptr);
    check(*due);
}

// The operations' "Personalizzato..." range, from 2020 on.
void operationsRange(DatePopupTest &test, const std::function<void(QDateTimeEdit &)> &check)
{
    testing::ModalScript script({[&check](QDialog &range) {
        for (QDateEdit *field : range.findChildren<QDateEdit *>())
            check(*field);
        range.reject();
    }});
    (void)OperationFilterSheet::pickDays(&test.host, QDate(2026, 12, 17), QDate(2026, 12, 20), QDate(2026, 12, 31));
    EXPECT_EQ(script.remaining(), 0U);
}

// The order list's "Filtra Date", from 2023 on.
void ordersRange(DatePopupTest &test, const std::function<void(QDateTimeEdit &)> &check)
{
    const CompanyIdSource company = [] { return std::optional(u"co"_s); };
    auto cubit = std::make_shared<CustomerOrderListCubit>(
        std::make_shared<CustomerOrdersRepository>(test.client, company), company);
    CustomerOrderListScreen screen(cubit, {}, {}, &test.host);
    screen.show();
    testing::ModalScript script({[&check](QDialog &range) {
        for (QDateEdit *field : range.findChildren<QDateEdit *>())
            check(*field);
        range.reject();
    }});
    screen.dateButton()->click();
    EXPECT_EQ(script.remaining(), 0U);
    cubit->close();
}

// Digits typed into an open calendar never make a date of them: the toolkit's typed-date editor read the Italian
// short format as a first-century year and moved the day to the first one allowed.
TEST_P(DatePopupTest, DigitsTypedIntoTheOpenCalendarLeaveTheDayAsItWas)
{
    int checked = 0;
    GetParam().open(*this, [&checked](QDateTimeEdit &field) {
        ++checked;
        typeIntoTheOpenCalendar(field, u"0503"_s);
    });
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Fields, DatePopupTest,
                         ::testing::Values(DateField{"shipment document date", shipmentDate},
                                           DateField{"task due date", taskDueDate},
                                           DateField{"operations custom range", operationsRange},
                                           DateField{"order list date filter", ordersRange}),
                         testing::CaseName());

} // namespace
} // namespace korvan
