#include "core/di/service_locator.h"
#include "core/root/main_window_notices.h"
#include "core/widgets/snack_bar.h"
#include "features/tickets/ticket_shipping_services.h"

#include "holder_test_support.h"
#include "program_services.h"

#include <supabase/client.h>

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The program's main window, its screens' root inside it, and the registry as the program's start makes it.
class MainWindowNoticesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing::registerProgramServices(std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s));
        (new QVBoxLayout(&mainWindow))->addWidget(root);
        sl().get<MainWindowNotices>()->showIn(root);
        mainWindow.resize(900, 700);
        mainWindow.show();
    }
    void TearDown() override { sl().reset(); }

    QWidget mainWindow;
    QWidget *root = new QWidget;
    QWidget otherWindow;
};

// Where the user may be when a shipment ends after its sheet closed: at another program, or at another window of
// this one. Either way the outcome is on the main window.
TEST_F(MainWindowNoticesTest, TheShipmentsOutcomeIsOnTheMainWindowInFrontOrNot)
{
    struct Case
    {
        const char *name;
        QWidget *inFront;
    };
    for (const Case &test : {Case{"anotherProgram", nullptr}, Case{"anotherWindow", &otherWindow}}) {
        SCOPED_TRACE(test.name);
        if (test.inFront)
            test.inFront->show();
        QApplication::setActiveWindow(test.inFront);
        ticketShippingServices().tell(u"Spedizione salvata, DDT n. 12"_s, false);
        const SnackBar *bar = SnackBar::current(&mainWindow);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->text(), u"Spedizione salvata, DDT n. 12"_s);
        EXPECT_EQ(SnackBar::current(&otherWindow), nullptr);
        delete bar;
    }
}

} // namespace
} // namespace korvan
