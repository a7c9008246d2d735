#pragma once

#include "previews/company_turns.h"
#include "previews/photo_preview.h"

#include <QFuture>
#include <QSet>
#include <QString>

#include <mutex>

namespace korvan::gateway::previews {

// Photos waiting for their previews, decoded a few at a time on threads of their own and never on a thread that
// serves requests: a slow or hostile picture delays other previews at most. A photo is in the queue from when it is
// taken until its preview is stored or found impossible; the queue holds a bounded number of photos, and a photo's
// file is read only once a decoder takes it. The decoders take the companies' photos in turn (CompanyTurns), so
// that one company's photos, however many or slow, keep another's waiting for one decode at most. A photo that finds
// the queue full stays owed in the database and is taken once there is room.
class PreviewQueue final
{
public:
    // Each decoder sets aside at most pictures::kJpegWorkingMegabytes: two hold at most twice that.
    static constexpr int kDecoders = 2;
    static constexpr int kMaxHeld = 32;
    // Sets the JPEG decoder's limit (pictures::limitJpegWorkingMemory): made before other threads run.
    PreviewQueue();
    PreviewQueue(const PreviewQueue &) = delete;
    PreviewQueue &operator=(const PreviewQueue &) = delete;

    // How many more photos the queue takes now.
    [[nodiscard]] int room() const;
    // The photos in the queue, by object id.
    [[nodiscard]] QSet<QString> photos() const;
    // Takes the photo unless it is in the queue already or the queue is full. Until `release`, it counts.
    [[nodiscard]] bool take(const QString &photoId);
    void release(const QString &photoId);

    // The preview of the taken photo of the company, from its file (see photoFilePreview), made within
    // kPreviewBudget of the decoder taking it. The future finishes on a decoding thread.
    [[nodiscard]] QFuture<PhotoFilePreview> preview(const QString &company, const QString &path);

private:
    mutable std::mutex m_mutex;
    QSet<QString> m_photos;
    // Last, so that it is the first to go: it drops the decodes not started and waits for those under way.
    CompanyTurns m_decoders{kDecoders};
};

} // namespace korvan::gateway::previews
