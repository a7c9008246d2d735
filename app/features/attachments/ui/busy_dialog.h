#pragma once

#include <QDialog>
#include <QPointer>

namespace korvan {

// A modal spinner, with a line of text when given, that only the flow which opened it closes.
class BusyDialog final : public QDialog
{
    Q_OBJECT
public:
    // Opens at once without waiting; the dialog deletes itself once closed.
    [[nodiscard]] static QPointer<BusyDialog> open(QWidget *parent, const QString &text = {});

    void reject() override {}

    // Closes the dialog when it is still open.
    static void finish(QPointer<BusyDialog> &dialog);

private:
    BusyDialog(QWidget *parent, const QString &text);
};

} // namespace korvan
