#include "core/widgets/busy_icon_button.h"

#include "core/widgets/progress_spinner.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPixmap>

#include <algorithm>

namespace korvan {

namespace {

const char *const kIdleIcon = "korvanIdleIcon";
const char *const kIconSpinner = "korvanIconSpinner";
// What Qt's styles leave between a button's icon and its text.
constexpr int kIconTextGap = 4;

// Where the style draws the icon of a button whose icon and text are centred together.
QPoint iconPosition(const QAbstractButton &button)
{
    const int content =
        button.iconSize().width() + kIconTextGap + button.fontMetrics().horizontalAdvance(button.text());
    return {std::max(0, (button.width() - content) / 2), (button.height() - button.iconSize().height()) / 2};
}

// Keeps the spinner over the icon's place as the button is resized.
class IconSpinnerPlacement final : public QObject
{
public:
    IconSpinnerPlacement(QAbstractButton *button, ProgressSpinner *spinner) : QObject(spinner), m_spinner(spinner)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            m_spinner->move(iconPosition(*static_cast<QAbstractButton *>(watched)));
        return false;
    }

private:
    ProgressSpinner *m_spinner;
};

} // namespace

bool isButtonIconBusy(const QAbstractButton &button)
{
    const auto *spinner = button.findChild<ProgressSpinner *>(QLatin1String(kIconSpinner));
    return spinner && !spinner->isHidden();
}

void setButtonIconBusy(QAbstractButton *button, bool busy)
{
    auto *spinner = button->findChild<ProgressSpinner *>(QLatin1String(kIconSpinner));
    const bool wasBusy = spinner && !spinner->isHidden();
    button->setEnabled(!busy);
    if (busy == wasBusy)
        return;
    if (busy) {
        if (!spinner) {
            spinner =
                new ProgressSpinner(button->iconSize().height(), button->palette().color(QPalette::ButtonText), button);
            spinner->setObjectName(QLatin1String(kIconSpinner));
            new IconSpinnerPlacement(button, spinner);
        }
        button->setProperty(kIdleIcon, button->icon());
        // A blank of the icon's size keeps the text where it stood.
        QPixmap blank(button->iconSize());
        blank.fill(Qt::transparent);
        button->setIcon(QIcon(blank));
        spinner->move(iconPosition(*button));
        spinner->show();
        return;
    }
    spinner->hide();
    button->setIcon(button->property(kIdleIcon).value<QIcon>());
}

} // namespace korvan
