#pragma once

#include <QByteArray>
#include <QFuture>
#include <QThreadPool>

#include <mutex>
#include <optional>

namespace korvan::gateway::previews {

// Photos waiting for their previews, decoded a few at a time on threads of their own and never on a thread that
// serves requests: a slow or hostile picture delays other previews at most. What waits is bounded in photos and in
// bytes held; past that a photo goes without a preview.
class PreviewQueue final
{
public:
    // Each decoder sets aside at most pictures::kJpegWorkingMegabytes: two hold at most twice that.
    static constexpr int kDecoders = 2;
    static constexpr int kMaxHeld = 32;
    static constexpr qint64 kMaxHeldBytes = 256LL * 1024 * 1024;
    // Sets the JPEG decoder's limit (pictures::limitJpegWorkingMemory): made before other threads run.
    PreviewQueue();
    // Waits for the decodes under way.
    ~PreviewQueue();
    PreviewQueue(const PreviewQueue &) = delete;
    PreviewQueue &operator=(const PreviewQueue &) = delete;

    // The photo's preview (see photoPreview), made within kPreviewBudget of its start; nothing, at once, when the
    // queue is full. The future finishes on a decoding thread.
    [[nodiscard]] QFuture<std::optional<QByteArray>> preview(QByteArray content);

private:
    [[nodiscard]] bool hold(qint64 bytes);
    void release(qint64 bytes);

    QThreadPool m_decoders;
    std::mutex m_mutex;
    int m_held = 0;
    qint64 m_heldBytes = 0;
};

} // namespace korvan::gateway::previews
