#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace korvan {

// The input of one quota: digits only, empty for 0. Its text follows the value it is given only when
// that value changed since the last one, and only when the text does not read it already: an accepted
// edit is left as typed, a value changed elsewhere shows at once, and "05" becomes "5" once the value moves.
class QuotaInput final : public QWidget
{
    Q_OBJECT
public:
    QuotaInput(const QString &label, bool compact, std::function<void(qint64)> onChange, QWidget *parent = nullptr);

    void setValue(qint64 value);
    [[nodiscard]] qint64 value() const { return m_value; }
    [[nodiscard]] QLineEdit *edit() const { return m_edit; }

    // An empty text, or one beyond a 64-bit whole number, counts as 0.
    [[nodiscard]] static qint64 readQuota(const QString &text);

private:
    void restyle(QLabel &caption);

    QLineEdit *m_edit = nullptr;
    int m_captionSize = 11;
    qint64 m_value = 0;
    std::function<void(qint64)> m_onChange;
};

} // namespace korvan
