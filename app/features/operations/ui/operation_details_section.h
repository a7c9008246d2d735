#pragma once

#include "features/operations/ui/operation_detail_sheet.h"
#include "features/operations/ui/operation_line_services.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvan {

class OperationDetailsListCubit;
struct OperationDetailModel;

// The operation's service lines inside the editor: one tile per line with its type, provider, device,
// offer and expiry, a stepper for the lines counted in units, and the buttons that edit or delete a line.
// It follows the editor's list holder and never reaches the backend.
class OperationDetailsSection final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kEmptyTitle = QStringLiteral("Nessun dettaglio aggiunto");
    static inline const QString kEmptyHint =
        QStringLiteral("Premi \"+ Aggiungi Dettaglio\" per inserire un servizio per questa pratica.");

    OperationDetailsSection(std::shared_ptr<OperationDetailsListCubit> lines, OperationLineServices services,
                            QWidget *parent = nullptr);

    // The sheet for a new line (no index) or for the line at the index; it deletes itself when closed.
    OperationDetailSheet *openDetailSheet(std::optional<int> index = std::nullopt);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QPushButton *addButton() const { return m_add; }
    [[nodiscard]] QWidget *placeholder() const { return m_placeholder; }
    [[nodiscard]] QList<QWidget *> tiles() const { return m_tiles; }
    [[nodiscard]] OperationDetailSheet *sheet() const { return m_sheet; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    QWidget *buildTile(const OperationDetailModel &line, int index);

    std::shared_ptr<OperationDetailsListCubit> m_lines;
    OperationLineServices m_services;
    QLabel *m_title = nullptr;
    QPushButton *m_add = nullptr;
    QWidget *m_placeholder = nullptr;
    QLabel *m_hint = nullptr;
    QVBoxLayout *m_tileColumn = nullptr;
    QList<QWidget *> m_tiles;
    QPointer<OperationDetailSheet> m_sheet;
};

} // namespace korvan
