#include "features/customers/ui/customer_detail_screen.h"

#include "core/data/app_exception.h"
#include "core/widgets/page_app_bar.h"
#include "features/attachments/blocs/attachments_bloc.h"
#include "features/attachments/ui/qr_upload_dialog.h"
#include "features/attachments/ui/shared_attachments_section.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel *valueLabel(const QString &caption, const QString &value, QWidget *parent, QVBoxLayout *column)
{
    auto *title = new QLabel(caption, parent);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto *text = new QLabel(value, parent);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    return text;
}

// The link, or the failure's text when the backend refused it.
QCoro::Task<std::pair<QUrl, QString>> linkOrFailure(std::function<QCoro::Task<QUrl>()> link)
{
    QUrl url;
    QString failure;
    try {
        url = co_await link();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    co_return std::pair(url, failure);
}

} // namespace

CustomerDetailScreen::CustomerDetailScreen(CustomerModel customer, Services services, std::function<void()> goBack,
                                           QWidget *parent)
    : QWidget(parent), m_customer(std::move(customer)), m_services(std::move(services))
{
    setObjectName(u"customerDetailScreen"_s);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_bar = new PageAppBar(m_customer.name, std::move(goBack), this);
    page->addWidget(m_bar);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->addWidget(buildContacts(), 1);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    body->addWidget(line);
    body->addWidget(buildDocuments(), 2);
    page->addLayout(body, 1);

    QCoro::connect(m_services.files->add(LoadAttachmentsEvent{m_customer.id}), this, [] {});
}

QWidget *CustomerDetailScreen::buildContacts()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    valueLabel(u"Telefono"_s, m_customer.phoneNumber, box, column);
    valueLabel(u"Email"_s, m_customer.email.isEmpty() ? u"Non fornita"_s : m_customer.email, box, column);
    valueLabel(u"Note"_s, m_customer.note.isEmpty() ? u"Nessun appunto"_s : m_customer.note, box, column);
    m_privacy = new QLabel(u"PRIVACY: Non disturbare"_s, box);
    m_privacy->setObjectName(u"customerPrivacy"_s);
    m_privacy->setStyleSheet(u"background:#ffebee;color:#c62828;border:1px solid #c62828;border-radius:6px;"
                             u"padding:8px;font-weight:bold;"_s);
    m_privacy->setVisible(m_customer.doNotDisturb);
    column->addWidget(m_privacy);
    column->addStretch();
    return box;
}

QWidget *CustomerDetailScreen::buildDocuments()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    auto *heading = new QLabel(u"DOCUMENTI"_s, box);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    auto *buttons = new QHBoxLayout;
    m_upload = new QPushButton(u"CARICA FILE"_s, box);
    m_upload->setObjectName(u"customerUploadFile"_s);
    m_delete = new QPushButton(u"ELIMINA FILE"_s, box);
    m_delete->setObjectName(u"customerDeleteFiles"_s);
    m_qr = new QPushButton(u"GENERA QR"_s, box);
    buttons->addWidget(m_upload);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_qr);
    buttons->addStretch();
    column->addLayout(buttons);
    m_qrError = new QLabel(box);
    m_qrError->setStyleSheet(u"color:#c62828"_s);
    m_qrError->setWordWrap(true);
    m_qrError->hide();
    column->addWidget(m_qrError);
    connect(m_qr, &QPushButton::clicked, this, [this] { showQr(); });

    m_filesCard =
        new SharedAttachmentsSection({.parentId = m_customer.id, .label = m_customer.name, .customerId = m_customer.id},
                                     m_services.files, m_services.attachments, box);
    column->addWidget(m_filesCard, 1);
    // The page's own buttons drive the files card, so picking and deleting follow one road.
    connect(m_upload, &QPushButton::clicked, m_filesCard->addFilesButton(), &QPushButton::click);
    connect(m_delete, &QPushButton::clicked, m_filesCard->deleteButton(), &QToolButton::click);
    const auto follow = [this] {
        const AttachmentsState &state = m_services.files->state();
        m_delete->setEnabled(!state.selectedFiles.empty());
        m_upload->setEnabled(m_filesCard->addFilesButton()->isEnabled());
    };
    connect(m_services.files.get(), &StateHolder::changed, this, follow);
    follow();
    return box;
}

void CustomerDetailScreen::showQr()
{
    m_qr->setEnabled(false);
    m_qrError->hide();
    QCoro::connect(linkOrFailure(m_services.uploadLink), this, [this](const std::pair<QUrl, QString> &answer) {
        m_qr->setEnabled(true);
        if (!answer.first.isValid()) {
            m_qrError->setText(answer.second);
            m_qrError->show();
            return;
        }
        auto *dialog =
            new QrUploadDialog(answer.first.toString(), u"Scatta per "_s + m_customer.name, m_services.files, this);
        dialog->setObjectName(u"customerQrDialog"_s);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
}

QrUploadDialog *CustomerDetailScreen::qrDialog() const
{
    return findChild<QrUploadDialog *>(u"customerQrDialog"_s);
}

} // namespace korvan
