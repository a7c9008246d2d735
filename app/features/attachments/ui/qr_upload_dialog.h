#pragma once

#include "core/time/clock.h"

#include <QDialog>

#include <memory>

class QLabel;

namespace korvan {

class AttachmentsBloc;

// The QR code of a record's phone-upload link, with a live count of the files that arrive while it is open.
// The count comes from the record's attachments holder, which its realtime stream keeps current: the dialog
// reads its files when it opens and follows every change while it is open.
class QrUploadDialog final : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kExplanation =
        QStringLiteral("Inquadra questo codice con la fotocamera del tuo telefono per scattare e caricare i documenti "
                       "direttamente qui.");
    static inline const QString kWaiting = QStringLiteral("In attesa di file...");
    static inline const QString kCloseLabel = QStringLiteral("Chiudi");
    static constexpr int kQrSide = 200;

    // `link` is what the code carries; `holder` the record's files, saved and pending.
    QrUploadDialog(QString link, const QString &title, std::shared_ptr<AttachmentsBloc> holder,
                   QWidget *parent = nullptr, std::shared_ptr<Clock> clock = Clock::system());
    // The same with the record's file count given when the dialog opens and told through showFileCount.
    QrUploadDialog(QString link, const QString &title, int initialCount, QWidget *parent = nullptr,
                   std::shared_ptr<Clock> clock = Clock::system());

    // The record's files now; a rise shows the news, a fall (files removed on the desktop) only lowers
    // the count, never below 0.
    void showFileCount(int count);

    [[nodiscard]] int initialCount() const { return m_initialCount; }
    [[nodiscard]] int received() const;
    [[nodiscard]] QString statusText() const;
    // Empty while hidden.
    [[nodiscard]] QString noteText() const;
    [[nodiscard]] const QImage &qrImage() const { return m_qrImage; }

    [[nodiscard]] static QString receivedText(int received);
    [[nodiscard]] static QString alreadyPresentText(int initialCount);
    [[nodiscard]] static QString newFileText(int received);

private:
    void refresh();

    std::shared_ptr<AttachmentsBloc> m_holder;
    QString m_data;
    int m_initialCount = 0;
    int m_count = 0;
    std::shared_ptr<Clock> m_clock;
    QImage m_qrImage;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_note = nullptr;
};

} // namespace korvan
