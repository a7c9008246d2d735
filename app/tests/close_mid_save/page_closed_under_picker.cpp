/*
 * Opens a dialog over a page, has the router leave that page and lets the held request go on, then
 * fails the test if the dialog is still there. A dialog that blocks its opener is watched by a
 * timer inside its own event loop, one that does not block by waiting on a guarded pointer. Either
 * way a dialog that outlives its page is still dismissed, so the run can go on.
 */
#include "page_closed_under_picker.h"

#include "features/master_data/staff/ui/staff_selector_card.h"
#include "features/master_data/staff/ui/staff_selector_modal.h"

#include "closing_mid_save.h"
#include "modal_script.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace korvan::testing {

using namespace Qt::Literals::StringLiterals;

void closeThePageUnderItsPicker(ClosingMidSave &test, QWidget *page, const std::function<void()> &open,
                                const std::function<bool(QDialog &)> &answer)
{
    // Turns null once the page is freed, so the poll can ask about a page that may be gone.
    const QPointer<QWidget> shown = page;
    bool outlived = false;
    ModalScript picker({[&](QDialog &waiting) {
        test.router->go(u"/"_s);
        test.relay->releaseHeld();
        // Polled from the picker's own loop; a picker that goes with its page takes the poll along.
        auto *poll = new QTimer(&waiting);
        QObject::connect(poll, &QTimer::timeout, &waiting, [&, poll, dialog = &waiting] {
            // Closed: out of sight at once, freed once no dialog waits.
            if (shown && shown->isVisible())
                return;
            outlived = true;
            // False means the picker cannot be answered yet, and the next tick, 5 ms later, tries
            // again.
            if (answer(*dialog))
                poll->stop();
        });
        poll->start(5);
    }});
    // Returns only once the picker is done, so the script above has to be in place first.
    open();
    EXPECT_EQ(picker.dialogsSeen(), 1) << "nothing opened over the page";
    EXPECT_FALSE(outlived) << "the picker outlived its page, and its answer went to a page that was gone";
}

bool closeWithNothing(QDialog &sheet)
{
    sheet.reject();
    return true;
}

void closeThePageUnderItsSheet(ClosingMidSave &test, const std::function<QDialog *()> &open)
{
    const QPointer<QDialog> sheet = open();
    ASSERT_TRUE(sheet && sheet->isVisible()) << "nothing opened over the page";
    test.router->go(u"/"_s);
    test.relay->releaseHeld();
    EXPECT_TRUE(waitUntil([&sheet] { return !sheet; }))
        << "the sheet outlived its page, and its answer would go to a page that was gone";
    if (sheet)
        closeWithNothing(*sheet);
}

void closeThePageUnderItsStaffPicker(ClosingMidSave &test, QWidget *page, QAbstractButton *button)
{
    closeThePageUnderItsPicker(
        test, page, [button] { button->click(); },
        [](QDialog &picker) {
            // Once the staff is shown.
            const std::vector<StaffSelectorCard *> &cards = static_cast<StaffSelectorModal &>(picker).cards();
            if (cards.empty())
                return false;
            cards.front()->click();
            return true;
        });
}

} // namespace korvan::testing
