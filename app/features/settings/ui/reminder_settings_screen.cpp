/*
 * Shows the reminder rules as cards, with a floating button that opens the dialog for a new one.
 * Data runs in a circle: taps call the cubit, the cubit changes its state, and render() rebuilds
 * the cards and picks one of three stacked pages. The cards keep no state of their own, so the
 * cubit's list alone decides what is on view. Failures also appear in a snack bar, over whatever
 * page is current.
 */
#include "features/settings/ui/reminder_settings_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/floating_button.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/settings/blocs/reminder_defaults_cubit.h"
#include "features/settings/ui/new_reminder_dialog.h"
#include "features/settings/ui/reminder_channel_look.h"
#include "features/settings/ui/settings_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// These are positions in the stacked layout, so the constructor has to insert the pages in this
// order.
constexpr int kBusyPage = 0;
constexpr int kEmptyPage = 1;
constexpr int kListPage = 2;
// Room under the last card so the floating button never covers its delete button.
constexpr int kRoomForButton = 80;

// Shown when there are no rules and no load is running, which includes a first load that failed.
QWidget *emptyPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    auto *icon = new PlainLabel(page);
    icon->setAlignment(Qt::AlignCenter);
    const auto paint = [icon] {
        const QColor grey = KorvanThemeContext::of(icon).secondaryText();
        icon->setPixmap(korvanIconPixmap(KorvanIcon::notificationsOff, 64, grey));
    };
    // Following the theme covers later changes only by repainting then; the direct call after it
    // gives the icon its first picture. The hint below is coloured in the same two steps.
    followKorvanTheme(*icon, paint);
    paint();
    column->addWidget(icon);
    auto *title = new PlainLabel(u"Nessun promemoria predefinito."_s, page);
    title->setStyleSheet(u"font-weight: bold; font-size: 16px;"_s);
    auto *hint = new PlainLabel(
        u"Aggiungi una regola per ricevere in automatico le notifiche quando ti viene assegnato un task."_s, page);
    const auto paintHint = [hint] {
        hint->setStyleSheet(u"color: %1;"_s.arg(KorvanThemeContext::of(hint).secondaryText().name(QColor::HexArgb)));
    };
    followKorvanTheme(*hint, paintHint);
    paintHint();
    for (QLabel *label : {title, hint}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    column->addStretch(1);
    return page;
}

// Makes one card from a rule as it is now. It is never updated afterwards: a changed list gets new
// cards from render().
QWidget *ruleCard(const ReminderDefaultModel &rule, ReminderDefaultsCubit &cubit, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"reminderCard"_s);
    card->setProperty(kKorvanRoleProperty, kRoleCard);
    card->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 8, 12);
    row->setSpacing(16);

    const bool push = rule.isPush();
    const QColor colour = reminderChannelColour(push);
    auto *icon = new PlainLabel(card);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(korvanIconPixmap(reminderChannelIcon(push), 22, colour));
    // The same colour at 15 percent opacity lies behind the icon. A radius of 20 on a 40 by 40
    // label makes the background a full circle.
    QColor circle = colour;
    circle.setAlphaF(0.15f);
    icon->setStyleSheet(u"background: %1; border-radius: 20px;"_s.arg(circle.name(QColor::HexArgb)));
    row->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *when = new PlainLabel(friendlyTime(rule.minutesBefore), card);
    when->setObjectName(u"reminderWhen"_s);
    when->setStyleSheet(u"font-weight: bold;"_s);
    auto *how = new PlainLabel(push ? u"Tramite Notifica App"_s : u"Tramite Email"_s, card);
    how->setObjectName(u"reminderChannel"_s);
    texts->addWidget(when);
    texts->addWidget(how);
    // The stretch of 1 gives the texts the spare width and pushes the delete button to the right
    // edge.
    row->addLayout(texts, 1);

    auto *remove = new QToolButton(card);
    remove->setObjectName(u"deleteReminderButton"_s);
    remove->setAutoRaise(true);
    remove->setToolTip(u"Elimina"_s);
    remove->setIconSize(QSize(24, 24));
    remove->setIcon(korvanIcon(KorvanIcon::trash, KorvanThemeContext::of(parent).theme().scheme.error));
    // The id is copied because the rule belongs to the cubit's list, which the delete replaces
    // while the card may still exist. The cubit is held by reference: the card sits inside the
    // screen, and the screen's shared pointer keeps the cubit alive.
    QObject::connect(remove, &QToolButton::clicked, card,
                     [&cubit, id = rule.id.value_or(QString())] { launch(cubit.deleteReminder(id)); });
    row->addWidget(remove);
    return card;
}

} // namespace

// Builds the three pages and the button first, then listens to the cubit, and only then starts the
// load, so that no state arrives before the widgets render() uses exist.
ReminderSettingsScreen::ReminderSettingsScreen(std::shared_ptr<ReminderDefaultsCubit> cubit,
                                               std::function<void()> goBack, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit))
{
    QVBoxLayout *outer =
        startSettingsPage(*this, u"reminderSettingsScreen"_s, u"Preferenze Promemoria"_s, std::move(goBack));

    auto *body = new QWidget(this);
    outer->addWidget(body, 1);
    m_pages = new QStackedLayout(body);
    m_pages->insertWidget(kBusyPage, centredProgressSpinner(40, body));
    m_pages->insertWidget(kEmptyPage, emptyPage(body));
    auto *listPage = new QWidget(body);
    auto *listOuter = new QVBoxLayout(listPage);
    listOuter->setContentsMargins(0, 0, 0, 0);
    m_list = addSettingsScrollingColumn(listPage, listOuter);
    m_list->setContentsMargins(16, 16, 16, kRoomForButton);
    // This stretch stays the last item for good: it keeps a short list at the top, and render()
    // counts on it when placing cards.
    m_list->addStretch(1);
    m_pages->insertWidget(kListPage, listPage);

    m_add = new QPushButton(u"Aggiungi"_s, this);
    m_add->setObjectName(u"addReminderButton"_s);
    // Dark ink on the orange: white on it would be too faint to read.
    m_add->setIcon(korvanIcon(KorvanIcon::addAlert, QColor(0xFF1F1F1F)));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setStyleSheet(u"QPushButton { background: #FF9800; color: #1F1F1F; font-weight: bold; border: none;"
                         " border-radius: 16px; padding: 12px 20px; } QPushButton:hover { background: #FB8C00; }"_s);
    // The button is in no layout, so it has to be given its size here.
    m_add->adjustSize();
    connect(m_add, &QPushButton::clicked, this, [this] { openNewRuleDialog(); });
    FloatingButtonPlacement::keepOnTop(m_add, this);

    // With the screen as context, the connection ends when the screen is destroyed, even if the
    // cubit lives on in another holder.
    connect(m_cubit.get(), &StateHolder::changed, this, [this] {
        render();
        const ReminderDefaultsState &state = m_cubit->state();
        // A refused add is followed at once by a reload that clears the message, so the text has
        // to be shown while the failure is the current state.
        if (state.status == ReminderDefaultsStatus::failure && state.errorMessage)
            SnackBar::show(this, *state.errorMessage, KorvanThemeContext::of(this).theme().scheme.error);
    });
    // The untouched state is empty but not loading, so this call picks the empty page; the load
    // then sets the loading status before it first waits, and that brings up the spinner.
    render();
    launch(m_cubit->loadReminders());
}

// Collects the cards into a list of its own, so render() can take them out of the layout while
// looping. The trailing stretch has no widget and is skipped.
QList<QWidget *> ReminderSettingsScreen::cards() const
{
    QList<QWidget *> list;
    for (int i = 0; i < m_list->count(); ++i) {
        if (QWidget *card = m_list->itemAt(i)->widget())
            list.append(card);
    }
    return list;
}

void ReminderSettingsScreen::openNewRuleDialog()
{
    auto *dialog = new NewReminderDialog(this);
    deleteOnClose(dialog);
    // The choice is read while the dialog still exists and passed on by value, so the request does
    // not need the dialog after it closes. A cancelled dialog never gets here and changes nothing.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const ReminderChoice choice = dialog->choice();
        launch(m_cubit->addReminder(choice.channel, choice.minutesBefore));
    });
    // Returns at once instead of waiting for an answer, which is why the result is taken from the
    // accepted signal.
    dialog->open();
}

void ReminderSettingsScreen::render()
{
    const ReminderDefaultsState &state = m_cubit->state();
    // Cards are made anew: a list of a few rules, changed only by the user's own taps. The old ones go
    // later, since the tap that changed the list may still be running inside one of them.
    for (QWidget *card : cards()) {
        // Deletion is deferred, so the old card must leave the layout now: otherwise cards() would
        // still report it and it would stand beside its replacement. Hiding it keeps it from being
        // drawn until then.
        m_list->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    // Inserting at count - 1 puts each card just before the stretch: with the stretch alone the
    // count is 1 and the first card goes to 0, the next to 1, so the cubit's order is kept.
    for (const ReminderDefaultModel &rule : state.reminders)
        m_list->insertWidget(m_list->count() - 1, ruleCard(rule, *m_cubit, m_list->parentWidget()));
    // The spinner appears only when there is nothing to show; a load or an add with rules already
    // present leaves the list in view.
    if (state.status == ReminderDefaultsStatus::loading && state.reminders.isEmpty())
        m_pages->setCurrentIndex(kBusyPage);
    else
        m_pages->setCurrentIndex(state.reminders.isEmpty() ? kEmptyPage : kListPage);
}

} // namespace korvan
