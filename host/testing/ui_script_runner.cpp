#include "core/testing/ui_script_runner.h"

#include "core/logging/log.h"
#include "core/widgets/korvan_text_field.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QVariant>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

void UiScriptRunner::startFromEnvironment(QWidget *view)
{
    const QString path = qEnvironmentVariable(kEnvironmentVariable);
    if (path.isEmpty() || !view)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(u"E2E: script not readable: "_s + path);
        return;
    }
    const QJsonArray steps = QJsonDocument::fromJson(file.readAll()).object().value(u"steps"_s).toArray();
    new UiScriptRunner(steps, view, view);
}

UiScriptRunner::UiScriptRunner(QJsonArray steps, QWidget *view, QObject *parent)
    : QObject(parent), m_steps(std::move(steps)), m_view(view)
{
    m_stepStarted = std::chrono::steady_clock::now();
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer.start(100);
}

QWidget *UiScriptRunner::find(const QString &name) const
{
    for (QWidget *widget : m_view->window()->findChildren<QWidget *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

void UiScriptRunner::fail(const QString &why)
{
    m_timer.stop();
    logLine(u"E2E: step %1 failed: %2"_s.arg(m_next + 1).arg(why));
    QCoreApplication::exit(2);
}

void UiScriptRunner::tick()
{
    if (!m_view)
        return m_timer.stop();
    while (m_next < m_steps.size()) {
        const QJsonObject step = m_steps.at(m_next).toObject();
        if (!runStep(step)) {
            if (std::chrono::steady_clock::now() - m_stepStarted > kStepTimeout) {
                // A typed text may be a password: the log names the field, not what was typed into it.
                QJsonObject shown = step;
                if (shown.contains(u"text"_s))
                    shown.insert(u"text"_s, u"…"_s);
                fail(QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact)));
            }
            return;
        }
        logLine(u"E2E: step %1 done"_s.arg(m_next + 1));
        ++m_next;
        m_stepStarted = std::chrono::steady_clock::now();
    }
    m_timer.stop();
}

bool UiScriptRunner::runStep(const QJsonObject &step)
{
    if (step.contains(u"waitFor"_s))
        return find(step.value(u"waitFor"_s).toString()) != nullptr;
    if (step.contains(u"waitProperty"_s)) {
        const QWidget *widget = find(step.value(u"waitProperty"_s).toString());
        return widget && widget->property(step.value(u"property"_s).toString().toUtf8().constData()).toJsonValue()
                             == step.value(u"value"_s);
    }
    if (step.contains(u"waitGone"_s))
        return find(step.value(u"waitGone"_s).toString()) == nullptr;
    if (step.contains(u"set"_s)) {
        QWidget *widget = find(step.value(u"set"_s).toString());
        const QString text = step.value(u"text"_s).toString();
        if (auto *field = qobject_cast<KorvanTextField *>(widget))
            field->setText(text);
        else if (auto *line = qobject_cast<QLineEdit *>(widget))
            line->setText(text);
        else
            return false;
        return true;
    }
    if (step.contains(u"click"_s)) {
        auto *button = qobject_cast<QAbstractButton *>(find(step.value(u"click"_s).toString()));
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
    if (step.contains(u"waitRoute"_s)) {
        const QWidget *content = find(u"routerContent"_s);
        return content && content->property("location").toString() == step.value(u"waitRoute"_s).toString();
    }
    if (step.contains(u"screenshot"_s))
        return m_view->window()->grab().save(step.value(u"screenshot"_s).toString());
    if (step.contains(u"quit"_s)) {
        QCoreApplication::exit(0);
        return true;
    }
    fail(u"unknown step"_s);
    return false;
}

} // namespace korvan
