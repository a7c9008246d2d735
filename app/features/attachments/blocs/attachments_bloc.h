#pragma once

#include "core/blocs/cubit.h"
#include "core/data/table_repository.h"
#include "features/attachments/blocs/attachments_event.h"
#include "features/attachments/blocs/attachments_state.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

class AttachmentsRepository;
class AttachmentsStream;

// The files of one parent record while its screen is open: the saved ones, kept current by one realtime
// subscription; those picked before the record had an id, held in memory until it is saved; and the user's
// selection. Events are not queued: each starts when added, and every state is built from the one current
// when it is emitted. The company is read from the session whenever an event needs it.
class AttachmentsBloc final : public Cubit<AttachmentsState>
{
public:
    // Loads at once when given a parent id and the session has a company.
    AttachmentsBloc(std::shared_ptr<AttachmentsRepository> repository, CompanyIdSource companyId,
                    std::optional<QString> parentId, AttachmentParentType parentType, QObject *parent = nullptr);
    ~AttachmentsBloc() override;

    // Starts the event's handling; the task ends with it (screens may drop it).
    QCoro::Task<> add(AttachmentsEvent event);

    // Cancels the realtime subscription before the holder closes.
    void close() override;

    // Whether a realtime subscription is live (tests check that overlapping loads keep exactly one).
    [[nodiscard]] bool isSubscribed() const;

    // Files handed to a parent's save: the id they went up under once the parent was stored, and why they did not.
    struct HandedFiles
    {
        std::vector<AttachmentModel> files;
        std::optional<QString> parentId;
        std::optional<QString> failure;
    };

    // The upload of the files picked so far, for a parent not stored yet, as part of the parent's save: on
    // copies, so that it runs once the parent has its id also when this holder is gone by then. A failure is
    // logged, and shown when this holder learns the parent's id; the parent stays stored. Told that id, this
    // holder sends only the files picked since. None while nothing is held, or once the holder has the parent's id
    // and is sending the files itself.
    [[nodiscard]] std::function<QCoro::Task<>(QString parentId)> uploadOfPickedFiles();

private:
    QCoro::Task<> onLoad(LoadAttachmentsEvent event);
    QCoro::Task<> onParentSaved(ParentEntitySavedEvent event);
    QCoro::Task<> onAdd(AddAttachmentsEvent event);
    QCoro::Task<> onUpload(UploadAttachmentsEvent event);
    QCoro::Task<> onDeleteSelection();
    QCoro::Task<> onDeleteSpecific(DeleteSpecificAttachmentEvent event);
    QCoro::Task<> onRename(RenameAttachmentEvent event);
    QCoro::Task<> onLink(LinkAttachmentsToEntityEvent event);
    QCoro::Task<> onViewMode(UpdateAttachmentViewModeEvent event);
    void onAttachmentUpdated(const AttachmentUpdatedEvent &event);
    void onRemoteUpdated(RemoteAttachmentsUpdatedEvent event);
    void onToggle(const ToggleAttachmentSelectionEvent &event);

    // Deletes or detaches the files, lists the parent again and drops them from the local list and the
    // selection.
    QCoro::Task<> deleteSaved(std::vector<AttachmentModel> files);
    // Uploads the files, lists the parent again and emits the list with the done status, or the first failure.
    QCoro::Task<> uploadAndList(std::vector<PickedFile> files, QString companyId, QString parentId,
                                AttachmentsStatus done);
    // Uploads every file at once into the parent type's bucket and waits for all; the first failure's text.
    QCoro::Task<std::optional<QString>> uploadAll(std::vector<PickedFile> files, QString companyId, QString parentId);
    void subscribe(const QString &parentId);
    void cancelSubscription();

    // The current state with its error dropped, ready to change and emit.
    [[nodiscard]] AttachmentsState next() const;
    void emitFailure(const QString &error);

    std::shared_ptr<AttachmentsRepository> m_repository;
    CompanyIdSource m_companyId;
    QPointer<AttachmentsStream> m_subscription;
    // The files handed to saves of the parent whose id this holder has not been told yet.
    std::vector<std::shared_ptr<HandedFiles>> m_handed;
    // Only the newest load lists and subscribes: an older one that answers later leaves no stream behind.
    quint64 m_loadGeneration = 0;
};

} // namespace korvan
