// The whole program over the stack, signed out and in again in the same run: each sign-in finds the staff of
// its own store where the forms offer them.
#include "core/blocs/session/session_cubit.h"
#include "core/root/korvan_app.h"
#include "core/routes/app_router.h"
#include "core/widgets/korvan_text_field.h"
#include "features/master_data/staff/ui/staff_picker.h"
#include "features/master_data/staff/ui/staff_section.h"
#include "features/tickets/ui/ticket_form_screen.h"

#include "stack_testing.h"
#include "whole_program_test.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

class StaffAfterSignIn : public WholeProgramTest
{
protected:
    template<typename T = QWidget>
    T *shown(const QString &name) const
    {
        for (T *found : m_app->findChildren<T *>(name)) {
            if (found->isVisibleTo(m_app.get()))
                return found;
        }
        return nullptr;
    }

    bool reach(const QString &location)
    {
        const bool reached = testing::waitUntil(
            [&] { return router().location() == location && router().content()->isVisibleTo(m_app.get()); });
        EXPECT_TRUE(reached) << "at " << router().location().toStdString() << ", wanted " << location.toStdString();
        return reached;
    }

    // The sign-in page filled in and sent as its user does.
    void signIn(const testing::TestUser &user)
    {
        ASSERT_TRUE(reach(u"/login"_s));
        for (const auto &[field, text] :
             {std::pair{u"emailField"_s, user.email}, {u"passwordField"_s, user.password}}) {
            auto *typed = shown<KorvanTextField>(field);
            ASSERT_NE(typed, nullptr) << field.toStdString();
            QTest::keyClicks(qobject_cast<QLineEdit *>(typed->editor()), text);
        }
        QTest::mouseClick(shown<QAbstractButton>(u"submitButton"_s), Qt::LeftButton);
        // The program opens where the last session left it.
        ASSERT_TRUE(testing::waitUntil([&] {
            const SessionState &signedIn = session().state();
            return signedIn.status == SessionStatus::authenticated && signedIn.user &&
                   signedIn.user->email == user.email && router().location() != u"/login"_s;
        }));
    }

    // "Logout" on the settings page.
    void signOut()
    {
        router().go(u"/settings"_s);
        ASSERT_TRUE(reach(u"/settings"_s));
        auto *logout = shown<QPushButton>(u"logoutButton"_s);
        ASSERT_NE(logout, nullptr);
        QTest::mouseClick(logout, Qt::LeftButton);
    }

    // The members offered by the "Assegnato A" chips of a new ticket's form, left to right, once they are shown.
    QStringList assignableOnANewTicket()
    {
        const StaffMemberModel me = *session().state().currentStaffMember;
        router().pushNamed(u"ticket-form"_s, {{u"id"_s, u"new"_s}}, {}, RouteExtra(NewRecordExtra{me}));
        if (!reach(u"/tickets/form/new"_s))
            return {};
        auto *form = shown<TicketFormScreen>(u"ticketFormScreen"_s);
        StaffSection *section = form ? form->findChild<StaffSection *>(u"staffSection"_s) : nullptr;
        if (!section)
            return {u"no staff section"_s};
        QStringList offered;
        testing::waitUntil([&] { return !section->chips().empty(); });
        for (const QPushButton *chip : section->chips())
            offered << chip->property("staffId").toString();
        if (offered.isEmpty() && section->emptyLabel()->isVisibleTo(form))
            offered << section->emptyLabel()->text();
        router().pop();
        return offered;
    }
};

TEST_F(StaffAfterSignIn, EachSignInOffersItsStoresStaffOnTheTicketForm)
{
    const testing::TestTenant shop = m_admin->createTenant(u"staffsignin"_s);
    const testing::TestMember clerk = m_admin->createMember(shop, u"user"_s);
    const testing::TestTenant otherShop = m_admin->createTenant(u"staffsignin"_s);
    startApp();

    // The clerk first, then the owner of the same shop, then the owner of another shop, each after a "Logout".
    const struct
    {
        testing::TestUser user;
        QStringList storeStaff;
    } signIns[] = {{clerk.user, {shop.staffId, clerk.staffId}},
                   {shop.user, {shop.staffId, clerk.staffId}},
                   {otherShop.user, {otherShop.staffId}}};
    for (const auto &[user, storeStaff] : signIns) {
        SCOPED_TRACE(user.email.toStdString());
        ASSERT_NO_FATAL_FAILURE(signIn(user));
        EXPECT_EQ(assignableOnANewTicket().join(u", "_s).toStdString(), storeStaff.join(u", "_s).toStdString());
        ASSERT_NO_FATAL_FAILURE(signOut());
    }
}

} // namespace
} // namespace korvan
