#pragma once

#include <QDialog>

#include <memory>

namespace korvan {

class SessionCubit;
class StaffCubit;

// "Seleziona Negozio": the stores of the session's staff member, following the staff holder while open.
// A row makes its store the session's current one and loads its staff; neither is waited for.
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
