/*
 * Builds two tenants on the test stack, each with its own signed-in client and attachments
 * repository, and gives tests helpers to create parent records and upload files to them. Both
 * repositories run on one manual clock, whose time becomes part of the object paths. SetUp must
 * finish before a helper is used, since the helpers go through the clients and repositories it
 * creates. Uploads then pass through the first tenant's repository, while the second one shows
 * what another company can reach.
 */
#pragma once

#include "core/time/manual_clock.h"
#include "features/attachments/data/attachments_repository.h"
#include "features/attachments/ui/attachment_services.h"
#include "features/attachments/ui/thumbnail_cache.h"

#include "stack_testing.h"

#include <supabase/client.h>

#include <QJsonObject>
#include <QUuid>

#include <memory>

namespace korvan::testing {

// A shop owner's attachments repository on the stack, on a clock moved by hand so that object paths are
// known, beside a second company's.
class AttachmentsOnStack : public StackTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the stack check and the admin calls below
        // build on it. On the early return the clients and repositories stay null.
        StackTest::SetUp();
        if (noStack())
            return;
        const StackAdmin admin(m_stack);
        m_mine = admin.createTenant(QStringLiteral("files"));
        m_theirs = admin.createTenant(QStringLiteral("other-files"));
        m_client = signedInClient(m_stack, m_mine.user.email, m_mine.user.password);
        m_theirClient = signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password);
        // The company is read through the fixture at call time, not copied. That is why the
        // repository can be built before m_companyId is assigned at the end, and why a later
        // change to that member reaches it.
        m_files = std::make_shared<AttachmentsRepository>(
            m_client, [this] { return m_companyId; }, m_clock);
        // This one holds its own copy of the company id, so changing m_companyId leaves it alone.
        m_theirFiles = std::make_shared<AttachmentsRepository>(
            m_theirClient, [company = m_theirs.companyId]() -> std::optional<QString> { return company; }, m_clock);
        m_companyId = m_mine.companyId;
    }

    [[nodiscard]] static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    // A stored row of my company in the parent's table: a file may only name a record that exists.
    [[nodiscard]] QString newRecord(const QString &table, QJsonObject row = {})
    {
        // Insert replaces an existing key, so the record belongs to my company even if the
        // caller's row names another.
        row.insert(QStringLiteral("company_id"), m_mine.companyId);
        const auto stored = runTask(m_client->from(table).insert(row).select(QStringLiteral("id")).single().execute());
        return stored.row().value().value(QStringLiteral("id")).toString();
    }
    [[nodiscard]] QString newCustomer()
    {
        return newRecord(QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("cliente")}});
    }
    [[nodiscard]] QString newOrder() { return newRecord(QStringLiteral("customer_orders")); }
    [[nodiscard]] QString newTicket() { return newRecord(QStringLiteral("tickets")); }
    [[nodiscard]] QString newNote()
    {
        return newRecord(QStringLiteral("notes"), {{QStringLiteral("created_by"), m_mine.staffId},
                                                   {QStringLiteral("title"), QStringLiteral("nota")}});
    }
    // A transport document to a lab of my company's own.
    [[nodiscard]] QString newShippingDocument()
    {
        // The rows go in from the outside inwards: the location needs the provider's id, and the
        // document needs both.
        const QString provider =
            newRecord(QStringLiteral("providers"), {{QStringLiteral("name"), QStringLiteral("lab")}});
        const QString location =
            newRecord(QStringLiteral("provider_locations"), {{QStringLiteral("provider_id"), provider},
                                                             {QStringLiteral("name"), QStringLiteral("sede")},
                                                             {QStringLiteral("address"), QStringLiteral("via 1")}});
        return newRecord(QStringLiteral("shipping_documents"),
                         {{QStringLiteral("provider_id"), provider},
                          {QStringLiteral("destination_location_id"), location},
                          {QStringLiteral("doc_number"), newId()},
                          {QStringLiteral("doc_date"), QStringLiteral("2026-03-05T09:07:00")}});
    }

    [[nodiscard]] static PickedFile picked(QString name, QByteArray bytes, qint64 size = 0)
    {
        return PickedFile{.name = std::move(name), .size = size, .bytes = std::move(bytes)};
    }

    // Uploads one picked file for the parent and hands back its row.
    AttachmentModel uploaded(const QString &parentId, AttachmentParentType type, PickedFile file)
    {
        // Object names start with the clock's milliseconds, so moving on by one keeps two uploads
        // of the same name under one parent on separate paths.
        m_clock->advance(std::chrono::milliseconds(1));
        runTask(m_files->uploadAndRegisterFile(bucketOf(type), m_mine.companyId, parentId, type,
                                               UploadSource{.pickedFile = std::move(file)}));
        // The list comes oldest first, so the new row is the last. A failed upload throws out of
        // runTask before this point.
        const auto files = runTask(m_files->getFiles(parentId, type));
        return files.back();
    }

    // What a files card needs to show stored files: their bytes, turns and thumbnails from my repository.
    [[nodiscard]] AttachmentServices storedFileServices()
    {
        // The download and rotate callbacks share ownership of the repository, but companyId reads
        // the fixture itself and must not be called after the test object is gone.
        return {
            .download =
                [files = m_files](QString path, Bucket bucket) {
                    return files->downloadAttachmentBytes(std::move(path), bucket);
                },
            .rotate = [files = m_files](AttachmentModel file,
                                        int turns) { return files->rotateAttachment(std::move(file), turns); },
            .companyId = [this] { return m_companyId; },
            .thumbnails = std::make_shared<ThumbnailCache>(),
        };
    }

    // The text a holder would show for the task's failure; empty when it did not fail.
    template<typename T>
    static QString failureOf(QCoro::Task<T> task)
    {
        // The result is dropped, since just the failure matters here. Anything not derived from
        // std::exception passes through to the test.
        try {
            (void)runTask(std::move(task));
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    TestTenant m_mine;
    TestTenant m_theirs;
    std::optional<QString> m_companyId;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<supabase::Client> m_theirClient;
    std::shared_ptr<AttachmentsRepository> m_files;
    std::shared_ptr<AttachmentsRepository> m_theirFiles;
};

} // namespace korvan::testing
