#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace korvan {

// What the name dialog shows above its field: a photo or a PDF's first page fitted in the box, else an
// 80 pixel icon (red for a PDF, blue for any other file).
[[nodiscard]] QLabel *filePreview(const std::optional<QByteArray> &bytes, const QString &extension,
                                  QWidget *parent = nullptr);

} // namespace korvan
