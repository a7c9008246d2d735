#pragma once

#include "features/operations/models/operation_model.h"

#include <QColor>
#include <QFrame>

#include <functional>

class QCheckBox;

namespace korvan {

// The colour of a state: its badge and the bar along a card's left edge.
[[nodiscard]] QColor operationStatusColour(OperationStatus status);
// A line as the list tags it: "Energy (Luce) ×2"; "Dettaglio" for a line of no type.
[[nodiscard]] QString operationDetailTagText(const OperationDetailModel &detail);

// One operation of the list: reference and day, customer and kind, the lines as tags, the member and
// the state. A long press, or any tap while a selection is open, toggles it; otherwise a tap opens it.
// A card is a widget, not a painted row: while a selection is open it carries a live checkbox that takes
// focus and the keyboard, and its line tags wrap over as many rows as the width needs. The list shows one
// page of operations at a time, so the cards are few.
class OperationCard final : public QFrame
{
    Q_OBJECT
public:
    struct Handlers
    {
        std::function<void()> open;
        std::function<void()> toggle;
    };

    OperationCard(const OperationModel &operation, bool selectionMode, bool selected, Handlers handlers,
                  QWidget *parent = nullptr);

    [[nodiscard]] bool isSelected() const { return m_selected; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildDetails(const OperationModel &operation);
    void restyle();

    OperationStatus m_status;
    bool m_selectionMode;
    bool m_selected;
    Handlers m_handlers;
    qint64 m_pressedAt = -1;
};

} // namespace korvan
