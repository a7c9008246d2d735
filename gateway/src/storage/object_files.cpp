/*
 * Stores object bytes as files that only their owner can open. Writing takes two steps: stage()
 * puts the bytes into a fresh file under tmp and syncs it, and place() renames that file to the
 * path pathFor() derives from the object id. In between, the Staged handle owns the file and
 * deletes it unless place() has emptied its path. Reading and removing go through pathFor() too,
 * so an id it rejects never reaches the file system.
 */
#include "storage/object_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUuid>

#include <filesystem>

#include <unistd.h>

namespace korvan::gateway::storage {

namespace {

constexpr auto kFolderPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr auto kFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

ObjectFiles::Staged::~Staged()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

ObjectFiles::Staged &ObjectFiles::Staged::operator=(Staged &&other) noexcept
{
    // Assigning over a handle deletes the file it held; the self check keeps that file when both
    // sides are the same object.
    if (this != &other) {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
        m_path = std::exchange(other.m_path, QString());
    }
    return *this;
}

std::optional<QString> ObjectFiles::pathFor(const QString &objectId) const
{
    const QUuid uuid = QUuid::fromString(objectId);
    // Comparing with Qt's own rendering refuses other spellings of a UUID, such as braces or upper
    // case. An id starting with 3f is kept in objects/3f, under its full name.
    if (uuid.isNull() || uuid.toString(QUuid::WithoutBraces) != objectId)
        return std::nullopt;
    return QDir(m_root).filePath(QStringLiteral("objects/") + objectId.left(2) + u'/' + objectId);
}

bool ObjectFiles::makePrivateFolder(const QString &folder) const
{
    const QString root = QDir::cleanPath(m_root);
    QString path = QDir::cleanPath(folder);
    QStringList missing;
    // Collects the missing folders from the deepest upwards, parents in front, so that the loop
    // below creates each one inside an existing folder. The walk stops at the root, whose own
    // parent must already exist.
    while (!QFileInfo::exists(path) && path.startsWith(root)) {
        missing.prepend(path);
        if (path == root)
            break;
        path = QFileInfo(path).path();
    }
    for (const QString &each : missing) {
        // mkdir applies the permissions at creation, so the folder is never open to others, not even briefly.
        if (!QDir().mkdir(each, kFolderPermissions) && !QFileInfo(each).isDir())
            return false;
    }
    return QFileInfo(folder).isDir();
}

void ObjectFiles::restrictExistingPermissions() const
{
    if (!QFileInfo(m_root).isDir())
        return;
    QFile::setPermissions(m_root, kFolderPermissions);
    QDirIterator entries(m_root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QFileInfo info(path);
        // Setting permissions follows a link and would change its target, which may lie outside
        // the root.
        if (info.isSymLink())
            continue;
        QFile::setPermissions(path, info.isDir() ? kFolderPermissions : kFilePermissions);
    }
}

void ObjectFiles::discardStaleStagedFiles() const
{
    QDir folder(QDir(m_root).filePath(QStringLiteral("tmp")));
    for (const QString &name : folder.entryList({QStringLiteral("*.part")}, QDir::Files))
        folder.remove(name);
}

std::optional<ObjectFiles::Staged> ObjectFiles::stage(const QByteArray &bytes) const
{
    const QString folder = QDir(m_root).filePath(QStringLiteral("tmp"));
    if (!makePrivateFolder(folder))
        return std::nullopt;
    // From here on each early return destroys the handle, which removes the partial file.
    Staged staged(QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part")));
    QFile file(staged.m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFilePermissions) || file.write(bytes) != bytes.size() ||
        !file.flush())
        return std::nullopt;
    // The rename that follows must never expose a file whose bytes are still only in the page cache.
    if (::fsync(file.handle()) != 0)
        return std::nullopt;
    return staged;
}

bool ObjectFiles::place(Staged &staged, const QString &objectId) const
{
    const auto target = pathFor(objectId);
    if (!target || staged.m_path.isEmpty() || !makePrivateFolder(QFileInfo(*target).path()))
        return false;
    std::error_code error;
    std::filesystem::rename(staged.m_path.toStdString(), target->toStdString(), error);
    if (error)
        return false;
    // The emptied handle has nothing left to delete, and a second place() with it returns false.
    staged.m_path.clear();
    return true;
}

std::optional<QByteArray> ObjectFiles::read(const QString &objectId) const
{
    const auto path = pathFor(objectId);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void ObjectFiles::remove(const QString &objectId) const
{
    if (const auto path = pathFor(objectId))
        QFile::remove(*path);
}

} // namespace korvan::gateway::storage
