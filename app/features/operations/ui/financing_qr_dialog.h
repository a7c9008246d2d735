#pragma once

#include "core/time/clock.h"
#include "features/operations/models/financing_translations.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace supabase {
class Client;
class RealtimeChannel;
} // namespace supabase

namespace korvan {

class PublicAddress;

// The customer answers the financing questions on their own phone: the dialog shows the QR code of the
// public page for a new session, listens on that session's broadcast topic, acknowledges each "submit" and
// hands the note text it rebuilt from the answers to the operation editor. Nothing is stored on the way.
class FinancingQrDialog final : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Dati Finanziamento");
    static inline const QString kSubtitle = QStringLiteral("Raccolta via smartphone cliente");
    static inline const QString kExplanation =
        QStringLiteral("Fai inquadrare questo codice al cliente con la fotocamera del suo telefono.");
    static inline const QString kLanguagesNotice =
        QStringLiteral("🌐 Il cliente potrà scegliere la lingua (IT, EN, FR, ES, AR, UK, RU, MK, SQ)");
    static inline const QString kWaiting = QStringLiteral("In attesa che il cliente compili i dati...");
    static inline const QString kCopyLabel = QStringLiteral("Copia Link");
    static inline const QString kCopiedLabel = QStringLiteral("Link Copiato!");
    static inline const QString kCancelLabel = QStringLiteral("Annulla");
    static inline const QString kReceived = QStringLiteral("Dati ricevuti con successo! 🎉");
    static inline const QString kInsertedNotice =
        QStringLiteral("I dati sono stati automaticamente inseriti nel campo note dell'operazione.");
    static inline const QString kCloseLabel = QStringLiteral("Chiudi (Dati inseriti nelle note)");
    static inline const QString kNotAvailable = QStringLiteral("N/D");
    static constexpr int kQrSide = 210;
    static constexpr std::chrono::milliseconds kCopiedFor{2000};

    // Called with the note text of each answer received while the dialog is open.
    using NoteCallback = std::function<void(const QString &noteText)>;

    // Listens through the program's backend client, which must outlive the dialog.
    FinancingQrDialog(supabase::Client &client, const PublicAddress &address, NoteCallback onDataReceived,
                      QWidget *parent = nullptr, std::shared_ptr<Clock> clock = Clock::system());
    ~FinancingQrDialog() override;

    [[nodiscard]] const QString &sessionId() const { return m_sessionId; }
    [[nodiscard]] const QUrl &deepLinkUrl() const { return m_deepLinkUrl; }
    [[nodiscard]] const QImage &qrImage() const { return m_qrImage; }
    [[nodiscard]] bool hasReceived() const { return m_received; }
    // Whether the session's channel is joined, so that answers reach the dialog.
    [[nodiscard]] bool isListening() const;
    // Marital status, occupation, income and language as the received view shows them.
    [[nodiscard]] QStringList shownValues() const;
    [[nodiscard]] QPushButton *copyButton() const { return m_copy; }
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }

    void done(int result) override;

private:
    void stopListening();
    void onSubmit(const QJsonObject &payload);
    void showAnswers(const FinancingAnswers &answers);
    void copyLink();
    QWidget *buildWaitingView();
    QWidget *buildReceivedView();
    QHBoxLayout *buildActions();

    supabase::Client &m_client;
    QPointer<supabase::RealtimeChannel> m_channel;
    NoteCallback m_onDataReceived;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<ClockTimer> m_copiedTimer;
    QString m_sessionId;
    QUrl m_deepLinkUrl;
    QImage m_qrImage;
    bool m_received = false;
    QStackedWidget *m_views = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_close = nullptr;
    QList<QLabel *> m_values;
};

} // namespace korvan
