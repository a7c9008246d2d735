#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <QFile>

namespace korvan::gateway::testing {

// Photos as the gateway stores them, a file each, for the preview queue to read; deleted with the folder.
class PhotoFiles final
{
public:
    // The path of a new file holding the bytes.
    [[nodiscard]] QString put(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QString::number(++m_count));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return path;
    }

    [[nodiscard]] QString pathOfNone() const { return m_dir.filePath(QStringLiteral("none")); }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

} // namespace korvan::gateway::testing
