#include "top_level_window.h"

#include "host_logic.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#define NOMINMAX
#include <dwmapi.h>
#include <windows.h>
#elif defined(KORVAN_HOST_X11)
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace korvan::host {

namespace {

unsigned dpiOfScreenAt(QPoint origin)
{
    QScreen *screen = QGuiApplication::screenAt(origin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    return static_cast<unsigned>(qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
}

#ifdef Q_OS_WIN
std::optional<std::uint32_t> appsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}
#elif defined(KORVAN_HOST_X11)
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The X11 counterpart of the dark title bar: window managers draw the frame of a window whose
// _GTK_THEME_VARIANT says "dark" in their dark style.
void setThemeVariant(WId window, bool dark)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const xcb_atom_t variant = internAtom(connection, "_GTK_THEME_VARIANT");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return;
    const char *value = dark ? "dark" : "light";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), variant, utf8, 8,
                        static_cast<uint32_t>(std::strlen(value)), value);
    xcb_flush(connection);
}
#endif

} // namespace

TopLevelWindow::TopLevelWindow()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

TopLevelWindow::~TopLevelWindow()
{
    destroyTopLevelWindow();
}

bool TopLevelWindow::createTopLevelWindow(const QString &title, QPoint origin, QSize size)
{
    destroyTopLevelWindow();
    setWindowTitle(title);
    // Qt places windows in device-independent pixels: the DPI-scaled rectangle is divided back by
    // the screen's pixel ratio, which leaves only the scaling Qt does not do itself.
    const PixelRect physical = scaleForDpi(origin, size, dpiOfScreenAt(origin));
    const QScreen *screen =
        QGuiApplication::screenAt(origin) ? QGuiApplication::screenAt(origin) : QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    // The origin is where the frame's corner goes, as for a native window; the size is the client area's.
    // Moved before the native window exists, Qt keeps the position for the frame once the window manager
    // has drawn one.
    resize(qRound(physical.width / ratio), qRound(physical.height / ratio));
    move(qRound(physical.x / ratio), qRound(physical.y / ratio));
    m_created = true;
    applySystemTheme();
    return onWindowCreated();
}

void TopLevelWindow::destroyTopLevelWindow()
{
    if (!m_created)
        return;
    m_created = false;
    onWindowDestroyed();
    hide();
}

bool TopLevelWindow::showTopLevelWindow()
{
    showNormal();
    Q_EMIT shown();
    return isVisible();
}

void TopLevelWindow::attachChildContent(QWidget *child)
{
    m_child = child;
    auto *fill = layout() ? layout() : new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(child);
    child->setFocus();
}

void TopLevelWindow::closeEvent(QCloseEvent *event)
{
    destroyTopLevelWindow();
    event->accept();
    if (m_quitWhenClosed)
        QCoreApplication::quit();
}

void TopLevelWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_child)
        m_child->setFocus();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange)
        applySystemTheme();
    QWidget::changeEvent(event);
}

void TopLevelWindow::applySystemTheme()
{
#ifdef Q_OS_WIN
    if (const std::optional<bool> dark = darkTitleBarFor(appsUseLightTheme())) {
        const BOOL useDark = *dark ? TRUE : FALSE;
        DwmSetWindowAttribute(reinterpret_cast<HWND>(winId()), 20, &useDark, sizeof(useDark));
    }
#elif defined(KORVAN_HOST_X11)
    // Qt of this release does not report the desktop's colour scheme; its palette follows it.
    const QPalette palette = QGuiApplication::palette();
    setThemeVariant(winId(), isDarkPalette(palette.color(QPalette::Window), palette.color(QPalette::WindowText)));
#endif
}

} // namespace korvan::host
