#pragma once

#include "core/widgets/korvan_icons.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;

namespace korvan {

// A drop-down dressed as the form's text fields: its label above and a rounded box holding the icon and the
// choices, so a choice among fixed values reads as one more field of the form.
class KorvanDropDownField final : public QWidget
{
    Q_OBJECT
public:
    KorvanDropDownField(const QString &label, KorvanIcon icon, QWidget *parent = nullptr);

    [[nodiscard]] QComboBox *box() const { return m_box; }
    [[nodiscard]] QString label() const;

private:
    void restyle();

    KorvanIcon m_icon;
    QLabel *m_label = nullptr;
    QFrame *m_frame = nullptr;
    QLabel *m_iconLabel = nullptr;
    QComboBox *m_box = nullptr;
};

} // namespace korvan
