#pragma once

#include "features/attachments/attachments.h"
#include "features/customers/models/customer_model.h"

#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace korvan {

class AttachmentsBloc;
class PageAppBar;
class CustomerDocumentsPane;
class QrUploadDialog;

// One customer as the register listed it: contacts and privacy flag beside the customer's documents,
// and the QR code of the customer's phone-upload page.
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
    [[nodiscard]] CustomerDocumentsPane *documents() const { return m_documents; }
    [[nodiscard]] QPushButton *uploadButton() const;
    [[nodiscard]] QPushButton *deleteButton() const;
    [[nodiscard]] QPushButton *qrButton() const;
    [[nodiscard]] QFrame *privacyBox() const { return m_privacy; }
    [[nodiscard]] QLabel *privacyText() const { return m_privacyText; }
    [[nodiscard]] QrUploadDialog *qrDialog() const;

private:
    QWidget *buildContacts();
    QWidget *buildDocuments();
    void showQr();

    CustomerModel m_customer;
    Services m_services;
    PageAppBar *m_bar = nullptr;
    QFrame *m_privacy = nullptr;
    QLabel *m_privacyText = nullptr;
    CustomerDocumentsPane *m_documents = nullptr;
    QLabel *m_qrError = nullptr;
};

} // namespace korvan
