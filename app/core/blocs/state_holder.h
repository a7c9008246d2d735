#pragma once

#include "core/lifecycle/coroutine_owner.h"

#include <QObject>

namespace korvan {

// The non-template half of every state holder: Qt cannot declare signals in a template.
class StateHolder : public QObject, public CoroutineOwner
{
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] bool isClosed() const { return m_closed; }

    // A closed holder emits nothing more; its coroutines end at their next await.
    virtual void close() { m_closed = true; }

Q_SIGNALS:
    void changed();

protected:
    [[nodiscard]] bool endsItsCoroutines() const override { return m_closed; }

private:
    bool m_closed = false;
};

} // namespace korvan
