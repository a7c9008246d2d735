#pragma once

#include "core/widgets/forms/record_form_builder.h"
#include "features/tickets/blocs/ticket_shipping_state.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace korvan {

class KorvanTextField;
class TicketShippingCubit;
struct QuickRepairCenter;

// "Spedizione Multipla": the repair centre and its site, the document's number and date and the transport
// details of a shipment, and the button that generates the DDT and ships. Follows the holder's state:
// closes as accepted once shipped, shows each failure in a red bar and keeps everything typed.
class TicketShippingModal final : public QDialog
{
    Q_OBJECT
public:
    // Asks for a repair centre made on the spot; the quick dialog unless a test answers in its place.
    using AskForCentre = std::function<std::optional<QuickRepairCenter>(QWidget *parent)>;

    TicketShippingModal(TicketShippingCubit *cubit, QStringList ticketIds, QWidget *parent = nullptr,
                        AskForCentre askForCentre = {});

    // Validates the two choices and, when both are made, confirms the shipment.
    void submit();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm(QWidget *form);
    void render(const TicketShippingState &previous);
    void addCentre();

    TicketShippingCubit *m_cubit;
    QStringList m_ticketIds;
    AskForCentre m_askForCentre;
    TicketShippingState m_shown;
    bool m_loadStarted = false;

    QStackedWidget *m_pages = nullptr;
    std::unique_ptr<RecordFormBuilder<ShippingDocumentModel>> m_fields;
    QComboBox *m_providers = nullptr;
    QLabel *m_providerError = nullptr;
    QWidget *m_locationBlock = nullptr;
    QComboBox *m_locations = nullptr;
    QLabel *m_locationError = nullptr;
    QLabel *m_autoNumberText = nullptr;
    KorvanTextField *m_number = nullptr;
    QCheckBox *m_autoNumber = nullptr;
    QDateEdit *m_date = nullptr;
    KorvanTextField *m_packages = nullptr;
    KorvanTextField *m_weight = nullptr;
    KorvanTextField *m_reason = nullptr;
    KorvanTextField *m_notes = nullptr;
    QPushButton *m_ship = nullptr;
};

// Opens the sheet over a new shipping holder for the tickets, closed with it; true when they were shipped.
bool showTicketShippingModal(QWidget *parent, const std::vector<TicketModel> &tickets);

} // namespace korvan
