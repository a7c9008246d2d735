#pragma once

#include <QPalette>

namespace korvan::testing {

// Stands in for the desktop's light or dark colour scheme, for the tests and the test build of the
// program. Qt gives a program the desktop's palette through its platform theme, which a program
// cannot change; but the application style polishes that palette before the program sees it, so a
// style that polishes it into the dark one makes QGuiApplication::setPalette(QPalette()) yield what a
// dark desktop would give. A switch is then announced as Qt announces a platform theme change: the
// application palette is resolved again (the colours the program set itself stay) and every window
// gets QEvent::ThemeChange.
enum class DesktopScheme { light, dark };

// Switches the desktop to the scheme; the first call puts the stand-in style on the application.
void switchDesktopScheme(DesktopScheme scheme);

// The palette a dark desktop hands its programs.
[[nodiscard]] QPalette darkDesktopPalette();

} // namespace korvan::testing
