#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace korvan {

// The title over a block of a form, in the theme's title style, following the theme when it changes.
[[nodiscard]] QLabel *createFormSectionTitle(const QString &text, QWidget *parent);

} // namespace korvan
