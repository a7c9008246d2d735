#pragma once

class QTranslator;

namespace korvan {

// Qt's own texts in Italian (the file dialog Qt draws itself, the text fields' context menu, the standard
// buttons), from the translations installed beside Qt. The translator belongs to the application and is
// mapped from its file, not read into memory; none when the file is missing, which is logged.
QTranslator *installToolkitTranslations();

} // namespace korvan
