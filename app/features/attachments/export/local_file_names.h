#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace korvan {

// Files written on this computer take their names from backend rows or from what the user typed; these
// rules keep every such name a plain name inside the folder the user chose.

// The name with path separators, control characters and reserved characters dropped and every run of dots
// that would climb a folder removed; never empty, never "." or "..".
[[nodiscard]] QString safeLocalFileName(const QString &name);

// The name a downloaded file is saved under: its name, with "." and the extension appended when the
// extension (lower-cased, without dots) is non-empty and the name does not already end with it, any case.
[[nodiscard]] QString downloadFileName(const QString &name, const QString &extension);

// The full path of a file named `name` inside `folder`, the name made safe first.
[[nodiscard]] QString pathInsideFolder(const QString &folder, const QString &name);

struct FileToWrite
{
    QByteArray bytes;
    QString name;
};

struct WrittenFiles
{
    QStringList paths;
    // The first write that failed, in Italian; empty when all were written.
    QString error;
};

// Writes each file into the folder: a file already there under the same name is replaced, while two files
// of this batch with the same name both arrive, the later one as "name (2).ext", "name (3).ext", ...
// Stops at the first failure; the paths are those really written.
[[nodiscard]] WrittenFiles writeFilesIntoFolder(const QString &folder, const std::vector<FileToWrite> &files);

// Writes the bytes at the path at once, replacing a file there; the Italian reason when it cannot.
[[nodiscard]] QString writeWholeFile(const QString &path, const QByteArray &bytes);

} // namespace korvan
