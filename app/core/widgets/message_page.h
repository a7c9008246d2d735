#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace korvan {

// Starts a whole page that tells the user one thing (a page not found, a page opened elsewhere): the themed
// page background and a column opened by a stretch and the bold centred title. The caller adds the rest and
// closes the column with a stretch of its own.
QVBoxLayout *startMessagePage(QWidget &page, const QString &objectName, const QString &title);

} // namespace korvan
