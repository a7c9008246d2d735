/*
 * Lists one member's operations of today in a dialog: a title, a line of counts and a scrolling
 * column of button rows. The constructor builds it all in one pass from the summary, which is not
 * kept or read again. A click on a row closes the dialog first and then passes that row's own copy
 * of the operation to the callback.
 */
#include "features/home/ui/ricontatti_member_sheet.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "features/home/ui/dashboard_list_body.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QString memberSheetLine(int todayCount, int monthCount)
{
    // The singular is for exactly one; zero takes the plural, so counts 0 and 5 give "0 ricontatti
    // oggi • (5 nel mese)".
    return u"%1 %2 • (%3 nel mese)"_s.arg(todayCount)
        .arg(todayCount == 1 ? u"ricontatto oggi"_s : u"ricontatti oggi"_s)
        .arg(monthCount);
}

RicontattiMemberSheet::RicontattiMemberSheet(const StaffDailyRicontattiSummary &summary,
                                             std::function<void(const OperationModel &)> onOpen, QWidget *parent)
    : QDialog(parent), m_onOpen(std::move(onOpen))
{
    setObjectName(u"ricontattiMemberSheet"_s);
    QVBoxLayout *column =
        buildDialogFrame(*this, summary.staffName, DialogClose::button,
                         DialogTitleIcon{.icon = KorvanIcon::person, .colour = KorvanThemeContext::of(this).primary()});
    auto *line = new PlainLabel(memberSheetLine(summary.todayCount, summary.monthCount), this);
    line->setObjectName(u"ricontattiSheetLine"_s);
    column->addWidget(line);
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    for (const OperationModel &operation : summary.todayOperations) {
        // A divider goes in front of each row but the first, so three operations make five items
        // and no line hangs at either end.
        if (rows->count() > 0) {
            auto *divider = new QFrame(content);
            divider->setFrameShape(QFrame::HLine);
            rows->addWidget(divider);
        }
        rows->addWidget(operationRow(operation, content));
    }
    // The stretch takes the spare height, which keeps a few rows together at the top instead of
    // spread over the sheet.
    rows->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, so the rows fill the sheet. The content is
    // created without a parent because setWidget() takes ownership of it.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    // Sized to its content, never above three quarters of the window.
    const int available = parent && parent->window() ? parent->window()->height()
                                                     : QGuiApplication::primaryScreen()->availableSize().height();
    // In a window 800 high the cap is 600: content hinting 300 opens the sheet at 420, while
    // content hinting 700 stops at 600 and scrolls.
    setMaximumHeight(available * 3 / 4);
    resize(480, std::min(content->sizeHint().height() + 120, available * 3 / 4));
}

QWidget *RicontattiMemberSheet::operationRow(const OperationModel &operation, QWidget *parent)
{
    const QColor secondary = KorvanThemeContext::of(this).secondaryText();
    QPushButton *row = cardRow(u"ricontattiSheetRow"_s, parent);
    auto *line = new QHBoxLayout(row);
    // The time is shown in the local zone; an operation without a creation time still gets its
    // label, filled with dashes.
    auto *time =
        new PlainLabel(operation.createdAt ? operation.createdAt->toLocalTime().toString(u"HH:mm"_s) : u"--:--"_s, row);
    time->setObjectName(u"ricontattiSheetTime"_s);
    line->addWidget(time);
    auto *texts = new QVBoxLayout;
    auto *customer = new ElidedLabel(operation.customer ? operation.customer->name : u"Cliente non specificato"_s, row);
    customer->setObjectName(u"ricontattiSheetCustomer"_s);
    QFont bold = customer->font();
    bold.setBold(true);
    customer->setFont(bold);
    texts->addWidget(customer);
    auto *chips = new QHBoxLayout;
    // Each detail of the call-back type gets its own chip and the others are skipped, so two
    // call-backs and one other detail give two chips. A missing subtype and an empty one both fall
    // back to the generic label.
    for (const OperationDetailModel &detail : operation.details) {
        if (detail.type != OperationType::ricontatto)
            continue;
        const QString subType = detail.subType.value_or(QString());
        QLabel *chip = colourBadge(subType.isEmpty() ? u"Ricontatto"_s : subType, QColor(0xFF8F00), row);
        chip->setObjectName(u"ricontattiSheetChip"_s);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    texts->addLayout(chips);
    if (!operation.note.trimmed().isEmpty()) {
        auto *note = new PlainLabel(operation.note.trimmed(), row);
        note->setObjectName(u"ricontattiSheetNote"_s);
        note->setWordWrap(true);
        // Caps the wrapped note at two lines, so a long one is cut rather than stretching the row:
        // a line spacing of 17 gives a limit of 36.
        note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 2);
        note->setStyleSheet(u"color: %1; font-style: italic;"_s.arg(secondary.name()));
        texts->addWidget(note);
    }
    line->addLayout(texts, 1);
    auto *chevron = new PlainLabel(row);
    chevron->setPixmap(korvanIconPixmap(KorvanIcon::chevronRight, 18, secondary));
    line->addWidget(chevron);
    // A push button's size hint counts its own text and icon, not a layout placed inside it.
    // Without this minimum the row could be squeezed below its labels, and it is taken here
    // because the layout is now complete.
    row->setMinimumHeight(line->sizeHint().height());
    // The operation is captured by value because the loop's reference points into the caller's
    // summary, which may not live as long as the row. With an empty callback the click just closes
    // the sheet.
    connect(row, &QPushButton::clicked, this, [this, operation] {
        accept();
        if (m_onOpen)
            m_onOpen(operation);
    });
    return row;
}

} // namespace korvan
