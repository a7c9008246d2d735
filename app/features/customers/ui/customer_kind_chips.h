#pragma once

#include <QWidget>

class QPushButton;

namespace korvan {

// The two exclusive chips "Privato (Domestico)" and "Business (P.IVA)"; pressing the chip already
// chosen changes nothing.
class CustomerKindChips final : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerKindChips(bool business, QWidget *parent = nullptr);

    [[nodiscard]] bool isBusiness() const { return m_business; }
    void setBusiness(bool business);

    [[nodiscard]] QPushButton *privateChip() const { return m_private; }
    [[nodiscard]] QPushButton *businessChip() const { return m_businessChip; }

Q_SIGNALS:
    void businessChanged(bool business);

private:
    bool m_business = false;
    QPushButton *m_private = nullptr;
    QPushButton *m_businessChip = nullptr;
};

} // namespace korvan
