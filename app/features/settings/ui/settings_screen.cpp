/*
 * Builds the main settings page as three titled cards of clickable rows with a logout button
 * below, and turns clicks into calls on the callbacks held in m_parts. The constructor creates the
 * widgets first and only then subscribes to the settings holder and asks for the version, because
 * both of those write into widgets that must exist. The single-user box goes round through the
 * holder: a click asks it to toggle, and its changed signal renders the box again. Theme-dependent
 * parts each have a paint function that runs once at the start and again on a theme change.
 */
#include "features/settings/ui/settings_screen.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/plain_label.h"
#include "features/settings/blocs/settings_cubit.h"
#include "features/settings/ui/settings_page_parts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Begins with its own space and bullet, so it can be appended directly: to the dots at first,
// later to the version text.
const QString kVersionHint = u" • Tocca per verificare aggiornamenti"_s;

// An icon drawn in a theme colour, painted again when the theme changes.
QLabel *themedIcon(KorvanIcon icon, std::function<QColor(const KorvanThemeContext &)> colour, QWidget *parent)
{
    auto *label = new PlainLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The theme is looked up inside the function rather than captured, so a later run picks up the
    // colours in force at that time.
    const auto paint = [label, icon, colour = std::move(colour)] {
        label->setPixmap(korvanIconPixmap(icon, 24, colour(KorvanThemeContext::of(label))));
    };
    followKorvanTheme(*label, paint);
    paint();
    return label;
}

// A version lookup that fails leaves the subtitle's dots: the check itself still runs on a tap.
QCoro::Task<std::optional<QString>> versionOrNone(std::function<QCoro::Task<std::optional<QString>>()> source)
{
    // The source is called and awaited inside the try, so a failure at either point gives none. It
    // is taken by value because the coroutine may outlive the call that started it, and its own
    // copy keeps the callable alive until the end.
    try {
        co_return co_await source();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

SettingsEntry::SettingsEntry(const QString &title, const QString &subtitle, KorvanIcon icon, QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint the entry when the pointer enters or leaves, which paintEvent relies on to
    // show and remove the highlight.
    setAttribute(Qt::WA_Hover);
    // A button keeps its natural width by default; an entry narrows with the window and wraps its texts.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets the surrounding layout ask how tall the entry must be at a given width, so a subtitle
    // that wraps to two lines gets a taller row.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // This text is not drawn, since paintEvent fills only the background and the heading label
    // shows the title. It still gives the button a text of its own, for instance for assistive
    // technology.
    setText(title);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(16);
    row->addWidget(themedIcon(icon, &KorvanThemeContext::primary, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *heading = new PlainLabel(title, this);
    heading->setWordWrap(true);
    applyTextStyle(*heading, KorvanThemeContext::of(parent).titleLarge());
    m_subtitle = new PlainLabel(subtitle, this);
    m_subtitle->setWordWrap(true);
    for (QLabel *label : {heading, m_subtitle}) {
        // Mouse events pass through the label to the entry, so a press on the text is a press on
        // the button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    row->addWidget(themedIcon(KorvanIcon::chevronRight, &KorvanThemeContext::secondaryText, this));
}

QSize SettingsEntry::sizeHint() const
{
    return layout()->sizeHint();
}

void SettingsEntry::paintEvent(QPaintEvent *)
{
    // The texts and icons are child labels; the entry itself only shows that it is pointed at or focused.
    if (!underMouse() && !hasFocus())
        return;
    QPainter painter(this);
    // Children are painted after their parent, so the fill lies behind the texts and icons.
    painter.fillRect(rect(), KorvanThemeContext::of(this).theme().hoverColor);
}

// Return and the keypad's Enter click at once. Other keys, Space among them, go to the base class,
// which has its own press and release handling for them.
void SettingsEntry::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        click();
    else
        QAbstractButton::keyPressEvent(event);
}

SettingsScreen::SettingsScreen(SettingsScreenParts parts, QWidget *parent) : QWidget(parent), m_parts(std::move(parts))
{
    // The page is given no way back, so its bar has no back arrow.
    QVBoxLayout *column =
        addSettingsScrollingColumn(this, startSettingsPage(*this, u"settingsScreen"_s, u"Impostazioni"_s, {}));
    // The layout's parent is the centred, width-limited widget. Making it the parent of the cards,
    // titles and logout button keeps them inside the scrolling column.
    QWidget *area = column->parentWidget();

    QWidget *user = buildSection(u"Utente"_s, area);
    addEntry(user, u"Impostazioni Promemoria"_s, u"Notifiche predefinite"_s, KorvanIcon::notifications,
             u"reminder-settings"_s);

    QWidget *company = buildSection(u"Azienda"_s, area);
    addEntry(company, u"Impostazioni Azienda"_s, u"Configura i dati aziendali"_s, KorvanIcon::business,
             u"company-settings"_s);
    addEntry(company, u"Impostazione Negozi"_s, u"Crea o configura i negozi"_s, KorvanIcon::store, u"stores"_s);
    addEntry(company, u"Impostazione Staff / Utenti"_s,
             u"Configura i membri dei negozi o invita nuovi utenti in azienda"_s, KorvanIcon::group, u"staff"_s);

    QWidget *application = buildSection(u"Applicazione"_s, area);
    application->layout()->addWidget(buildSingleUserEntry(application));
    addEntry(application, u"Tema (KORVAN Dark)"_s, u"Configurazione visiva"_s, KorvanIcon::darkMode,
             u"themeSettings"_s);
    // With an empty route name addEntry neither names the row nor connects it to open, so the name
    // and the click handler set here are its only ones. The name follows the same pattern, which
    // means entry() also finds this row under "version".
    m_version = addEntry(application, u"Versione Korvan"_s, u"..."_s + kVersionHint, KorvanIcon::info, QString());
    m_version->setObjectName(u"versionEntry"_s);
    connect(m_version, &QAbstractButton::clicked, this, [this] {
        if (m_parts.checkForUpdates)
            m_parts.checkForUpdates(this);
    });

    for (QWidget *section : {user, company, application}) {
        // The title stands above its card, not in it, so buildSection leaves it in a property for
        // this loop to read: "Utente" is shown as "UTENTE".
        auto *title = new PlainLabel(section->property("sectionTitle").toString().toUpper(), area);
        const auto paint = [title] {
            // The accent reads on a dark page; a light page takes it deeper, or the title would be too faint.
            const KorvanThemeContext theme = KorvanThemeContext::of(title);
            // A factor of 160 divides the colour's brightness by 1.6, so a value of 240 becomes
            // 150.
            const QColor colour = theme.theme().scheme.dark ? theme.accent() : theme.accent().darker(160);
            title->setStyleSheet(
                u"color: %1; font-weight: bold; letter-spacing: 1px;"_s.arg(colour.name(QColor::HexArgb)));
        };
        followKorvanTheme(*title, paint);
        paint();
        column->addSpacing(8);
        column->addWidget(title);
        column->addWidget(section);
    }

    m_logout = new QPushButton(u"Logout"_s, area);
    m_logout->setObjectName(u"logoutButton"_s);
    m_logout->setFlat(true);
    // Reads m_logout when it runs, so the button must be assigned before the first call. The icon
    // is coloured separately because the style sheet's colour applies only to the text.
    const auto paintLogout = [this] {
        const QColor red = KorvanThemeContext::of(m_logout).theme().scheme.error;
        m_logout->setIcon(korvanIcon(KorvanIcon::logout, red));
        m_logout->setStyleSheet(u"color: %1; font-weight: bold;"_s.arg(red.name(QColor::HexArgb)));
    };
    followKorvanTheme(*m_logout, paintLogout);
    paintLogout();
    connect(m_logout, &QPushButton::clicked, this, [this] {
        if (m_parts.signOut)
            m_parts.signOut();
    });
    column->addSpacing(16);
    column->addWidget(m_logout, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Unlike the callbacks, the settings holder is used without a check and must not be null. The
    // direct render below shows the state as it is now, since the signal reports only later
    // changes.
    connect(m_parts.settings.get(), &StateHolder::changed, this, [this] { renderSingleUser(); });
    renderSingleUser();
    showVersion();
}

// Searches all descendants by object name, so "stores" finds "storesEntry". The result is null for
// an unknown route, and also for "singleUser", whose row is a plain widget and not a
// SettingsEntry.
SettingsEntry *SettingsScreen::entry(const QString &routeName) const
{
    return findChild<SettingsEntry *>(routeName + u"Entry"_s);
}

QWidget *SettingsScreen::buildSection(const QString &title, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setProperty(kKorvanRoleProperty, kRoleCard);
    card->setProperty("sectionTitle", title);
    card->setAttribute(Qt::WA_StyledBackground);
    auto *entries = new QVBoxLayout(card);
    entries->setContentsMargins(0, 4, 0, 4);
    entries->setSpacing(0);
    return card;
}

SettingsEntry *SettingsScreen::addEntry(QWidget *card, const QString &title, const QString &subtitle, KorvanIcon icon,
                                        const QString &routeName)
{
    // The cast holds because cards come from buildSection, which gives them a QVBoxLayout.
    auto *entries = static_cast<QVBoxLayout *>(card->layout());
    // A line goes before each row except a card's first. In the application card the single-user
    // row is already there, so the count is 1 when the theme entry arrives and a divider precedes
    // it.
    if (entries->count() > 0)
        entries->addWidget(divider(card));
    auto *line = new SettingsEntry(title, subtitle, icon, card);
    entries->addWidget(line);
    if (!routeName.isEmpty()) {
        line->setObjectName(routeName + u"Entry"_s);
        // The route name is copied into the handler, while the callback is read from m_parts at
        // the click and may be unset.
        connect(line, &QAbstractButton::clicked, this, [this, routeName] {
            if (m_parts.open)
                m_parts.open(routeName);
        });
    }
    return line;
}

namespace {

// A click anywhere on the row is a click on its box, as on the other entries of the page.
class ClickGoesToBox final : public QObject
{
public:
    // The row owns the filter, which therefore lives as long as the row it watches.
    ClickGoesToBox(QWidget *row, QAbstractButton *box) : QObject(row), m_box(box) { row->installEventFilter(this); }

protected:
    // Acts on the left button's release over the row. The row keeps receiving the mouse after a
    // press, so a release may arrive from outside it; the rectangle test lets the user cancel by
    // dragging away. Clicks on the box itself go to the box and not through this filter, so they
    // toggle once.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease ||
            static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        if (static_cast<QWidget *>(watched)->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            m_box->click();
        return true;
    }

private:
    QAbstractButton *m_box;
};

} // namespace

QWidget *SettingsScreen::buildSingleUserEntry(QWidget *card)
{
    // Laid out as the other entries: icon, title and subtitle, the box where their chevron is.
    auto *box = new QWidget(card);
    box->setObjectName(u"singleUserEntry"_s);
    box->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(16);
    row->addWidget(themedIcon(KorvanIcon::person, &KorvanThemeContext::primary, box), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString title = u"Modalità utente singolo (dispositivo personale)"_s;
    auto *heading = new PlainLabel(title, box);
    heading->setWordWrap(true);
    // Left empty here; renderSingleUser fills it before the constructor ends.
    m_singleUserSubtitle = new PlainLabel(box);
    m_singleUserSubtitle->setObjectName(u"singleUserSubtitle"_s);
    m_singleUserSubtitle->setWordWrap(true);
    texts->addWidget(heading);
    texts->addWidget(m_singleUserSubtitle);
    row->addLayout(texts, 1);
    m_singleUser = new QCheckBox(box);
    m_singleUser->setObjectName(u"singleUserBox"_s);
    // The box has no text of its own, so the title is given to it as its accessible name.
    m_singleUser->setAccessibleName(title);
    heading->setBuddy(m_singleUser);
    // The holder hands the new mode to the session itself.
    connect(m_singleUser, &QCheckBox::clicked, this, [this] { m_parts.settings->toggleSingleUserMode(); });
    row->addWidget(m_singleUser);
    new ClickGoesToBox(box, m_singleUser);
    // The texts and the icon pass their clicks on to the row.
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

void SettingsScreen::renderSingleUser()
{
    // setChecked does not emit clicked, the signal that asks the holder to toggle, so rendering
    // cannot start another toggle. It also brings the box back to the holder's mode after a click
    // has flipped it.
    m_singleUser->setChecked(m_parts.settings->state().isSingleUserMode);
    // A missing callback and a session without a staff member both read as "Utente Nessuno
    // selezionato automaticamente". The name is fetched again at each render.
    const std::optional<QString> name = m_parts.currentStaffName ? m_parts.currentStaffName() : std::nullopt;
    m_singleUserSubtitle->setText(u"Utente "_s + name.value_or(u"Nessuno"_s) + u" selezionato automaticamente"_s);
}

void SettingsScreen::showVersion()
{
    if (!m_parts.versionText)
        return;
    // With the screen as context, the result is dropped if the screen is gone by the time it
    // arrives. None keeps the dots, an empty text shows only the invitation to check, and any
    // other text is followed by the hint.
    QCoro::connect(versionOrNone(m_parts.versionText), this, [this](const std::optional<QString> &text) {
        if (text)
            m_version->subtitle()->setText(text->isEmpty() ? u"Verifica disponibilità aggiornamenti"_s
                                                           : *text + kVersionHint);
    });
}

} // namespace korvan
