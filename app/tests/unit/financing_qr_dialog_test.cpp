// The financing dialog on its own (answers arriving are driven end to end on the stack): the session's
// link, the copy action and the two views' texts.
#include "core/config/public_address.h"
#include "core/time/manual_clock.h"
#include "features/operations/ui/financing_qr_dialog.h"

#include "shown_icons.h"

#include <supabase/client.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace korvan;
using namespace Qt::Literals::StringLiterals;

namespace {

// Nothing listens there: the channel never joins, which the dialog survives.
class FinancingQrDialogTest : public ::testing::Test
{
protected:
    // A member of the fixture, so it outlives the dialogs, which are locals of the test bodies.
    supabase::Client m_offline{QUrl(u"http://127.0.0.1:9"_s), u"key"_s};
};

TEST_F(FinancingQrDialogTest, EachOpeningIsANewSessionLinkedOnThePublicAddress)
{
    const PublicAddress address(QUrl(u"https://shop.example"_s));
    FinancingQrDialog first(m_offline, address, {});
    FinancingQrDialog second(m_offline, address, {});
    // The version 4 form: the third group starts with 4, the fourth with 8, 9, a or b. Lower case
    // without braces, the id goes into the link below as it stands.
    static const QRegularExpression uuid(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    EXPECT_TRUE(uuid.match(first.sessionId()).hasMatch()) << first.sessionId().toStdString();
    EXPECT_NE(first.sessionId(), second.sessionId());
    EXPECT_EQ(first.deepLinkUrl().toString(), u"https://shop.example/financing/"_s + first.sessionId());
    EXPECT_FALSE(first.qrImage().isNull());
    // Opening a dialog must not claim a joined channel or received answers by itself.
    EXPECT_FALSE(first.isListening());
    EXPECT_FALSE(first.hasReceived());
}

TEST_F(FinancingQrDialogTest, CopyLinkPutsTheLinkOnTheClipboardAndSaysSoForTwoSeconds)
{
    // Moved by hand, so the two seconds pass without real waiting.
    auto clock = std::make_shared<ManualClock>();
    FinancingQrDialog dialog(m_offline, PublicAddress(QUrl(u"http://127.0.0.1:54321"_s)), {}, nullptr, clock);
    // Children of a window not yet shown count as invisible, so without this the check on the
    // close button would pass whatever the dialog did.
    dialog.show();
    EXPECT_EQ(dialog.copyButton()->text(), FinancingQrDialog::kCopyLabel);
    EXPECT_EQ(korvan::testing::iconOf(dialog.copyButton()), KorvanIcon::contentCopy);
    EXPECT_FALSE(dialog.closeButton()->isVisible());
    dialog.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), dialog.deepLinkUrl().toString());
    EXPECT_EQ(dialog.copyButton()->text(), FinancingQrDialog::kCopiedLabel);
    // 1999 ms is one short of the two seconds, so the copied label still stands; the next
    // millisecond reaches 2000 and brings the first label back.
    clock->advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(dialog.copyButton()->text(), FinancingQrDialog::kCopiedLabel);
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(dialog.copyButton()->text(), FinancingQrDialog::kCopyLabel);
    EXPECT_EQ(korvan::testing::iconOf(dialog.copyButton()), KorvanIcon::contentCopy);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(FinancingQrDialogTest, CancelClosesWithNothingReceived)
{
    QStringList notes;
    FinancingQrDialog dialog(m_offline, PublicAddress(QUrl(u"http://127.0.0.1:54321"_s)),
                             [&notes](const QString &text) { notes.append(text); });
    dialog.show();
    auto *cancel = dialog.findChild<QPushButton *>(u"financingCancel"_s);
    // Stops the test here if the object name no longer matches, before a null button is clicked.
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The callback takes a note's text, so an empty list means cancelling handed nothing over.
    EXPECT_TRUE(notes.isEmpty());
}

} // namespace
