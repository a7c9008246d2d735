#include "storage/object_files.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <filesystem>

#include <unistd.h>

namespace korvan::gateway::storage {

ObjectFiles::Staged::~Staged()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

ObjectFiles::Staged &ObjectFiles::Staged::operator=(Staged &&other) noexcept
{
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
    if (uuid.isNull() || uuid.toString(QUuid::WithoutBraces) != objectId)
        return std::nullopt;
    return QDir(m_root).filePath(QStringLiteral("objects/") + objectId.left(2) + u'/' + objectId);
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
    if (!QDir().mkpath(folder))
        return std::nullopt;
    Staged staged(QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part")));
    QFile file(staged.m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return std::nullopt;
    // The rename that follows must never expose a file whose bytes are still only in the page cache.
    if (::fsync(file.handle()) != 0)
        return std::nullopt;
    return staged;
}

bool ObjectFiles::place(Staged &staged, const QString &objectId) const
{
    const auto target = pathFor(objectId);
    if (!target || staged.m_path.isEmpty() || !QDir().mkpath(QFileInfo(*target).path()))
        return false;
    std::error_code error;
    std::filesystem::rename(staged.m_path.toStdString(), target->toStdString(), error);
    if (error)
        return false;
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
