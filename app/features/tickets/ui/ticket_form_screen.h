#pragma once

#include "core/widgets/forms/record_form_builder.h"
#include "core/widgets/korvan_icons.h"
#include "features/attachments/attachments.h"
#include "features/company/models/label_format.h"
#include "features/customers/customer_section.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/tickets/blocs/ticket_form_state.h"

#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvan {

class AttachmentsBloc;
struct AttachmentsSectionInputs;
class ContactPreferenceSection;
class KorvanTextField;
class PageAppBar;
class ProductsCubit;
class SessionCubit;
class SharedAttachmentsSection;
class SharedModelSection;
class StaffCubit;
class StaffSection;
class TicketFormCubit;
class TicketPrinter;
class TrackingCubit;

// The card layout chosen for a width: three columns above 1400, two above 900, else one.
enum class TicketFormLayout { wide, medium, narrow };
[[nodiscard]] TicketFormLayout ticketFormLayoutFor(int width);

// A price field's text as the form shows a stored amount: empty for none, "50.0" for 50, "12.5" for 12.5.
[[nodiscard]] QString priceFieldText(double amount);
// The estimated delivery as the field shows it, in local time: "05/03/2025 09:07".
[[nodiscard]] QString deliveryText(const std::optional<QDateTime> &at);

// The intake and edit page of a repair ticket: customer and contact, device or devices, repair details,
// prices and notes, the assignee and files, and a stored ticket's timeline. Typed text stays in the
// page's fields, filled once from the ticket, and goes to the holder in one go before every save and
// before the workbench opens; choices go to the holder at once.
class TicketFormScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        CustomerSectionServices customers;
        std::shared_ptr<ProductsCubit> products;
        std::shared_ptr<StaffCubit> staff;
        std::shared_ptr<SessionCubit> session;
        std::shared_ptr<TrackingCubit> timeline;
        std::shared_ptr<AttachmentsBloc> files;
        AttachmentServices attachments;
        std::shared_ptr<TicketPrinter> printer;
    };

    struct Actions
    {
        // Leaves the page.
        std::function<void()> close;
        // Opens the workbench on this page's holder; returned runs when the user is back here.
        std::function<void(std::function<void()> returned)> openWorkspace;
        // Who acts: the session's member on a single-user workstation, else the one picked in a picker over the
        // page, which goes with the page; none stops.
        std::function<std::optional<StaffMemberModel>(QWidget *page)> actingMember;
        // A date, then a time, starting at the value given; none when either was cancelled.
        std::function<std::optional<QDateTime>(QWidget *parent, const QDateTime &start)> pickDateTime;
        // The company's label format, read when the success sheet opens.
        std::function<LabelFormat()> labelFormat;
        // The store's ticket list from its first page, after a save.
        std::function<void()> reloadList;
    };

    TicketFormScreen(std::shared_ptr<TicketFormCubit> cubit, std::optional<TicketModel> ticket,
                     std::optional<QString> ticketId, Services services, Actions actions, QWidget *parent = nullptr);

    static constexpr int kSourceBlockAnimationMs = 300;

    [[nodiscard]] TicketFormLayout cardLayout() const { return m_layout; }
    // The cards of each column, left to right, top to bottom, by title.
    [[nodiscard]] QList<QStringList> cardColumns() const;
    [[nodiscard]] PageAppBar *appBar() const { return m_bar; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    [[nodiscard]] QPushButton *takeInChargeButton() const { return m_takeInCharge; }
    [[nodiscard]] QPushButton *workButton() const { return m_work; }
    [[nodiscard]] QLabel *statusChip() const { return m_chip; }
    [[nodiscard]] QPushButton *receiptButton() const { return m_receipt; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] SharedCustomerSection *customerSection() const { return m_customer; }
    [[nodiscard]] ContactPreferenceSection *contactSection() const { return m_contact; }
    [[nodiscard]] KorvanTextField *alternativeField() const;
    [[nodiscard]] KorvanTextField *field(const QString &label) const;
    [[nodiscard]] QComboBox *typeBox() const { return m_type; }
    [[nodiscard]] QComboBox *statusBox() const { return m_status; }
    [[nodiscard]] QComboBox *warrantyBox() const { return m_warranty; }
    [[nodiscard]] QLineEdit *deliveryField() const { return m_delivery; }
    [[nodiscard]] QToolButton *deliveryClearButton() const { return m_clearDelivery; }
    [[nodiscard]] QCheckBox *courtesySwitch() const { return m_courtesy; }
    [[nodiscard]] QLabel *deviceCardTitle() const { return m_deviceTitle; }
    [[nodiscard]] QWidget *sourceBlock() const { return m_sourceBlock; }
    [[nodiscard]] SharedModelSection *targetModelSection() const { return m_targetModel; }
    [[nodiscard]] StaffSection *staffSection() const { return m_staffSection; }
    [[nodiscard]] SharedAttachmentsSection *filesSection() const { return m_files; }
    [[nodiscard]] QWidget *timelineCard() const { return m_timelineCard; }

    void pickDelivery();
    void takeInCharge();
    void openWorkspace();
    void askToDelete();
    void openSuccessSheet();
    void saveAndExit();
    // The attachments section's early save: the ticket's id once stored, or none.
    QCoro::Task<std::optional<QString>> saveDraftForFiles();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QFrame *makeCard(const QString &title, KorvanIcon icon, const QColor &colour, QLabel **titleLabel = nullptr);
    void buildAppBar();
    QFrame *buildTimelineCard();
    QFrame *buildCustomerCard();
    QFrame *buildDeviceCard();
    QFrame *buildDetailsCard();
    QFrame *buildCostsCard();
    QFrame *buildAssignmentCard();
    QWidget *buildBottomBar();
    template<typename Field>
    KorvanTextField *addField(Field TicketModel::*member, QVBoxLayout *column, const QString &label, int lines = 1);
    void placeCards();
    void render();
    void showSourceBlock(bool shown);
    void renderContact();
    void renderModels();
    void onStatusChanged();
    // The contact section's alternative number, which no builder field holds.
    void showAlternativeNumber();
    void flushFields();
    [[nodiscard]] bool validateForm();
    [[nodiscard]] AttachmentsSectionInputs filesInputs();
    void tellFilesTheId();

    std::shared_ptr<TicketFormCubit> m_cubit;
    Services m_services;
    Actions m_actions;
    TicketFormStatus m_lastStatus = TicketFormStatus::initial;
    std::unique_ptr<RecordFormBuilder<TicketModel>> m_form;
    bool m_alternativeShown = false;
    TicketFormLayout m_layout = TicketFormLayout::narrow;
    bool m_placed = false;
    QString m_alternativeText;
    std::optional<ContactPreference> m_shownPreference;
    std::optional<std::optional<QString>> m_shownCustomerId;
    // The model choices the two pickers were last built for.
    std::optional<QString> m_shownModels;

    PageAppBar *m_bar = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_takeInCharge = nullptr;
    QPushButton *m_work = nullptr;
    QLabel *m_chip = nullptr;
    QWidget *m_body = nullptr;
    QHBoxLayout *m_columns = nullptr;
    // Side by side in the wider layouts, one under the other in the narrow one.
    QList<QBoxLayout *> m_pairs;
    QFrame *m_timelineCard = nullptr;
    QVBoxLayout *m_timelineColumn = nullptr;
    QFrame *m_customerCard = nullptr;
    QFrame *m_deviceCard = nullptr;
    QFrame *m_detailsCard = nullptr;
    QFrame *m_costsCard = nullptr;
    QFrame *m_assignmentCard = nullptr;
    QLabel *m_deviceTitle = nullptr;
    SharedCustomerSection *m_customer = nullptr;
    QVBoxLayout *m_contactColumn = nullptr;
    ContactPreferenceSection *m_contact = nullptr;
    QVBoxLayout *m_targetColumn = nullptr;
    SharedModelSection *m_targetModel = nullptr;
    QWidget *m_sourceBlock = nullptr;
    QPointer<QPropertyAnimation> m_sourceAnimation;
    bool m_sourceShown = false;
    QVBoxLayout *m_sourceColumn = nullptr;
    SharedModelSection *m_sourceModel = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_status = nullptr;
    QWidget *m_warrantyRow = nullptr;
    QComboBox *m_warranty = nullptr;
    QLineEdit *m_delivery = nullptr;
    QToolButton *m_clearDelivery = nullptr;
    QCheckBox *m_courtesy = nullptr;
    StaffSection *m_staffSection = nullptr;
    SharedAttachmentsSection *m_files = nullptr;
    QPushButton *m_receipt = nullptr;
    QPushButton *m_save = nullptr;
    std::vector<KorvanTextField *> m_fields;
};

} // namespace korvan
