#include "top_level_window.h"

#include "host_logic.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#define NOMINMAX
#include <windows.h>
#include <dwmapi.h>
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
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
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
    const QScreen *screen = QGuiApplication::screenAt(origin) ? QGuiApplication::screenAt(origin)
                                                               : QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    setGeometry(qRound(physical.x / ratio), qRound(physical.y / ratio), qRound(physical.width / ratio),
                qRound(physical.height / ratio));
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
#else
    // Elsewhere the window manager draws the frame from the desktop's own theme; the flag is kept
    // on the window so the application can match it.
    const QPalette palette = QGuiApplication::palette();
    setProperty("systemPrefersDark", isDarkPalette(palette.color(QPalette::Window), palette.color(QPalette::WindowText)));
#endif
}

} // namespace korvan::host
