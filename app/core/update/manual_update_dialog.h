#pragma once

#include "core/update/update_info.h"

#include <QDialog>

#include <memory>

namespace korvan {

class UpdateCard;
class UpdateCubit;

// The dialog of a manual check that found a new version: installed and new version, "AGGIORNA ORA" with
// the download's progress, and for an optional version "PIÙ TARDI". A mandatory one cannot be dismissed.
class ManualUpdateDialog final : public QDialog
{
    Q_OBJECT
public:
    ManualUpdateDialog(UpdateInfo update, QString installedVersion, std::shared_ptr<UpdateCubit> cubit,
                       QWidget *parent = nullptr);

    [[nodiscard]] UpdateCard *card() const { return m_card; }
    [[nodiscard]] const std::shared_ptr<UpdateCubit> &cubit() const { return m_cubit; }

    void reject() override;

private:
    void render();

    UpdateInfo m_update;
    QString m_installedVersion;
    std::shared_ptr<UpdateCubit> m_cubit;
    UpdateCard *m_card = nullptr;
};

} // namespace korvan
