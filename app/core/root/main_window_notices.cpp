/*
 * Shows a notice in a snack bar while the root widget lives; before it is set, or after it is
 * destroyed, only the text is logged.
 */
#include "core/root/main_window_notices.h"

#include "core/logging/log.h"
#include "core/widgets/snack_bar.h"

namespace korvan {

void MainWindowNotices::tell(const QString &text, const QColor &background, std::chrono::milliseconds duration) const
{
    if (m_root)
        SnackBar::show(m_root->window(), text, background, duration);
    else
        logLine(text);
}

} // namespace korvan
