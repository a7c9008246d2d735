#pragma once

#include "core/lifecycle/asks_before_leaving.h"
#include "core/widgets/forms/record_form_builder.h"
#include "core/widgets/icon_text_line.h"
#include "core/widgets/korvan_icons.h"
#include "features/attachments/attachments.h"
#include "features/customers/customer_section.h"
#include "features/operations/blocs/operation_form_state.h"
#include "features/operations/ui/operation_line_services.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace korvan {

class AppLifecycle;
class AttachmentsBloc;
class KorvanTextField;
class OperationDetailsListCubit;
class OperationDetailsSection;
class OperationFormCubit;
class PageAppBar;
class ProgressSpinner;
class SharedAttachmentsSection;

// The answers of the question asked when the page is left with edits not yet written.
enum class UnsavedChangesAction { cancel, discard, saveAndClose };

// The page on which one operation is created or edited: customer and reference, internal note (into which
// the financing questionnaire's answers are merged), service lines, files and status. The operation saves
// itself while the user works; the bar tells whether it is saving, has pending edits or when it was saved.
class OperationFormScreen final : public QWidget, public AsksBeforeLeaving
{
    Q_OBJECT
public:
    static constexpr int kWideWidth = 1400;
    static constexpr int kMediumWidth = 900;

    struct Services
    {
        std::shared_ptr<OperationFormCubit> form;
        std::shared_ptr<OperationDetailsListCubit> lines;
        OperationLineServices lineServices;
        // None: the customer card holds only the reference.
        std::optional<CustomerSectionServices> customers;
        // None: the page shows no files card.
        std::shared_ptr<AttachmentsBloc> files;
        AttachmentServices attachments;
        AppLifecycle *lifecycle = nullptr;
        // Runs the financing questionnaire over the page, handing on the note text of each answer as it arrives.
        std::function<void(QWidget *parent, std::function<void(const QString &noteText)> onDataReceived)> askFinancing;
        // Leaves the page.
        std::function<void()> close;
    };

    // Asks what to do with edits not yet written when the page is left; the program's dialog by default.
    using LeaveQuestion = std::function<UnsavedChangesAction(QWidget *parent)>;

    OperationFormScreen(Services services, std::optional<QString> id, std::optional<OperationModel> operation,
                        QWidget *parent = nullptr);
    ~OperationFormScreen() override;

    // The back arrow and the system's back action: held and asked about while edits are pending.
    void requestLeave();
    // The program is closing: the same question as the back arrow's, when edits are pending.
    [[nodiscard]] bool askBeforeClosingProgram() override;
    // Whether the save was started: one that is to close the page on an operation without lines asks first.
    bool saveOperation(bool close);
    // The status sheet, over the page; a chosen status marks the operation changed.
    QDialog *openStatusSheet();
    void receiveFinancing();
    void setLeaveQuestion(LeaveQuestion question) { m_leaveQuestion = std::move(question); }

    [[nodiscard]] PageAppBar *appBar() const { return m_bar; }
    // The page shown, with only a progress indicator, while a stored operation is being read.
    [[nodiscard]] QWidget *loadingPage() const { return m_loading; }
    [[nodiscard]] QLabel *autoSaveText() const { return m_indicatorText; }
    [[nodiscard]] QLabel *autoSaveIcon() const { return m_indicatorIcon; }
    [[nodiscard]] QWidget *autoSaveIndicator() const { return m_indicator; }
    [[nodiscard]] QToolButton *saveButton() const { return m_save; }
    [[nodiscard]] QToolButton *deleteButton() const { return m_delete; }
    [[nodiscard]] QPushButton *statusChip() const { return m_statusChip; }
    [[nodiscard]] QPushButton *saveAndCloseButton() const { return m_saveAndClose; }
    [[nodiscard]] QPushButton *financingButton() const { return m_financing; }
    [[nodiscard]] KorvanTextField *referenceField() const { return m_reference; }
    [[nodiscard]] QPlainTextEdit *noteField() const { return m_note; }
    [[nodiscard]] OperationDetailsSection *detailsSection() const { return m_details; }
    [[nodiscard]] SharedCustomerSection *customerSection() const { return m_customer; }
    [[nodiscard]] SharedAttachmentsSection *filesCard() const { return m_filesCard; }
    // The creation and last-change times, each after its glyph; hidden while the operation has none.
    [[nodiscard]] IconTextLine createdStamp() const { return m_created; }
    [[nodiscard]] IconTextLine modifiedStamp() const { return m_modified; }
    // The card titles in the order they are laid out: row by row, left to right.
    [[nodiscard]] QStringList cardOrder() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildCard(const QString &title, KorvanIcon icon, const QColor &colour, QWidget *content,
                       QWidget *control = nullptr);
    void buildCards(QWidget *body);
    void layoutCards(int width);
    void render();
    void renderIndicator(const OperationFormState &state);
    void renderTimestamps(const OperationFormState &state);
    // The operation is ready for the first time: the fields and the lines show it, and edits count from now.
    void showReadyOperation();
    // Both texts go to the operation together, on every change and before leaving; not before the fields show
    // the operation, so that filling them is no edit.
    void flushShownTexts();
    void chooseCustomer(const CustomerModel &customer);
    void reactToState();
    [[nodiscard]] bool askEmptyDetails();
    // Asks what to do with the pending edits and starts it; false when the answer was to stay.
    bool askAboutUnsavedEdits();
    void confirmDelete();
    [[nodiscard]] QCoro::Task<std::optional<QString>> quickSave();
    // What the files card is given: the operation's id, its customer's name and its customer, as they are now.
    [[nodiscard]] AttachmentsSectionInputs filesInputs();

    Services m_services;
    // Opened on a stored operation (by its id or with its record), not on a new one.
    bool m_opensStored = false;
    bool m_synced = false;
    bool m_closeAfterSave = false;
    bool m_closed = false;
    std::optional<QString> m_toldFailure;
    int m_layoutClass = -1;

    QStackedLayout *m_pages = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_editor = nullptr;
    PageAppBar *m_bar = nullptr;
    ProgressSpinner *m_indicatorSpinner = nullptr;
    QWidget *m_indicator = nullptr;
    QLabel *m_indicatorIcon = nullptr;
    QLabel *m_indicatorText = nullptr;
    QToolButton *m_save = nullptr;
    QToolButton *m_delete = nullptr;
    QPushButton *m_statusChip = nullptr;
    QPushButton *m_saveAndClose = nullptr;
    ProgressSpinner *m_saveAndCloseSpinner = nullptr;
    QPushButton *m_financing = nullptr;
    std::unique_ptr<RecordFormBuilder<OperationModel>> m_fields;
    KorvanTextField *m_reference = nullptr;
    QPlainTextEdit *m_note = nullptr;
    SharedCustomerSection *m_customer = nullptr;
    OperationDetailsSection *m_details = nullptr;
    SharedAttachmentsSection *m_filesCard = nullptr;
    IconTextLine m_created;
    IconTextLine m_modified;
    QWidget *m_body = nullptr;
    QGridLayout *m_grid = nullptr;
    QWidget *m_customerCard = nullptr;
    QWidget *m_notesCard = nullptr;
    QWidget *m_detailsCard = nullptr;
    QWidget *m_filesCardFrame = nullptr;
    // A card's title and glyph, drawn in its hue as the theme in force reads it.
    struct CardHeader
    {
        QLabel *title = nullptr;
        QLabel *icon = nullptr;
        KorvanIcon glyph;
        QColor hue;
    };
    QList<CardHeader> m_cardHeaders;
    LeaveQuestion m_leaveQuestion;
};

// The editor's status colours (the list's cards have their own): success green, waiting for action orange, waiting for support blue, failure red,
// draft grey.
[[nodiscard]] QColor operationEditorStatusColour(OperationStatus status);

// The question of the unsaved edits, as a dialog of three answers; closing it answers cancel.
[[nodiscard]] UnsavedChangesAction askUnsavedChanges(QWidget *parent);

} // namespace korvan
