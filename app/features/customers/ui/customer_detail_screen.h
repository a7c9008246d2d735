#pragma once

#include "features/attachments/ui/attachment_services.h"
#include "features/customers/models/customer_model.h"

#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace korvan {

class AttachmentsBloc;
class PageAppBar;
class QrUploadDialog;
class SharedAttachmentsSection;

// One customer as the register listed it: contacts and privacy flag beside the customer's documents,
// in the files card, and the QR code of the customer's phone-upload page.
class CustomerDetailScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        std::shared_ptr<AttachmentsBloc> files;
        // The phone-upload page's link for this customer; raises the backend's refusal.
        std::function<QCoro::Task<QUrl>()> uploadLink;
        AttachmentServices attachments;
    };

    CustomerDetailScreen(CustomerModel customer, Services services, std::function<void()> goBack,
                         QWidget *parent = nullptr);

    [[nodiscard]] PageAppBar *appBar() const { return m_bar; }
    [[nodiscard]] QPushButton *uploadButton() const { return m_upload; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    [[nodiscard]] QPushButton *qrButton() const { return m_qr; }
    [[nodiscard]] SharedAttachmentsSection *filesCard() const { return m_filesCard; }
    [[nodiscard]] QLabel *privacyBox() const { return m_privacy; }
    [[nodiscard]] QrUploadDialog *qrDialog() const;

private:
    QWidget *buildContacts();
    QWidget *buildDocuments();
    void showQr();

    CustomerModel m_customer;
    Services m_services;
    PageAppBar *m_bar = nullptr;
    QLabel *m_privacy = nullptr;
    QPushButton *m_upload = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_qr = nullptr;
    SharedAttachmentsSection *m_filesCard = nullptr;
    QLabel *m_qrError = nullptr;
};

} // namespace korvan
