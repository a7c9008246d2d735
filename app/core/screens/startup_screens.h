#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace korvan {

// Shown while the session is initial.
class LoadingScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingScreen(QWidget *parent = nullptr);
};

// Shown when the session load failed; the button asks the session for a new load.
class SessionErrorScreen final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kFallbackMessage = QStringLiteral("Errore nella connessione");
    static inline const QString kRetryLabel = QStringLiteral("Riprova a connetterti");

    explicit SessionErrorScreen(QWidget *parent = nullptr);

    // None or empty shows the fallback message.
    void setMessage(const std::optional<QString> &message);
    [[nodiscard]] QString message() const;

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *m_message = nullptr;
    QPushButton *m_retry = nullptr;
};

} // namespace korvan
