#include "core/widgets/dialogs/dialog_frame.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

namespace {

constexpr int kTitleIconSize = 24;
constexpr int kBadgeSide = 44;
// Drawn at twice the size, so the disc's edge stays smooth on a screen that scales.
constexpr qreal kBadgeRatio = 2;

// Keeps a dialog that a click outside closes open as the program leaves the front: the toolkit closes every such
// dialog then, which on some platforms the program does for a moment when a dialog over it closes, and that is no
// click outside. A click outside, made with a button held, still closes it.
class KeptWhenLeavingTheFront final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool leavingTheFront = QGuiApplication::applicationState() != Qt::ApplicationActive &&
                                     QGuiApplication::mouseButtons() == Qt::NoButton;
        if (event->type() != QEvent::Close || !leavingTheFront)
            return QObject::eventFilter(watched, event);
        event->ignore();
        return true;
    }
};

QLabel *titleIcon(QDialog &dialog, const DialogTitleIcon &icon)
{
    auto *label = new PlainLabel(&dialog);
    label->setObjectName(QStringLiteral("dialogTitleIcon"));
    if (!icon.badge) {
        setIconPixmap(*label, icon.icon, kTitleIconSize, icon.colour);
        return label;
    }
    QPixmap badge(QSize(kBadgeSide, kBadgeSide) * kBadgeRatio);
    badge.setDevicePixelRatio(kBadgeRatio);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(KorvanThemeContext::of(&dialog).roles().tint(icon.colour));
    painter.drawEllipse(QRectF(0, 0, kBadgeSide, kBadgeSide));
    const qreal inset = (kBadgeSide - kTitleIconSize) / 2.0;
    QPixmap glyph = korvanIconPixmap(icon.icon, int(kTitleIconSize * kBadgeRatio), icon.colour);
    glyph.setDevicePixelRatio(kBadgeRatio);
    painter.drawPixmap(QPointF(inset, inset), glyph);
    painter.end();
    setIconPixmap(*label, icon.icon, badge);
    return label;
}

} // namespace

QVBoxLayout *buildDialogFrame(QDialog &dialog, const QString &title, DialogClose close,
                              std::optional<DialogTitleIcon> icon)
{
    dialog.setModal(true);
    dialog.setWindowTitle(title);
    // Its texts then read on the surface its opener's theme gives it.
    takeOpenersTheme(dialog);
    auto *column = new QVBoxLayout(&dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto *heading = new PlainLabel(title, &dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    const auto restyle = [heading] { applyTextStyle(*heading, KorvanThemeContext::of(heading).titleLarge()); };
    restyle();
    // A dialog left open across a change of the desktop's theme keeps a readable title.
    followKorvanTheme(*heading, restyle);
    if (close == DialogClose::none && !icon) {
        column->addWidget(heading);
        return column;
    }
    auto *header = new QHBoxLayout;
    if (icon)
        header->addWidget(titleIcon(dialog, *icon), 0, Qt::AlignVCenter);
    header->addWidget(heading, 1);
    column->addLayout(header);
    if (close == DialogClose::none)
        return column;
    auto *button = new QToolButton(&dialog);
    button->setObjectName(QStringLiteral("dialogClose"));
    button->setToolTip(QStringLiteral("Chiudi"));
    button->setAccessibleName(QStringLiteral("Chiudi"));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(24, 24));
    setThemedIcon(*button, KorvanIcon::close, [](const KorvanThemeContext &theme) { return theme.secondaryText(); });
    QObject::connect(button, &QToolButton::clicked, &dialog, &QDialog::reject);
    header->addWidget(button, 0, Qt::AlignTop);
    return column;
}

void closeOnClickOutside(QDialog &dialog)
{
    // A popup is handed every click while it is shown, those outside it included, and closes on one of those;
    // closing, the dialog is rejected. Without a frame of the desktop's, it draws the theme's outline of a pop-up.
    dialog.setWindowFlags((dialog.windowFlags() & ~Qt::WindowType_Mask) | Qt::Popup);
    dialog.setAttribute(Qt::WA_NoMouseReplay);
    dialog.setAttribute(Qt::WA_StyledBackground);
    dialog.setProperty(kKorvanRoleProperty, QString::fromLatin1(kRolePopupDialog));
    dialog.installEventFilter(new KeptWhenLeavingTheFront(&dialog));
}

DialogButtons addDialogButtons(QDialog &dialog, QVBoxLayout &column, const QString &actionLabel,
                               const QString &cancelLabel)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    const DialogButtons buttons{.cancel = new QPushButton(cancelLabel, &dialog),
                                .action = new QPushButton(actionLabel, &dialog)};
    for (QPushButton *button : {buttons.cancel, buttons.action}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    column.addLayout(row);
    QObject::connect(buttons.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return buttons;
}

} // namespace korvan
