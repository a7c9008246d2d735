#pragma once

#include "core/widgets/painted_buttons.h"
#include "core/widgets/record_table_model.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/master_data/staff/ui/staff_card_layout.h"

#include <QToolButton>

#include <memory>

namespace korvan {

// Draws each member of the register as its card, 6 points from the next: avatar, name with the
// "DISATTIVATO" badge, e-mail, phone and job title; an inactive member dimmed with a red border. For a
// user who may manage staff the card's "⋮" button asks for the member's menu and a click anywhere else on
// the card opens it; for anybody else the cards only read.
class StaffCardDelegate final : public PaintedButtonsDelegate
{
    Q_OBJECT
public:
    StaffCardDelegate(const RecordTableModel<StaffMemberModel> *rows, QObject *parent);

    void setManaged(bool managed) { m_managed = managed; }
    [[nodiscard]] bool managed() const { return m_managed; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] std::vector<PaintedButton> buttons(const QRect &rowRect, const QModelIndex &index,
                                                     const QWidget *view) const override;
    // The card of the row drawn at `rowRect` of `view`, laid out.
    [[nodiscard]] StaffCardLayout layoutOf(const QModelIndex &index, int width, const QWidget *view) const;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void openRequested(const QModelIndex &index);
    // `button` is where the menu button is drawn, in the view's drawing area.
    void menuRequested(const QModelIndex &index, const QRect &button);

protected:
    void buttonClicked(const QModelIndex &index, const PaintedButton &button) override;
    void rowClicked(const QModelIndex &index, QPoint at) override;

private:
    void drawCard(QPainter *painter, const QStyleOptionViewItem &option, const StaffMemberModel &member,
                  const StaffCardLayout &card) const;

    const RecordTableModel<StaffMemberModel> *m_rows;
    bool m_managed = false;
    // Never shown: the menu button is drawn and sized as this tool button would be.
    std::unique_ptr<QToolButton> m_menuLook;
};

} // namespace korvan
