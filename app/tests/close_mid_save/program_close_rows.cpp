#include "core/di/service_locator.h"
#include "core/lifecycle/units_in_flight.h"
#include "core/root/program_closer.h"

#include "closing_mid_save.h"
#include "requests_in_flight.h"
#include "ticket_rows.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// The program's main window closed while a save runs on one of its pages: the window stays, saying that it saves,
// and the program ends only once the unit has ended. The rows are those of the table; their check is made at the
// very moment the window closes, when the program would end.
class ClosingTheProgramMidSave : public ClosingMidSave
{};

// Reads what the stack lacks at the moment the close reaches the window itself, past the program's own guard.
class EndOfTheProgram final : public QObject
{
public:
    EndOfTheProgram(ClosingMidSave &test, const SavingPage &row) : m_test(test), m_row(row) {}

    [[nodiscard]] const std::optional<QStringList> &missingAtTheEnd() const { return m_missing; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            m_missing = m_row.missing(m_test);
        return false;
    }

private:
    ClosingMidSave &m_test;
    const SavingPage &m_row;
    std::optional<QStringList> m_missing;
};

TEST_P(ClosingTheProgramMidSave, TheWholeUnitArrivesBeforeTheProgramEnds)
{
    const SavingPage &row = GetParam();
    auto units = std::make_shared<UnitsInFlight>();
    sl().registerSingleton<UnitsInFlight>(units);
    QWidget window;
    window.resize(1000, 900);
    const ProgramCloser closer(&window, units);
    EndOfTheProgram end(*this, row);
    window.installEventFilter(&end);
    const QPointer<QWidget> page = row.open(*this, &window);
    ASSERT_TRUE(page);
    window.show();
    ASSERT_TRUE(waitForRequestsToEnd(*client));

    relay->setRules([held = row.closesDuring](const QString &method, const QString &path) {
        return LoopbackProxy::Rule{.hold = (method + u' ' + path).contains(held)};
    });
    row.save(*this, page);
    ASSERT_TRUE(waitUntil([&] { return relay->holds(row.closesDuring); }))
        << "never asked: " << row.closesDuring.toStdString();
    relay->setRules({});

    window.close();
    EXPECT_TRUE(waitUntil([&] { return closer.savingNotice() != nullptr; }));
    EXPECT_TRUE(window.isVisible()) << "the window closed with the save on its way";
    EXPECT_FALSE(end.missingAtTheEnd());
    const auto *text = window.findChild<QLabel *>(u"programSavingText"_s);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), u"Salvataggio in corso..."_s);

    relay->releaseHeld();
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    ASSERT_TRUE(end.missingAtTheEnd()) << "the window never closed";
    EXPECT_EQ(end.missingAtTheEnd()->join(u", "_s).toStdString(), "");
    EXPECT_TRUE(waitForRequestsToEnd(*client));
}

INSTANTIATE_TEST_SUITE_P(Program, ClosingTheProgramMidSave,
                         ::testing::Values(SavingPage{"ShippingSheetWhileTheNumberIsDrawn", shippingSheet, ship,
                                                      u"/rest/v1/rpc/get_next_sequence"_s, shippedAndPrinted},
                                           SavingPage{"ShippingSheetWhileTheShipmentIsStored", shippingSheet, ship,
                                                      u"POST /rest/v1/shipping_documents"_s, shippedAndPrinted}),
                         rowName);

} // namespace
} // namespace korvan::testing
