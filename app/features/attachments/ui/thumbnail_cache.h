#pragma once

#include "features/attachments/models/attachment_model.h"

#include <QByteArray>
#include <QCache>
#include <QString>

#include <memory>
#include <optional>

namespace korvan {

// Encoded thumbnails shared by every files card of the run, keyed by what identifies a file's content.
// Its memory is bounded: past the budget the thumbnails least recently shown are dropped (and made again
// when shown again).
class ThumbnailCache final
{
public:
    static constexpr qsizetype kDefaultBudgetBytes = 32 * 1024 * 1024;

    explicit ThumbnailCache(qsizetype budgetBytes = kDefaultBudgetBytes);

    // The one cache of the running program.
    [[nodiscard]] static std::shared_ptr<ThumbnailCache> shared();

    // "thumb_" and the thumbnail path, else the storage path, else the id, else the name, "_" and the size.
    [[nodiscard]] static QString keyOf(const AttachmentModel &attachment);

    [[nodiscard]] std::optional<QByteArray> find(const QString &key);
    void insert(const QString &key, const QByteArray &bytes);

    [[nodiscard]] qsizetype bytesHeld() const { return m_cache.totalCost(); }
    [[nodiscard]] qsizetype budget() const { return m_cache.maxCost(); }
    [[nodiscard]] qsizetype count() const { return m_cache.count(); }

private:
    QCache<QString, QByteArray> m_cache;
};

} // namespace korvan
