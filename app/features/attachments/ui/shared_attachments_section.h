#pragma once

#include "features/attachments/blocs/attachments_bloc.h"
#include "features/attachments/ui/attachment_services.h"
#include "features/attachments/ui/section_flows.h"

#include <QFrame>

#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvan {

class AttachmentGrid;

struct AttachmentsSectionInputs
{
    // Absent or empty while the record is new.
    std::optional<QString> parentId;
    // Names the imported files, the merged export and the phone dialog.
    QString label;
    QuickSave onQuickSave;
    // The record's customer, who receives the copies; the record itself on the customer's own form.
    std::optional<QString> customerId;
};

// The card of a record's files: the export folder, the controls, and the files as a grid of thumbnails.
// It keeps no list of its own: it shows and drives the holder its surroundings give it.
class SharedAttachmentsSection final : public QFrame
{
    Q_OBJECT
public:
    SharedAttachmentsSection(AttachmentsSectionInputs inputs, std::shared_ptr<AttachmentsBloc> bloc,
                             AttachmentServices services, QWidget *parent = nullptr);

    // The form's record changed: its id, customer and label as they are now. A parent id the card did not have
    // reaches the holder, which uploads what waited.
    void setInputs(AttachmentsSectionInputs inputs);
    [[nodiscard]] const AttachmentsSectionInputs &inputs() const { return m_inputs; }

    [[nodiscard]] const std::optional<QString> &exportFolder() const { return m_exportFolder; }
    [[nodiscard]] AttachmentGrid *grid() const { return m_grid; }
    [[nodiscard]] QPushButton *exportFolderTile() const { return m_folderTile; }
    [[nodiscard]] QPushButton *addFilesButton() const { return m_add; }
    [[nodiscard]] QToolButton *phoneButton() const { return m_phone; }
    [[nodiscard]] QPushButton *selectAllButton() const { return m_selectAll; }
    [[nodiscard]] QToolButton *deleteButton() const { return m_delete; }
    [[nodiscard]] QToolButton *copyButton() const { return m_copy; }
    [[nodiscard]] QPushButton *downloadButton() const { return m_download; }
    [[nodiscard]] QPushButton *exportButton() const { return m_export; }
    [[nodiscard]] QMenu *exportMenu() const { return m_exportMenu; }
    [[nodiscard]] QString bodyText() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString exportFolderText() const;

    // Opens the viewer on the file at this position of the grid.
    void openFile(int index);

Q_SIGNALS:
    // The viewer page was opened over the card (tests and the shell look at it).
    void viewerOpened(QWidget *viewer);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildHeader(QVBoxLayout *column);
    void buildControls(QVBoxLayout *column);
    void buildBody(QVBoxLayout *column);
    void render();
    void syncParentId();
    void chooseFolder();
    [[nodiscard]] SectionFlowContext flowContext();

    AttachmentsSectionInputs m_inputs;
    std::shared_ptr<AttachmentsBloc> m_bloc;
    AttachmentServices m_services;
    std::optional<QString> m_exportFolder;
    std::optional<QString> m_lastReportedError;

    QPushButton *m_folderTile = nullptr;
    QLabel *m_folderPath = nullptr;
    QPushButton *m_add = nullptr;
    QToolButton *m_phone = nullptr;
    QPushButton *m_selectAll = nullptr;
    QWidget *m_statusSpinner = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_selectionActions = nullptr;
    QToolButton *m_delete = nullptr;
    QToolButton *m_copy = nullptr;
    QPushButton *m_download = nullptr;
    QPushButton *m_export = nullptr;
    QMenu *m_exportMenu = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_placeholder = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyText = nullptr;
    AttachmentGrid *m_grid = nullptr;
};

} // namespace korvan
