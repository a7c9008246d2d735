#pragma once

#include "features/notes/blocs/note_editor.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvan {

class AppRouter;
struct StaffMemberModel;

// One note as a large post-it on a dark backdrop, saved as it is written: no save button.
class NoteFormScreen final : public QWidget
{
    Q_OBJECT
public:
    // The active staff of the session's current store and the members already selected, read when
    // the picker opens.
    using StaffSource = std::function<QCoro::Task<std::vector<StaffMemberModel>>(QStringList selected)>;

    NoteFormScreen(AppRouter &router, NoteModel note, QString sessionCompanyId, NoteEditor::Writes writes,
                   StaffSource storeStaff, const std::shared_ptr<Clock> &clock, QWidget *parent = nullptr);
    ~NoteFormScreen() override;

    [[nodiscard]] NoteEditor &editor() { return m_editor; }
    void closeNote();
    void openCollaboratorPicker();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> fillPicker(QPointer<QWidget> list, QStringList selected);
    void buildToolbar();
    void placeToolbar();
    void showSharing();
    void showColours();

    AppRouter &m_router;
    NoteEditor m_editor;
    StaffSource m_storeStaff;
    QFrame *m_postIt = nullptr;
    QVBoxLayout *m_toolbarRows = nullptr;
    QWidget *m_colours = nullptr;
    QWidget *m_actions = nullptr;
    std::vector<QToolButton *> m_colourButtons;
    QToolButton *m_pin = nullptr;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QCheckBox *m_sharedAll = nullptr;
    QWidget *m_collaboratorRow = nullptr;
    QPushButton *m_collaboratorsChip = nullptr;
    bool m_compact = false;
};

} // namespace korvan
