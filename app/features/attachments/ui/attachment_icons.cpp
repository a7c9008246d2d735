/*
 * Draws the attachment icons from small vector outlines held in the code and wraps them as
 * pixmaps, icons or ready-made tool buttons. An icon value is turned into its outline, which goes
 * with a size and a colour to outlinePixmap. The button builder stands apart: it takes a finished
 * QIcon, so icons from elsewhere fit it too.
 */
#include "features/attachments/ui/attachment_icons.h"

#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"

#include <QToolButton>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

QString outline(AttachmentIcon icon)
{
    // Each outline is a bare SVG fragment with no root element, its coordinates within a square of
    // 24 units. The paint is written as 'C', not as a real colour, and the wanted colour travels
    // beside it, so a new shape should follow the same form. There is no default case, which lets
    // the compiler warn about an enumerator left out.
    switch (icon) {
    case AttachmentIcon::image:
        return u"<rect x='3' y='4' width='18' height='16' rx='2' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M5 18l5-6 4 4 2-2 3 4z' fill='C'/><circle cx='16' cy='9' r='1.8' fill='C'/>"_s;
    case AttachmentIcon::file:
        return u"<path d='M6 2h9l5 5v15H6z' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M15 2v5h5' fill='none' stroke='C' stroke-width='2'/>"_s;
    case AttachmentIcon::folder:
        return u"<path d='M3 6h6l2 2h10v11H3z' fill='none' stroke='C' stroke-width='2'/>"_s;
    case AttachmentIcon::addPhoto:
        return u"<path d='M3 8h4l2-3h5l2 3h2v12H3z' fill='none' stroke='C' stroke-width='2'/>"
               "<circle cx='11' cy='13' r='3' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M20 2v6M17 5h6' stroke='C' stroke-width='2'/>"_s;
    case AttachmentIcon::qrCode:
        return u"<path d='M3 3h7v7H3zM14 3h7v7h-7zM3 14h7v7H3z' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M14 14h3v3h-3zM18 18h3v3h-3zM18 14h3v2h-3zM14 19h2v2h-2z' fill='C'/>"_s;
    case AttachmentIcon::download:
        return u"<path d='M12 3v12M7 10l5 5 5-5M4 20h16' fill='none' stroke='C' stroke-width='2'/>"_s;
    // The two rotation arrows mirror each other about x = 12: the start 8 becomes 16, the
    // horizontal steps change sign and the arc's sweep flag goes from 1 to 0. An edit to one needs
    // the same mirroring in the other.
    case AttachmentIcon::rotateLeft:
        return u"<path d='M8 8a7 7 0 1 1-2 6' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M4 4v5h5' fill='none' stroke='C' stroke-width='2'/>"_s;
    case AttachmentIcon::rotateRight:
        return u"<path d='M16 8a7 7 0 1 0 2 6' fill='none' stroke='C' stroke-width='2'/>"
               "<path d='M20 4v5h-5' fill='none' stroke='C' stroke-width='2'/>"_s;
    case AttachmentIcon::previous:
        return u"<path d='M15 4l-8 8 8 8' fill='none' stroke='C' stroke-width='2'/>"_s;
    case AttachmentIcon::next:
        return u"<path d='M9 4l8 8-8 8' fill='none' stroke='C' stroke-width='2'/>"_s;
    case AttachmentIcon::crop:
        return u"<path d='M6 2v16h16M2 6h16v16' fill='none' stroke='C' stroke-width='2'/>"_s;
    }
    // Reached only by a value outside the enumeration, which gives a null string.
    return {};
}

} // namespace

QPixmap attachmentIconPixmap(AttachmentIcon icon, int size, const QColor &colour)
{
    return outlinePixmap(outline(icon), size, colour);
}

// Colour comes before size here, the reverse of the pixmap function, so that the size can have a
// default.
QIcon attachmentIcon(AttachmentIcon icon, const QColor &colour, int size)
{
    // The icon holds this single pixmap, and QIcon does not enlarge a pixmap beyond its own size,
    // so a bigger button needs a bigger size here.
    return QIcon(attachmentIconPixmap(icon, size, colour));
}

QToolButton *attachmentIconButton(const QIcon &icon, const QString &tip, const QString &name, QWidget *parent)
{
    // The parent owns the button through Qt's object tree; the caller still has to connect its
    // click.
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize({24, 24});
    button->setToolTip(plainToolTip(tip));
    button->setAutoRaise(true);
    return button;
}

} // namespace korvan
