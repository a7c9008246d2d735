#pragma once

#include <QWidget>

namespace korvan {

// Shown for a location that no route matches.
class NotFoundPage final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Pagina non trovata");

    explicit NotFoundPage(const QString &location, QWidget *parent = nullptr);
};

} // namespace korvan
