#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace korvan {

// Where korvanapp:// links arrive while the program runs (from the host's deep-link plug-in, which
// a second start of the program also reaches). A password link's fragment is kept here until the
// set-password screen takes it; it is handed over once and never written to the log. A link to one of
// the program's pages (an order label's, for one) is handed to the router as that page's location.
class DeepLinkInbox final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] bool hasPasswordFragment() const { return m_fragment.has_value(); }
    [[nodiscard]] std::optional<QString> takePasswordFragment();

public Q_SLOTS:
    void receive(const QString &link);

Q_SIGNALS:
    void passwordLinkArrived();
    void pageLinkArrived(const QString &location);

private:
    std::optional<QString> m_fragment;
};

} // namespace korvan
