#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace korvan {

// Writes a PDF at the path, replacing a file there: one A4 portrait page without margins per image, each
// image centred and scaled to fit with its proportions kept. Throws AppException when the file cannot be
// written or an image cannot be read.
void writeA4Pdf(const QString &path, const std::vector<QByteArray> &jpegPages);

} // namespace korvan
