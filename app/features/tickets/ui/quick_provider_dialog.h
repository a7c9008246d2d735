#pragma once

#include "features/tickets/data/tickets_shipping_repository.h"

#include <QDialog>

#include <optional>

namespace korvan {

class KorvanTextField;

// "Nuovo Centro Riparazioni": the name and shipping address of a repair centre made on the spot; city,
// postal code and province may stay empty. Answers the five texts trimmed, the province in capitals.
class QuickProviderDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit QuickProviderDialog(QWidget *parent = nullptr);

    // Opens the dialog and waits: the answer, or none when the user cancelled.
    [[nodiscard]] static std::optional<QuickRepairCenter> ask(QWidget *parent);

    [[nodiscard]] QuickRepairCenter answer() const;

private:
    void save();

    KorvanTextField *m_name = nullptr;
    KorvanTextField *m_address = nullptr;
    KorvanTextField *m_city = nullptr;
    KorvanTextField *m_zipCode = nullptr;
    KorvanTextField *m_province = nullptr;
};

} // namespace korvan
