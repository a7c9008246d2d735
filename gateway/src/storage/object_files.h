#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvan::gateway::storage {

// The bytes of the objects on disk: one file per object id below <root>/objects, never a file named after an
// object's key, so no key can reach outside the root. New content is written to <root>/tmp first and renamed
// into place while the database transaction that records it is still open. Only the gateway's OS user may read
// them: folders are 0700 and files 0600, whatever the umask.
class ObjectFiles final
{
public:
    // A written file not yet under any object id; deleted when dropped without being placed.
    class Staged final
    {
    public:
        explicit Staged(QString path) : m_path(std::move(path)) {}
        Staged(Staged &&other) noexcept : m_path(std::exchange(other.m_path, QString())) {}
        Staged &operator=(Staged &&other) noexcept;
        Staged(const Staged &) = delete;
        ~Staged();

    private:
        friend class ObjectFiles;
        QString m_path;
    };

    explicit ObjectFiles(QString root) : m_root(std::move(root)) {}

    // Deletes files staged by an earlier run that stopped between writing and placing them; only for the
    // start, when no write of this gateway is under way.
    void discardStaleStagedFiles() const;
    // Brings folders and files left by an older gateway (or a wider umask) to 0700 and 0600; only for the start.
    void restrictExistingPermissions() const;

    // Nothing when the file cannot be written (disk full, root not writable).
    [[nodiscard]] std::optional<Staged> stage(const QByteArray &bytes) const;
    // Atomically replaces whatever the id held.
    [[nodiscard]] bool place(Staged &staged, const QString &objectId) const;
    [[nodiscard]] std::optional<QByteArray> read(const QString &objectId) const;
    void remove(const QString &objectId) const;

    // Nothing unless the id is a canonical UUID, the only names the database hands out.
    [[nodiscard]] std::optional<QString> pathFor(const QString &objectId) const;

private:
    // Creates the folder and any missing parents below the root (the root included) as 0700.
    [[nodiscard]] bool makePrivateFolder(const QString &folder) const;

    QString m_root;
};

} // namespace korvan::gateway::storage
