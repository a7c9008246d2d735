#include "core/widgets/focused_wheel.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace korvan {

namespace {

using namespace Qt::Literals::StringLiterals;

const auto kFilterName = u"korvanFocusedWheel"_s;

// A control whose value the wheel would change; a scroll bar's value is the scrolling itself.
[[nodiscard]] bool changesValueOnWheel(const QWidget &widget)
{
    if (qobject_cast<const QScrollBar *>(&widget))
        return false;
    return qobject_cast<const QComboBox *>(&widget) || qobject_cast<const QAbstractSpinBox *>(&widget) ||
           qobject_cast<const QAbstractSlider *>(&widget);
}

class FocusedWheel final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() != QEvent::Wheel && event->type() != QEvent::Polish) || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // The line inside a spin box or an editable combo box is the control's own.
        QWidget *parent = widget->parentWidget();
        if (!changesValueOnWheel(*widget) && parent && changesValueOnWheel(*parent) && event->type() == QEvent::Wheel)
            widget = parent;
        if (!changesValueOnWheel(*widget))
            return false;
        // A control that the wheel itself gives the focus would have it before its first turn is delivered.
        if (event->type() == QEvent::Polish) {
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (widget->hasFocus())
            return false;
        scrollAncestor(*widget, *static_cast<QWheelEvent *>(event));
        // Taken, so that the application does not hand it up the parents a second time.
        event->accept();
        return true;
    }

private:
    // Handed up the parents as if the control had ignored it, until one takes it (the page's scrolling area):
    // the application passes on only the wheel events of the window system, not one sent again from here.
    static void scrollAncestor(const QWidget &control, const QWheelEvent &wheel)
    {
        QPointF position = wheel.position() + QPointF(control.pos());
        for (QWidget *ancestor = control.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            QWheelEvent passed(position, wheel.globalPosition(), wheel.pixelDelta(), wheel.angleDelta(),
                               wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source());
            passed.ignore();
            QCoreApplication::sendEvent(ancestor, &passed);
            if (passed.isAccepted() || ancestor->isWindow())
                return;
            position += QPointF(ancestor->pos());
        }
    }
};

} // namespace

void takeWheelOnlyWhenFocused(QApplication &application)
{
    if (application.findChild<FocusedWheel *>(kFilterName, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new FocusedWheel(&application);
    filter->setObjectName(kFilterName);
    application.installEventFilter(filter);
}

} // namespace korvan
