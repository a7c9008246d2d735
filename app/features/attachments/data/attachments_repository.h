#pragma once

#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "core/time/clock.h"
#include "features/attachments/models/attachment_model.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace supabase {
class Client;
class TableStream;
} // namespace supabase

namespace korvan {

// A file chosen on this computer (or sent from a phone): its bytes when loaded, else its path on disk.
struct PickedFile
{
    QString name;
    qint64 size = 0;
    std::optional<QByteArray> bytes;
    std::optional<QString> path;

    bool operator==(const PickedFile &) const = default;

    // The bytes, read from the path when not loaded; none when neither gives any (a failed read is ignored).
    [[nodiscard]] std::optional<QByteArray> content() const;
    // The picked size when at least 1, else the number of bytes.
    [[nodiscard]] qint64 effectiveSize(const std::optional<QByteArray> &content) const;
};

// What an upload stores: a picked file, or bytes the program made itself under a file name.
struct UploadSource
{
    std::optional<PickedFile> pickedFile;
    QByteArray rawBytes;
    QString rawFileName;
};

// The live list of one parent's files; a child of the object given to getFilesStream, ended by deleting
// it or by cancel().
class AttachmentsStream final : public QObject
{
    Q_OBJECT
public:
    AttachmentsStream(supabase::TableStream *rows, QObject *parent);

    // Leaves the channel at once; nothing is delivered afterwards.
    void cancel();
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }
    // Whether the first list has arrived: until then a screen still waits for the parent's files.
    [[nodiscard]] bool hasDelivered() const { return m_delivered; }

Q_SIGNALS:
    // The whole current set of the parent's files, in the order the stream keeps them.
    void files(const std::vector<AttachmentModel> &files);
    void error(const QString &message);

private:
    supabase::TableStream *m_rows;
    bool m_cancelled = false;
    bool m_delivered = false;
};

// The only writer of `attachments` and of the objects of the buckets documents and company_documents.
// Every failure leaves as AppException with the operation's Italian sentence before the cause.
class AttachmentsRepository final : public CoroutineOwner
{
public:
    AttachmentsRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId,
                          std::shared_ptr<Clock> clock = Clock::system());

    // Oldest first.
    [[nodiscard]] QCoro::Task<std::vector<AttachmentModel>> getFiles(QString parentId, AttachmentParentType type);
    // Oldest first.
    [[nodiscard]] AttachmentsStream *getFilesStream(const QString &parentId, AttachmentParentType type,
                                                    QObject *parent) const;

    // Stores the object, then registers its row under the parent's key alone.
    [[nodiscard]] QCoro::Task<> uploadAndRegisterFile(Bucket bucket, QString companyId, QString parentId,
                                                      AttachmentParentType type, UploadSource source);
    [[nodiscard]] QCoro::Task<> renameAttachment(QString id, QString newName);
    // The file then belongs to the customer as well, sharing one row and one object.
    [[nodiscard]] QCoro::Task<> linkFileToEntity(QString id, QString customerId);
    [[nodiscard]] QCoro::Task<> updateAttachmentViewMode(QString id, AttachmentViewMode mode);
    [[nodiscard]] QCoro::Task<QByteArray> downloadAttachmentBytes(QString storagePath,
                                                                  Bucket bucket = Bucket::documents);
    // A turned copy beside the old object, in the attachment's own bucket; the old object stays.
    [[nodiscard]] QCoro::Task<AttachmentModel> rotateAttachment(AttachmentModel attachment, int quarterTurns);
    // One file after another: a file that still belongs to another parent is only detached from this one;
    // otherwise its row and its objects go (from the file's own bucket, the given one when its path does
    // not tell). Local files are skipped.
    [[nodiscard]] QCoro::Task<> deleteFiles(Bucket bucket, AttachmentParentType type,
                                            std::vector<AttachmentModel> files);

private:
    [[nodiscard]] QCoro::Task<> storeObject(Bucket bucket, QString path, QByteArray bytes, QString extension);
    [[nodiscard]] QCoro::Task<> updateRow(QString id, QJsonObject values, QString failure);
    [[nodiscard]] qint64 nowMilliseconds() const;

    std::shared_ptr<supabase::Client> m_client;
    TableRepository<AttachmentModel> m_rows;
    std::shared_ptr<Clock> m_clock;
};

} // namespace korvan
