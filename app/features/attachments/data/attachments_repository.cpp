/*
 * Keeps an attachment as a row of the attachments table plus objects in a storage bucket, and
 * changes the two in a fixed order. An upload or a rotation stores its object first and writes the
 * row afterwards, while a deletion removes the row first, so a failure between the steps leaves a
 * spare object and not a row naming a missing one. Lists come once through m_rows, or live through
 * a stream wrapper that turns JSON batches into models. Failures caught on the way go through
 * failWith, which logs them and rethrows them as AppException.
 */
#include "features/attachments/data/attachments_repository.h"

#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "core/time/clock.h"
#include "core/utils/image_utils.h"
#include "features/attachments/models/attachment_storage_paths.h"

#include <supabase/client.h>
#include <supabase/storage.h>
#include <supabase/stream.h>

#include <QFile>
#include <QJsonArray>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kListFailure = u"Impossibile recuperare gli allegati dal DB: "_s;
const QString kUploadFailure = u"Errore caricamento: "_s;
const QString kRenameFailure = u"Errore nella rinomina del file: "_s;
const QString kLinkFailure = u"Errore nel collegamento del file: "_s;
const QString kViewModeFailure = u"Errore nell'aggiornamento della modalità di visualizzazione: "_s;
const QString kDownloadFailure = u"Impossibile scaricare il documento dal cloud: "_s;
const QString kRotateFailure = u"Errore durante il salvataggio della rotazione: "_s;
const QString kDeleteFailure = u"Errore nell'eliminazione dei file: "_s;
// Has no trailing colon because it serves as a cause: the upload throws it inside its own try, so
// it leaves behind kUploadFailure.
const QString kEmptyBytes = u"I bytes del file sono vuoti! Ricarica la pagina senza cache."_s;

TableOptions attachmentsTable(CompanyIdSource companyId)
{
    TableOptions options;
    options.table = u"attachments"_s;
    options.companyId = std::move(companyId);
    return options;
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Whether the file still belongs to a parent other than the one it is deleted from.
bool ownedElsewhere(const AttachmentModel &file, AttachmentParentType type)
{
    // An empty key counts as no parent. A file with both a ticket and a customer key gives true
    // when deleted from the ticket.
    for (const AttachmentParentType other : kAttachmentParentTypes)
        if (other != type && hasText(file.*parentKeyMember(other)))
            return true;
    return false;
}

// "a.pdf.pdf" with the extension "pdf" is stored as "a": every ".<extension>" goes.
QString storedName(const QString &fileName, const QString &extension)
{
    // Without this the text removed would be a bare ".", and "notes." would lose its dot.
    if (extension.isEmpty())
        return fileName;
    return QString(fileName).remove(u'.' + extension);
}

// The operation's sentence before the cause's own words (the program's own sentences without a prefix).
[[noreturn]] void failWith(const QString &sentence, const std::exception &error)
{
    // Nested operations stack their sentences: a download that fails during a rotation is logged
    // twice and ends as kRotateFailure, kDownloadFailure, then the cause.
    const auto *own = dynamic_cast<const AppException *>(&error);
    const QString cause = own ? own->message() : errorText(error);
    logLine(sentence + cause);
    throw AppException(sentence + cause);
}

} // namespace

std::optional<QByteArray> PickedFile::content() const
{
    // Loaded bytes win over the path even when empty; the upload refuses an empty result as well
    // as none.
    if (bytes)
        return bytes;
    if (path) {
        QFile file(*path);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return std::nullopt;
}

qint64 PickedFile::effectiveSize(const std::optional<QByteArray> &content) const
{
    // A size of 0 with 2048 bytes read gives 2048; with no content it gives 0.
    return size >= 1 ? size : (content ? content->size() : 0);
}

AttachmentsStream::AttachmentsStream(supabase::TableStream *rows, QObject *parent) : QObject(parent), m_rows(rows)
{
    // Takes ownership, so deleting this object also deletes the row stream.
    rows->setParent(this);
    connect(rows, &supabase::TableStream::data, this, [this](const QJsonArray &batch) {
        // The batch is converted whole before anything is emitted: one unreadable row turns it
        // into an error, and receivers keep their previous list.
        std::vector<AttachmentModel> list;
        try {
            for (const QJsonValue row : batch)
                list.push_back(readRecord<AttachmentModel>(row.toObject()));
        } catch (const std::exception &failure) {
            Q_EMIT error(QString::fromUtf8(failure.what()));
            return;
        }
        // Set before the signal, so a slot that asks hasDelivered() during the first delivery gets
        // true.
        m_delivered = true;
        Q_EMIT files(list);
    });
    connect(rows, &supabase::TableStream::error, this, &AttachmentsStream::error);
}

void AttachmentsStream::cancel()
{
    // Set first, so code run from within the row stream's cancel already sees isCancelled().
    m_cancelled = true;
    m_rows->cancel();
}

// The client is copied into m_client before it is moved into m_rows. Members initialise in the
// order of their declaration, so swapping those two in the class would leave m_client null.
AttachmentsRepository::AttachmentsRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId,
                                             std::shared_ptr<Clock> clock)
    : m_client(client), m_rows(std::move(client), attachmentsTable(std::move(companyId))), m_clock(std::move(clock))
{
}

QCoro::Task<std::vector<AttachmentModel>> AttachmentsRepository::getFiles(QString parentId, AttachmentParentType type)
{
    // The query captures copies of the key and the id, so it depends on no local of this
    // coroutine.
    const QString key = parentKeyColumn(type);
    // Named before the co_await: GCC 12 mishandles a temporary built inside one.
    TableRepository<AttachmentModel>::Query oldestFirst = [key, parentId](supabase::QueryBuilder query) {
        return query.eq(key, parentId).order(u"created_at"_s, supabase::OrderOptions{.ascending = true});
    };
    try {
        std::vector<AttachmentModel> files = co_await m_rows.list(QString(), std::move(oldestFirst));
        co_return files;
    } catch (const std::exception &error) {
        failWith(kListFailure, error);
    }
}

AttachmentsStream *AttachmentsRepository::getFilesStream(const QString &parentId, AttachmentParentType type,
                                                         QObject *parent) const
{
    // The stream holds one filter: the parent's key. Row-level security keeps it to the caller's company.
    // Oldest first, as the files came: a stream read page after page needs an order, and its key alone would
    // shuffle them.
    const QString key = parentKeyColumn(type);
    // Listening starts without a parent; the wrapper built below adopts the rows, and the caller's
    // parent owns the wrapper.
    supabase::TableStream *rows = m_client->from(u"attachments"_s)
                                      .stream(QStringList{u"id"_s})
                                      .eq(key, parentId)
                                      .order(u"created_at"_s, true)
                                      .listen(nullptr);
    return new AttachmentsStream(rows, parent);
}

QCoro::Task<> AttachmentsRepository::storeObject(Bucket bucket, QString path, QByteArray bytes, QString extension)
{
    supabase::FileOptions options;
    options.contentType = AttachmentPaths::contentTypeFor(extension);
    options.cacheControl = u"3600"_s;
    // An object already at the path is replaced instead of making the upload fail.
    options.upsert = true;
    const supabase::StorageBucket objects = m_client->storage().from(bucketName(bucket));
    co_await objects.upload(path, bytes, options);
}

QCoro::Task<> AttachmentsRepository::uploadAndRegisterFile(Bucket bucket, QString companyId, QString parentId,
                                                           AttachmentParentType type, UploadSource source)
{
    try {
        QByteArray content;
        QString fileName;
        qint64 size = 0;
        if (source.pickedFile) {
            const std::optional<QByteArray> read = source.pickedFile->content();
            if (!read || read->isEmpty())
                throw AppException(kEmptyBytes);
            content = *read;
            fileName = source.pickedFile->name;
            size = source.pickedFile->effectiveSize(read);
        } else {
            content = source.rawBytes;
            fileName = source.rawFileName;
            size = content.size();
        }
        // Only the last dot counts: "scan.tar.gz" gives "gz" and is registered as "scan.tar",
        // while "README" has no extension and keeps its name. The path is built from the full file
        // name.
        const qsizetype dot = fileName.lastIndexOf(u'.');
        const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
        const QString path = AttachmentPaths::uploadPath(companyId, type, parentId, nowMilliseconds(), fileName);
        co_await storeObject(bucket, path, content, extension);

        AttachmentModel row{.name = storedName(fileName, extension),
                            .extension = extension,
                            .storagePath = path,
                            .fileSize = size,
                            .companyId = companyId};
        // Sets this one parent key, so the file has a single owner until it is linked, and
        // deleting it before then removes it for good.
        row.*parentKeyMember(type) = parentId;
        co_await m_rows.insert(row, QString());
    } catch (const std::exception &error) {
        failWith(kUploadFailure, error);
    }
}

// Takes its arguments by value because they must outlive the suspension; the callers below hand
// over their task without awaiting it, and their own parameters are gone by then.
QCoro::Task<> AttachmentsRepository::updateRow(QString id, QJsonObject values, QString failure)
{
    try {
        co_await m_rows.update(id, values, QString());
    } catch (const std::exception &error) {
        failWith(failure, error);
    }
}

QCoro::Task<> AttachmentsRepository::renameAttachment(QString id, QString newName)
{
    // Changes the shown name alone; the object keeps its path.
    return updateRow(id, QJsonObject{{u"name"_s, newName}}, kRenameFailure);
}

QCoro::Task<> AttachmentsRepository::linkFileToEntity(QString id, QString customerId)
{
    // The row's other parent keys stay, which is what makes deleteFiles detach the file later
    // instead of removing it. A customer already set is replaced.
    return updateRow(id, QJsonObject{{u"customer_id"_s, customerId}}, kLinkFailure);
}

QCoro::Task<> AttachmentsRepository::updateAttachmentViewMode(QString id, AttachmentViewMode mode)
{
    return updateRow(id, QJsonObject{{u"view_mode"_s, viewModeValue(mode)}}, kViewModeFailure);
}

QCoro::Task<QByteArray> AttachmentsRepository::downloadAttachmentBytes(QString storagePath, Bucket bucket)
{
    try {
        const supabase::StorageBucket objects = m_client->storage().from(bucketName(bucket));
        QByteArray bytes = co_await objects.download(storagePath);
        co_return bytes;
    } catch (const std::exception &error) {
        failWith(kDownloadFailure, error);
    }
}

QCoro::Task<AttachmentModel> AttachmentsRepository::rotateAttachment(AttachmentModel attachment, int quarterTurns)
{
    // Brings any count into 0 to 3, negative ones included: -1 becomes (-1 + 4) % 4 = 3, 5 becomes
    // 1, and -4 becomes 0, which returns the attachment untouched.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0)
        co_return attachment;
    // Thrown outside the try, so this sentence leaves without the rotation prefix and unlogged.
    if (!hasText(attachment.storagePath))
        throw AppException(u"Impossibile ruotare: storagePath mancante."_s);
    try {
        const Bucket bucket = attachment.bucket();
        QByteArray original;
        // Bytes in memory save the download.
        if (attachment.localBytes)
            original = *attachment.localBytes;
        else
            original = co_await downloadAttachmentBytes(*attachment.storagePath, bucket);
        const QByteArray turned = ImageUtils::rotateBytes(original, attachment.extension, turns);
        const QString path = AttachmentPaths::rotatedPath(*attachment.storagePath, nowMilliseconds());
        co_await storeObject(bucket, path, turned, attachment.extension);
        // Without an id there is no row to update; only the object and the returned model change.
        if (attachment.id) {
            const QJsonObject values{{u"storage_path"_s, path}, {u"file_size"_s, qint64(turned.size())}};
            co_await m_rows.update(*attachment.id, values, QString());
        }
        attachment.storagePath = path;
        attachment.fileSize = turned.size();
        // The next turn of the returned model starts from these bytes, so two single turns add up
        // to a half turn without a download.
        attachment.localBytes = turned;
        co_return attachment;
    } catch (const std::exception &error) {
        failWith(kRotateFailure, error);
    }
}

QCoro::Task<> AttachmentsRepository::deleteFiles(Bucket bucket, AttachmentParentType type,
                                                 std::vector<AttachmentModel> files)
{
    try {
        // The first failure ends the loop: files already handled stay deleted or detached, and
        // later ones are not touched.
        for (const AttachmentModel &file : files) {
            if (!file.id)
                continue;
            if (ownedElsewhere(file, type)) {
                QJsonObject detached;
                // Clears this parent's key only; the row and its objects remain for the other
                // parent.
                detached.insert(parentKeyColumn(type), QJsonValue::Null);
                co_await m_rows.update(*file.id, detached, QString());
                continue;
            }
            co_await m_rows.remove(*file.id, QString());
            QStringList objects;
            // One file can have up to three objects; absent or empty paths are left out, and with
            // none left no storage call is made.
            const std::vector<std::optional<QString>> paths{file.storagePath, file.thumbnailPath,
                                                            file.croppedStoragePath};
            for (const std::optional<QString> &path : paths)
                if (hasText(path))
                    objects.append(*path);
            // The file's own bucket when its path names the kind of record it was uploaded for: a shipping
            // document's file deleted from the customer's list still lies in company_documents.
            const Bucket home = hasText(file.storagePath) ? file.bucket() : bucket;
            const supabase::StorageBucket stored = m_client->storage().from(bucketName(home));
            if (!objects.isEmpty())
                co_await stored.remove(objects);
        }
    } catch (const std::exception &error) {
        failWith(kDeleteFailure, error);
    }
}

qint64 AttachmentsRepository::nowMilliseconds() const
{
    // Counted from the epoch, so the value does not depend on the time zone. Taking it from
    // m_clock lets a given clock fix the paths built from it.
    return m_clock->now().toMSecsSinceEpoch();
}

} // namespace korvan
