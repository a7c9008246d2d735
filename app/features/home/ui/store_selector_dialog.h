#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace korvan {

class SessionCubit;
class StaffCubit;

inline const QString kStoreNotRememberedText =
    QStringLiteral("Negozio cambiato per questa sessione, ma la scelta non verrà ricordata al prossimo avvio: "
                   "impossibile salvare le preferenze.");

// "Seleziona Negozio": the stores of the session's staff member, following the staff holder while open.
// A row makes its store the session's current one and loads its staff; neither is waited for. A choice the
// preferences cannot keep holds for this session, and the window behind says so.
class StoreSelectorDialog final : public QDialog
{
    Q_OBJECT
public:
    StoreSelectorDialog(std::shared_ptr<SessionCubit> session, std::shared_ptr<StaffCubit> staff,
                        QWidget *parent = nullptr);

private:
    void render();

    std::shared_ptr<SessionCubit> m_session;
    std::shared_ptr<StaffCubit> m_staff;
    class QVBoxLayout *m_rows = nullptr;
};

} // namespace korvan
