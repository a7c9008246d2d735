#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace korvan {

// The desktop's page for a public location (phone upload, its success page, financing form): those pages
// live on the public address and are opened there in the system browser; this page says so, shows the
// address, opens it again on request and leads back.
class BrowserHandoffPage final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Pagina aperta nel browser");
    static inline const QString kOpened = QStringLiteral("Questa pagina si usa nel browser: l'abbiamo aperta lì.");
    static inline const QString kNotOpened =
        QStringLiteral("Non è stato possibile aprire il browser: copia l'indirizzo qui sotto in un browser.");
    static inline const QString kOpenAgainLabel = QStringLiteral("Apri di nuovo nel browser");
    static inline const QString kBackLabel = QStringLiteral("Torna indietro");

    struct Actions
    {
        // Opens the address; false when nothing on the desktop took it.
        std::function<bool(const QUrl &)> open;
        std::function<void()> goBack;
    };

    // Opens the address at once.
    BrowserHandoffPage(QUrl address, Actions actions, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *openAgainButton() const { return m_openAgain; }
    [[nodiscard]] QPushButton *backButton() const { return m_back; }
    [[nodiscard]] QString statusText() const;

private:
    void openInBrowser();

    QUrl m_address;
    Actions m_actions;
    QLabel *m_status = nullptr;
    QPushButton *m_openAgain = nullptr;
    QPushButton *m_back = nullptr;
};

} // namespace korvan
