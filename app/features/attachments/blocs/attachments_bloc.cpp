/*
 * Holds the files of one parent record as a state: the stored ones, those picked before the parent
 * has an id, and the selection. Events enter through add, which picks the handler; the handler
 * calls the repository where needed and emits a changed copy of the state. A load requests the
 * list and then opens a stream, whose changes come back through add as events. Local files wait in
 * memory until the parent is saved, then go up and give way to the stored list. Other handlers can
 * run during a co_await, so the state is read again after it.
 */
#include "features/attachments/blocs/attachments_bloc.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "core/utils/string_extensions.h"
#include "features/attachments/data/attachments_repository.h"

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// An absent id and an empty one both mean "none yet"; blanks count as text.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The picked file with its bytes read from disk when they were not loaded, and its size settled.
PickedFile completed(PickedFile file)
{
    // Asked for once and used for both the size and the bytes. It can come back empty, and the
    // file then goes on without bytes.
    const std::optional<QByteArray> content = file.content();
    file.size = file.effectiveSize(content);
    file.bytes = content;
    return file;
}

// Shapes a picked file like a stored row, but with no id and an empty storage path, and keeps its
// bytes in memory for the later upload. Missing bytes become an empty array.
AttachmentModel localFileOf(const PickedFile &file, const QString &companyId)
{
    return AttachmentModel{.name = fileNameWithoutExtension(file.name),
                           .extension = fileExtension(file.name),
                           .storagePath = QString(),
                           .fileSize = file.size,
                           .localBytes = file.bytes.value_or(QByteArray()),
                           .companyId = companyId};
}

// The way back from localFileOf when the file is uploaded: name "contratto" and extension "pdf"
// give "contratto.pdf".
PickedFile pickedFileOf(const AttachmentModel &local)
{
    return PickedFile{.name = local.name + u'.' + local.extension, .size = local.fileSize, .bytes = local.localBytes};
}

bool contains(const std::vector<AttachmentModel> &files, const AttachmentModel &file)
{
    return std::find(files.begin(), files.end(), file) != files.end();
}

std::vector<AttachmentModel> without(std::vector<AttachmentModel> files, const std::vector<AttachmentModel> &gone)
{
    // Goes by the model's own equality and keeps the order of the rest: {a, b, c} without {b, d}
    // gives {a, c}, and d is simply ignored.
    std::erase_if(files, [&gone](const AttachmentModel &file) { return contains(gone, file); });
    return files;
}

std::vector<PickedFile> pickedFilesOf(const std::vector<AttachmentModel> &locals)
{
    std::vector<PickedFile> files;
    for (const AttachmentModel &local : locals)
        files.push_back(pickedFileOf(local));
    return files;
}

// Uploads every file at once into the parent type's bucket and waits for all; the first failure's text. On copies:
// it ends also when whoever asked is gone.
QCoro::Task<std::optional<QString>> uploadEach(std::shared_ptr<AttachmentsRepository> repository,
                                               AttachmentParentType type, std::vector<PickedFile> files,
                                               QString companyId, QString parentId)
{
    // A QCoro task starts running when it is created, so this loop sets all the uploads going
    // before the first one is waited for.
    std::vector<QCoro::Task<>> uploads;
    for (PickedFile &file : files)
        uploads.push_back(repository->uploadAndRegisterFile(bucketOf(type), companyId, parentId, type,
                                                            UploadSource{.pickedFile = std::move(file)}));
    std::optional<QString> firstFailure;
    // Each failure is caught inside the loop so that the remaining uploads are still waited for.
    // "First" means the order of the files, not of time: if the third file fails at once and the
    // second one later, the second one's text is returned.
    for (QCoro::Task<> &upload : uploads) {
        try {
            co_await std::move(upload);
        } catch (const std::exception &error) {
            if (!firstFailure)
                firstFailure = errorText(error);
        }
    }
    co_return firstFailure;
}

const QString kLateUploadFailure = u"Errore upload post-salvataggio: "_s;

// The upload of files handed to a parent's save, once the parent is stored: where they went is noted first, so that
// the holder, when it learns the parent's id, does not send them again. A failure is logged, and noted for the
// holder to show if it is still there.
QCoro::Task<> uploadHanded(std::shared_ptr<AttachmentsRepository> repository, AttachmentParentType type,
                           std::vector<PickedFile> files, QString companyId, QString parentId,
                           std::shared_ptr<AttachmentsBloc::HandedFiles> handed)
{
    // Set before the first wait. As the task runs at once up to that point, the id is already
    // noted when the call returns, and onParentSaved finds it even while the uploads are still
    // going.
    handed->parentId = parentId;
    const std::optional<QString> failure =
        co_await uploadEach(std::move(repository), type, std::move(files), std::move(companyId), std::move(parentId));
    if (failure) {
        handed->failure = failure;
        logLine(kLateUploadFailure + *failure);
    }
}

} // namespace

AttachmentsBloc::AttachmentsBloc(std::shared_ptr<AttachmentsRepository> repository, CompanyIdSource companyId,
                                 std::optional<QString> parentId, AttachmentParentType parentType, QObject *parent)
    : Cubit<AttachmentsState>(AttachmentsState{.parentId = parentId, .parentType = parentType}, parent),
      m_repository(std::move(repository)),
      m_companyId(std::move(companyId))
{
    // With no company in the session nothing is loaded here; a later LoadAttachmentsEvent still
    // can, as onLoad does not ask for the company.
    if (parentId && hasText(m_companyId()))
        launch(add(LoadAttachmentsEvent{parentId}));
}

AttachmentsBloc::~AttachmentsBloc()
{
    // Covers a holder destroyed without close(); after close() there is no subscription left and
    // this does nothing.
    cancelSubscription();
}

QCoro::Task<> AttachmentsBloc::add(AttachmentsEvent event)
{
    // A closed holder drops events silently, among them a list that the stream delivers late.
    if (isClosed())
        co_return;
    // The coroutine handlers that need the event's data take it by value, moved out of the
    // variant, so they own it across their waits.
    if (auto *load = std::get_if<LoadAttachmentsEvent>(&event))
        co_await onLoad(std::move(*load));
    else if (auto *saved = std::get_if<ParentEntitySavedEvent>(&event))
        co_await onParentSaved(std::move(*saved));
    else if (auto *picked = std::get_if<AddAttachmentsEvent>(&event))
        co_await onAdd(std::move(*picked));
    else if (auto *sent = std::get_if<UploadAttachmentsEvent>(&event))
        co_await onUpload(std::move(*sent));
    else if (std::holds_alternative<DeleteAttachmentsEvent>(event))
        co_await onDeleteSelection();
    else if (auto *one = std::get_if<DeleteSpecificAttachmentEvent>(&event))
        co_await onDeleteSpecific(std::move(*one));
    else if (auto *rename = std::get_if<RenameAttachmentEvent>(&event))
        co_await onRename(std::move(*rename));
    else if (auto *link = std::get_if<LinkAttachmentsToEntityEvent>(&event))
        co_await onLink(std::move(*link));
    else if (auto *mode = std::get_if<UpdateAttachmentViewModeEvent>(&event))
        co_await onViewMode(std::move(*mode));
    else if (auto *updated = std::get_if<AttachmentUpdatedEvent>(&event))
        onAttachmentUpdated(*updated);
    else if (auto *remote = std::get_if<RemoteAttachmentsUpdatedEvent>(&event))
        onRemoteUpdated(std::move(*remote));
    else if (auto *toggle = std::get_if<ToggleAttachmentSelectionEvent>(&event))
        onToggle(*toggle);
    else if (std::holds_alternative<SelectAllAttachmentsEvent>(event)) {
        AttachmentsState state = next();
        // The selection holds copies of the files as they are now, not positions: a file that
        // arrives later is not selected.
        state.selectedFiles = state.allFiles();
        emitState(std::move(state));
    } else if (std::holds_alternative<ClearAttachmentSelectionEvent>(event)) {
        AttachmentsState state = next();
        state.selectedFiles.clear();
        emitState(std::move(state));
    }
}

void AttachmentsBloc::close()
{
    cancelSubscription();
    Cubit<AttachmentsState>::close();
}

bool AttachmentsBloc::isSubscribed() const
{
    return m_subscription && !m_subscription->isCancelled();
}

AttachmentsState AttachmentsBloc::next() const
{
    // Handlers start their changes from this copy, so an error shown earlier disappears with the
    // next change while the rest of the state is kept.
    AttachmentsState state = this->state();
    state.error.reset();
    return state;
}

void AttachmentsBloc::emitFailure(const QString &error)
{
    // Only the status and the text change. The lists and the selection stay, so a failed operation
    // does not take the files away.
    AttachmentsState state = next();
    state.status = AttachmentsStatus::failure;
    state.error = error;
    emitState(std::move(state));
}

QCoro::Task<> AttachmentsBloc::onLoad(LoadAttachmentsEvent event)
{
    // The event's id comes first, then the one already held; with neither there is nothing to
    // list.
    const QString id = event.parentId ? *event.parentId : state().parentId.value_or(QString());
    if (id.isEmpty())
        co_return;
    // Numbers the loads so that the latest one asked for wins. If load 1 is still waiting when
    // load 2 starts, the counter stands at 2; load 1 then finds 1 != 2 on its return and stops,
    // even if its answer comes last.
    const quint64 mine = ++m_loadGeneration;
    {
        // With files already listed the status is left alone, so a reload does not pass through
        // loading.
        AttachmentsState loading = next();
        loading.parentId = id;
        if (loading.remoteFiles.empty())
            loading.status = AttachmentsStatus::loading;
        emitState(std::move(loading));
    }
    std::optional<std::vector<AttachmentModel>> files;
    QString failure;
    try {
        files = co_await m_repository->getFiles(id, state().parentType);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    // A newer load lists the files and holds the subscription; this one leaves nothing behind.
    if (mine != m_loadGeneration)
        co_return;
    if (files) {
        AttachmentsState ready = next();
        ready.status = AttachmentsStatus::ready;
        ready.remoteFiles = std::move(*files);
        emitState(std::move(ready));
    } else {
        // The failure reaches the state only when no files are listed; otherwise those stay and it
        // is just logged. The stream is opened in both cases, so its lists can still fill the
        // state after a failed request.
        logLine(u"Avviso REST getFiles: "_s + failure);
        if (state().remoteFiles.empty())
            emitFailure(u"Impossibile recuperare gli allegati: "_s + failure);
    }
    subscribe(id);
}

void AttachmentsBloc::subscribe(const QString &parentId)
{
    // Cancelling and subscribing happen in one step of the event loop, so no other load can slip between.
    cancelSubscription();
    // A stream that cannot be opened is only logged: the files listed by request stay, they just
    // do not follow remote changes.
    try {
        AttachmentsStream *stream = m_repository->getFilesStream(parentId, state().parentType, this);
        m_subscription = stream;
        // Goes through add instead of setting the state here, so that the check for a closed
        // holder applies to the stream too.
        connect(stream, &AttachmentsStream::files, this, [this](const std::vector<AttachmentModel> &files) {
            launch(add(RemoteAttachmentsUpdatedEvent{files}));
        });
        connect(stream, &AttachmentsStream::error, this,
                [](const QString &error) { logLine(u"Avviso stream Realtime AttachmentsBloc: "_s + error); });
    } catch (const std::exception &error) {
        logLine(u"Avviso inizializzazione Realtime: "_s + errorText(error));
    }
}

void AttachmentsBloc::cancelSubscription()
{
    if (!m_subscription)
        return;
    // deleteLater leaves the deletion to the event loop, so the stream is not destroyed while one
    // of its own signals may still be running. Clearing the member turns a second call into a
    // no-op, as when the destructor follows close().
    m_subscription->cancel();
    m_subscription->deleteLater();
    m_subscription.clear();
}

void AttachmentsBloc::onRemoteUpdated(RemoteAttachmentsUpdatedEvent event)
{
    // The list takes the place of the stored files and is not merged with them. Local files and
    // the selection are left as they are.
    AttachmentsState ready = next();
    ready.status = AttachmentsStatus::ready;
    ready.remoteFiles = std::move(event.files);
    emitState(std::move(ready));
}

QCoro::Task<std::optional<QString>> AttachmentsBloc::uploadAll(std::vector<PickedFile> files, QString companyId,
                                                               QString parentId)
{
    // Not a coroutine itself: the parent type is read now and uploadEach owns its arguments, so
    // the running upload does not need this object.
    return uploadEach(m_repository, state().parentType, std::move(files), std::move(companyId), std::move(parentId));
}

std::function<QCoro::Task<>(QString parentId)> AttachmentsBloc::uploadOfPickedFiles()
{
    // Under a parent this holder knows, the files held are those it is sending itself.
    if (state().localFiles.empty() || hasText(state().parentId))
        return {};
    // The record is shared between this holder and the function returned below: uploadHanded
    // writes the parent's id and any failure into it, and onParentSaved reads them. Shared
    // ownership keeps it valid whichever of the two goes first.
    auto handed = std::make_shared<HandedFiles>(HandedFiles{.files = state().localFiles});
    m_handed.push_back(handed);
    // Captures copies and not this, so the parent's save may call it after the holder is gone.
    // Files and company are those of this moment: a file picked later is not in it and is left for
    // onParentSaved to send.
    return [repository = m_repository, type = state().parentType, files = pickedFilesOf(state().localFiles),
            companyId = m_companyId().value_or(QString()), handed](QString parentId) {
        return uploadHanded(repository, type, files, companyId, std::move(parentId), handed);
    };
}

QCoro::Task<> AttachmentsBloc::onAdd(AddAttachmentsEvent event)
{
    const std::optional<QString> parentId = state().parentId;
    const std::optional<QString> companyId = m_companyId();
    // Checked before the files are read, because both ways on need the company: the local rows
    // carry it and the upload is made under it.
    if (!hasText(companyId)) {
        emitFailure(u"Company ID non trovato nella sessione"_s);
        co_return;
    }
    // The bytes are taken now, so a file that has to wait for its parent does not have to be read
    // from disk at that later time.
    std::vector<PickedFile> files;
    for (PickedFile &file : event.files)
        files.push_back(completed(std::move(file)));

    if (!hasText(parentId)) {
        AttachmentsState ready = next();
        ready.status = AttachmentsStatus::ready;
        for (const PickedFile &file : files)
            ready.localFiles.push_back(localFileOf(file, *companyId));
        emitState(std::move(ready));
        co_return;
    }
    co_await uploadAndList(std::move(files), *companyId, *parentId, AttachmentsStatus::ready);
}

QCoro::Task<> AttachmentsBloc::onParentSaved(ParentEntitySavedEvent event)
{
    const QString companyId = m_companyId().value_or(QString());
    AttachmentsState uploading = next();
    uploading.status = AttachmentsStatus::uploading;
    uploading.parentId = event.parentId;
    // Files the parent's own save took up under this id are not sent again.
    std::vector<AttachmentModel> sentWithParent;
    std::optional<QString> sentFailure;
    // If a and b were handed to the save and c was picked afterwards, the record stored under this
    // id names a and b. Taking them out of {a, b, c} leaves c as the only file to send. Records of
    // another parent, or of a save that has not run, are passed over.
    for (const std::shared_ptr<HandedFiles> &handed : m_handed) {
        if (handed->parentId != event.parentId)
            continue;
        sentWithParent.insert(sentWithParent.end(), handed->files.begin(), handed->files.end());
        sentFailure = sentFailure ? sentFailure : handed->failure;
    }
    // Records whose save has run are finished with, whatever parent they went to. One without an
    // id stays, since its save may still come.
    std::erase_if(m_handed, [](const std::shared_ptr<HandedFiles> &handed) { return handed->parentId.has_value(); });
    uploading.localFiles = without(uploading.localFiles, sentWithParent);
    // Copied before the state is moved away, because it is needed twice: as the files to send, and
    // after the wait to tell them from files picked meanwhile.
    const std::vector<AttachmentModel> locals = uploading.localFiles;
    emitState(std::move(uploading));
    if (!locals.empty()) {
        const std::optional<QString> failure = co_await uploadAll(pickedFilesOf(locals), companyId, event.parentId);
        if (failure) {
            emitFailure(kLateUploadFailure + *failure);
            co_return;
        }
    }
    AttachmentsState ready = next();
    ready.status = AttachmentsStatus::ready;
    // Files picked while the uploads ran are not among those sent: they stay.
    ready.localFiles = without(ready.localFiles, locals);
    emitState(std::move(ready));
    if (sentFailure)
        emitFailure(kLateUploadFailure + *sentFailure);
    // The uploads return no rows, so the stored files appear through this load, which also starts
    // the stream under the new id. Sent through add, it is dropped if the holder was closed during
    // the uploads.
    LoadAttachmentsEvent load;
    load.parentId = event.parentId;
    co_await add(std::move(load));
}

QCoro::Task<> AttachmentsBloc::onUpload(UploadAttachmentsEvent event)
{
    const std::optional<QString> parentId = state().parentId;
    // Unlike onAdd, this does not keep files locally: without a parent id the event is dropped.
    // The company is the event's, not the session's.
    if (event.files.empty() || !hasText(parentId))
        co_return;
    co_await uploadAndList(std::move(event.files), event.companyId, *parentId, AttachmentsStatus::success);
}

QCoro::Task<> AttachmentsBloc::uploadAndList(std::vector<PickedFile> files, QString companyId, QString parentId,
                                             AttachmentsStatus done)
{
    // Shared by onAdd and onUpload, which differ in the closing status: ready for the first,
    // success for the second. The list is requested anew after the uploads, and only when none of
    // them failed.
    AttachmentsState uploading = next();
    uploading.status = AttachmentsStatus::uploading;
    emitState(std::move(uploading));
    const std::optional<QString> failure = co_await uploadAll(std::move(files), companyId, parentId);
    if (failure) {
        emitFailure(*failure);
        co_return;
    }
    try {
        std::vector<AttachmentModel> listed = co_await m_repository->getFiles(parentId, state().parentType);
        AttachmentsState listedState = next();
        listedState.status = done;
        listedState.remoteFiles = std::move(listed);
        emitState(std::move(listedState));
    } catch (const std::exception &error) {
        emitFailure(errorText(error));
    }
}

QCoro::Task<> AttachmentsBloc::deleteSaved(std::vector<AttachmentModel> files)
{
    AttachmentsState loading = next();
    loading.status = AttachmentsStatus::loading;
    emitState(std::move(loading));
    // Both are kept from before the deletion, so the bucket, the new listing and the check before
    // subscribing all refer to the same parent even if another event changes it during the waits.
    const AttachmentParentType type = state().parentType;
    const std::optional<QString> parentId = state().parentId;
    try {
        co_await m_repository->deleteFiles(bucketOf(type), type, files);
        // The optional tells "not asked" from "asked and empty": without a parent id the stored
        // files stay as they are, while an empty answer clears them.
        std::optional<std::vector<AttachmentModel>> listed;
        if (hasText(parentId))
            listed = co_await m_repository->getFiles(*parentId, type);
        AttachmentsState ready = next();
        ready.status = AttachmentsStatus::ready;
        ready.localFiles = without(ready.localFiles, files);
        if (listed)
            ready.remoteFiles = std::move(*listed);
        // Only the deleted files leave the selection; one selected while the deletion ran stays in
        // it.
        ready.selectedFiles = without(ready.selectedFiles, files);
        emitState(std::move(ready));
        // The stream follows the parent's key, and a file that leaves it is never told to it: a delete names only
        // the row's key, a detach takes away the key it follows. It would list these files again at its next
        // change, so it starts again from the files as they are now (unless the holder has moved on meanwhile).
        if (hasText(parentId) && state().parentId == parentId && !isClosed())
            subscribe(*parentId);
    } catch (const std::exception &error) {
        emitFailure(errorText(error));
    }
}

QCoro::Task<> AttachmentsBloc::onDeleteSelection()
{
    // The selection is copied into the call, so toggling files during the deletion does not change
    // what is deleted.
    return deleteSaved(state().selectedFiles);
}

QCoro::Task<> AttachmentsBloc::onDeleteSpecific(DeleteSpecificAttachmentEvent event)
{
    // A local file lives only in this state, so removing it needs no call to the repository.
    if (event.attachment.isLocal()) {
        AttachmentsState state = next();
        state.localFiles = without(state.localFiles, std::vector{event.attachment});
        emitState(std::move(state));
        co_return;
    }
    // A file that is neither local nor has an id is passed over without an error.
    if (event.attachment.id) {
        std::vector<AttachmentModel> one{event.attachment};
        co_await deleteSaved(std::move(one));
    }
}

QCoro::Task<> AttachmentsBloc::onRename(RenameAttachmentEvent event)
{
    if (event.attachment.isLocal()) {
        // Only the name changes, as the extension is held apart. pickedFileOf joins the two when
        // the file goes up, so the upload carries the new name.
        AttachmentsState state = next();
        for (AttachmentModel &local : state.localFiles)
            if (local == event.attachment)
                local.name = event.newName;
        emitState(std::move(state));
        co_return;
    }
    AttachmentsState loading = next();
    loading.status = AttachmentsStatus::loading;
    emitState(std::move(loading));
    const std::optional<QString> parentId = state().parentId;
    // The missing id is thrown inside the try so that it ends like a refused rename: in a failure
    // state, not stuck in loading.
    try {
        if (!event.attachment.id)
            throw AppException(u"Allegato senza id"_s);
        co_await m_repository->renameAttachment(*event.attachment.id, event.newName);
        std::optional<std::vector<AttachmentModel>> listed;
        if (hasText(parentId))
            listed = co_await m_repository->getFiles(*parentId, state().parentType);
        AttachmentsState ready = next();
        ready.status = AttachmentsStatus::ready;
        if (listed)
            ready.remoteFiles = std::move(*listed);
        emitState(std::move(ready));
    } catch (const std::exception &error) {
        emitFailure(u"Errore rinomina: "_s + errorText(error));
    }
}

QCoro::Task<> AttachmentsBloc::onLink(LinkAttachmentsToEntityEvent event)
{
    // A copy, because the selection may change while the links are being made.
    const std::vector<AttachmentModel> selection = state().selectedFiles;
    if (selection.empty())
        co_return;
    const std::optional<QString> parentId = state().parentId;
    if (!hasText(parentId)) {
        // With no stored parent the link is only noted on the selected local rows: parentKeyMember
        // gives the member that holds the key for the target's type, and the target's id is
        // written there.
        AttachmentsState ready = next();
        ready.status = AttachmentsStatus::ready;
        for (AttachmentModel &local : ready.localFiles)
            if (contains(selection, local))
                local.*parentKeyMember(event.targetType) = event.targetId;
        ready.selectedFiles.clear();
        emitState(std::move(ready));
        co_return;
    }
    AttachmentsState loading = next();
    loading.status = AttachmentsStatus::loading;
    emitState(std::move(loading));
    // As in uploadEach, the calls are all started first and then each is waited for, so one
    // failure does not cut the others off. Selected files without an id are skipped.
    std::vector<QCoro::Task<>> links;
    for (const AttachmentModel &file : selection)
        if (file.id)
            links.push_back(m_repository->linkFileToEntity(*file.id, event.targetId));
    std::optional<QString> failure;
    for (QCoro::Task<> &link : links) {
        try {
            co_await std::move(link);
        } catch (const std::exception &error) {
            if (!failure)
                failure = errorText(error);
        }
    }
    // A failed link is thrown again here to leave by the same way as a failed listing. In both
    // cases the files listed and the selection stay, so the user still has the same files
    // selected.
    try {
        if (failure)
            throw AppException(*failure);
        std::vector<AttachmentModel> listed = co_await m_repository->getFiles(*parentId, state().parentType);
        AttachmentsState ready = next();
        ready.status = AttachmentsStatus::ready;
        ready.remoteFiles = std::move(listed);
        ready.selectedFiles.clear();
        emitState(std::move(ready));
    } catch (const std::exception &error) {
        emitFailure(u"Errore durante il collegamento: "_s + (failure ? *failure : errorText(error)));
    }
}

QCoro::Task<> AttachmentsBloc::onViewMode(UpdateAttachmentViewModeEvent event)
{
    AttachmentsState state = next();
    if (event.attachment.isLocal()) {
        for (AttachmentModel &local : state.localFiles)
            if (local == event.attachment)
                local.viewMode = event.viewMode;
        emitState(std::move(state));
        co_return;
    }
    if (!event.attachment.id)
        co_return;
    // Matched by id alone, so the row is found even if its other fields have changed since the
    // event was made.
    for (AttachmentModel &remote : state.remoteFiles)
        if (remote.id == event.attachment.id)
            remote.viewMode = event.viewMode;
    // The new mode is shown before it is stored. If the write fails, that is only logged: the mode
    // stays on show and the state gets no error.
    emitState(std::move(state));
    try {
        co_await m_repository->updateAttachmentViewMode(*event.attachment.id, event.viewMode);
    } catch (const std::exception &error) {
        logLine(u"Errore aggiornamento viewMode in DB: "_s + errorText(error));
    }
}

void AttachmentsBloc::onAttachmentUpdated(const AttachmentUpdatedEvent &event)
{
    AttachmentsState state = next();
    const AttachmentModel &changed = event.attachment;
    // The stream may have told the stored row before the viewer hears its write answered: a row that no longer names
    // the copy turned already shows the turn, and maybe its preview or a later change, so it stays as it is.
    for (AttachmentModel &remote : state.remoteFiles)
        if (remote.id == changed.id && remote.storagePath == event.turnedFrom)
            remote = changed;
    // A local row that has an id is compared by id; one without has only its name to go by.
    for (AttachmentModel &local : state.localFiles)
        if (local.id ? local.id == changed.id : local.name == changed.name)
            local = changed;
    emitState(std::move(state));
}

void AttachmentsBloc::onToggle(const ToggleAttachmentSelectionEvent &event)
{
    AttachmentsState state = next();
    // Equality decides between adding and removing: from {a}, toggling b gives {a, b}, and
    // toggling a then gives {b}.
    const auto found = std::find(state.selectedFiles.begin(), state.selectedFiles.end(), event.attachment);
    if (found != state.selectedFiles.end())
        state.selectedFiles.erase(found);
    else
        state.selectedFiles.push_back(event.attachment);
    emitState(std::move(state));
}

} // namespace korvan
