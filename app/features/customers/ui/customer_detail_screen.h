#pragma once

#include "features/customers/models/customer_model.h"

#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace korvan {

class AttachmentsBloc;
class PageAppBar;
class QrUploadDialog;

// One customer as the register listed it: contacts and privacy flag beside the customer's documents,
// with upload from this computer, deletion of the selected files and the phone-upload QR code.
class CustomerDetailScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        std::shared_ptr<AttachmentsBloc> files;
        // The phone-upload page's link for this customer; raises the backend's refusal.
        std::function<QCoro::Task<QUrl>()> uploadLink;
        // The file picked on this computer, none when the choice was cancelled.
        std::function<std::optional<QString>(QWidget *)> pickFile;
        std::function<std::optional<QString>()> companyId;
    };

    CustomerDetailScreen(CustomerModel customer, Services services, std::function<void()> goBack,
                         QWidget *parent = nullptr);

    [[nodiscard]] PageAppBar *appBar() const { return m_bar; }
    [[nodiscard]] QPushButton *uploadButton() const { return m_upload; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    [[nodiscard]] QPushButton *qrButton() const { return m_qr; }
    [[nodiscard]] QListWidget *fileList() const { return m_files; }
    [[nodiscard]] QLabel *privacyBox() const { return m_privacy; }
    [[nodiscard]] QrUploadDialog *qrDialog() const;

private:
    QWidget *buildContacts();
    QWidget *buildDocuments();
    void renderFiles();
    void uploadPicked();
    void showQr();

    CustomerModel m_customer;
    Services m_services;
    PageAppBar *m_bar = nullptr;
    QLabel *m_privacy = nullptr;
    QPushButton *m_upload = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_qr = nullptr;
    QListWidget *m_files = nullptr;
    QLabel *m_noFiles = nullptr;
    QLabel *m_qrError = nullptr;
};

} // namespace korvan
