/*
 * Builds one customer's page from the model it was handed. The contacts column is labels filled
 * once; the documents column is a pane that redraws itself from the shared m_services.files. The
 * constructor builds both columns and then sends the load for this customer's id, so the pane is
 * already listening when the answer arrives. A QR request runs beside that path: showQr() awaits a
 * link, has a thrown refusal turned into text, and ends in either the error label or a dialog that
 * is given the same m_services.files.
 */
#include "features/customers/ui/customer_detail_screen.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "features/attachments/attachments.h"
#include "features/customers/ui/customer_documents_pane.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// How a value that is wider than its column shows: a note's words wrap onto more lines; a phone number or an
// e-mail address, which has no place to break, ends in "…" with the whole of it in its tooltip.
enum class Overflow { wraps, elides };

// A contact's caption with its icon, and the value under it.
QLabel *valueLabel(KorvanIcon icon, const QString &caption, const QString &value, Overflow overflow, QWidget *parent,
                   QVBoxLayout *column)
{
    auto *captionRow = new QHBoxLayout;
    auto *mark = new PlainLabel(parent);
    mark->setPixmap(korvanIconPixmap(icon, 18, KorvanThemeContext::of(parent).roles().mutedText));
    captionRow->addWidget(mark);
    auto *title = new PlainLabel(caption, parent);
    title->setObjectName(u"customerContactCaption"_s);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    captionRow->addWidget(title, 1);
    column->addLayout(captionRow);
    QLabel *text = overflow == Overflow::elides ? new ElidedLabel(value, parent) : new PlainLabel(value, parent);
    text->setWordWrap(overflow == Overflow::wraps);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    return text;
}

// The link, or the failure's text when the backend refused it.
QCoro::Task<std::pair<QUrl, QString>> linkOrFailure(std::function<QCoro::Task<QUrl>()> link)
{
    // A default QUrl is not valid and stays so when link() throws, which is how the caller tells
    // the two outcomes apart. link is taken by value, so the callable lives in the coroutine's
    // frame while the request is awaited.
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
    // The parameters were moved from in the initialiser list, so the name has to come from
    // m_customer.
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

    launch(m_services.files->add(LoadAttachmentsEvent{m_customer.id}));
}

QWidget *CustomerDetailScreen::buildContacts()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    valueLabel(KorvanIcon::phone, u"Telefono"_s, m_customer.phoneNumber, Overflow::elides, box, column);
    valueLabel(KorvanIcon::email, u"Email"_s, m_customer.email.isEmpty() ? u"Non fornita"_s : m_customer.email,
               Overflow::elides, box, column);
    valueLabel(KorvanIcon::edit, u"Note"_s, m_customer.note.isEmpty() ? u"Nessun appunto"_s : m_customer.note,
               Overflow::wraps, box, column);
    m_privacy = new QFrame(box);
    m_privacy->setObjectName(u"customerPrivacy"_s);
    const QColor error = KorvanThemeContext::of(this).theme().scheme.error;
    // One arg() call fills both colours, %2 in the border and in the text. HexArgb writes the tint
    // with its alpha, which a plain name() would drop. The object name in the selector keeps the
    // border and background off the labels inside.
    m_privacy->setStyleSheet(u"QFrame#customerPrivacy { background: %1; border: 1px solid %2; border-radius: 6px; }"
                             u"QLabel { color: %2; font-weight: bold; }"_s.arg(
                                 KorvanThemeContext::of(this).roles().tint(error).name(QColor::HexArgb), error.name()));
    auto *privacyRow = new QHBoxLayout(m_privacy);
    auto *lock = new PlainLabel(m_privacy);
    lock->setPixmap(korvanIconPixmap(KorvanIcon::lock, 18, error));
    privacyRow->addWidget(lock);
    m_privacyText = new PlainLabel(u"PRIVACY: Non disturbare"_s, m_privacy);
    m_privacyText->setWordWrap(true);
    privacyRow->addWidget(m_privacyText, 1);
    // The box is built whatever the flag says, so privacyBox() and privacyText() have something to
    // return; hidden, it takes no room in the column.
    m_privacy->setVisible(m_customer.doNotDisturb);
    column->addWidget(m_privacy);
    column->addStretch();
    return box;
}

QWidget *CustomerDetailScreen::buildDocuments()
{
    m_documents = new CustomerDocumentsPane(m_services.files, m_services.attachments, this);
    // The label goes in at index 2 of the pane's column: heading 0, buttons 1, then this, with the
    // stacked body pushed to 3. Another order in the pane's constructor would move the message,
    // and the cast needs that layout to stay a QVBoxLayout.
    m_qrError = new PlainLabel(m_documents);
    m_qrError->setObjectName(u"customerQrError"_s);
    m_qrError->setStyleSheet(u"color:%1"_s.arg(KorvanThemeContext::of(this).theme().scheme.error.name()));
    m_qrError->setWordWrap(true);
    m_qrError->hide();
    // Under the buttons, where the refused "GENERA QR" was pressed.
    static_cast<QVBoxLayout *>(m_documents->layout())->insertWidget(2, m_qrError);
    connect(m_documents->qrButton(), &QPushButton::clicked, this, [this] { showQr(); });
    return m_documents;
}

void CustomerDetailScreen::showQr()
{
    // Off until the answer comes, so a second press can't start a second request; the callback
    // turns it on again for both outcomes.
    m_documents->qrButton()->setEnabled(false);
    m_qrError->hide();
    // The screen is the context of this connection: if it is gone before the link arrives, the
    // callback isn't run, so the members it uses still exist.
    QCoro::connect(linkOrFailure(m_services.uploadLink), this, [this](const std::pair<QUrl, QString> &answer) {
        m_documents->qrButton()->setEnabled(true);
        if (!answer.first.isValid()) {
            m_qrError->setText(answer.second);
            m_qrError->show();
            return;
        }
        auto *dialog =
            new QrUploadDialog(answer.first.toString(), u"Scatta per "_s + m_customer.name, m_services.files, this);
        // qrDialog() finds the dialog by this name, so the two must change together.
        dialog->setObjectName(u"customerQrDialog"_s);
        deleteOnClose(dialog);
        dialog->open();
    });
}

QPushButton *CustomerDetailScreen::uploadButton() const
{
    return m_documents->uploadButton();
}

QPushButton *CustomerDetailScreen::deleteButton() const
{
    return m_documents->deleteButton();
}

QPushButton *CustomerDetailScreen::qrButton() const
{
    return m_documents->qrButton();
}

QrUploadDialog *CustomerDetailScreen::qrDialog() const
{
    // Null when no dialog of that name exists under the screen.
    return findChild<QrUploadDialog *>(u"customerQrDialog"_s);
}

} // namespace korvan
