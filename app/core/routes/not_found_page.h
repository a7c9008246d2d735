#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace korvan {

// Shown for a location that no route matches, and for the pages that are not built yet; its button
// leads back to the page beneath it, or to the dashboard when it stands alone.
class NotFoundPage final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Pagina non trovata");
    static inline const QString kExplanation = QStringLiteral("Questa pagina non esiste o non è ancora disponibile.");
    static inline const QString kBackLabel = QStringLiteral("Torna alla Dashboard");
    static inline const QString kBackToPreviousLabel = QStringLiteral("Torna indietro");

    using GoBack = std::function<void()>;

    // What was asked for: the location, or the name of a page without a route.
    NotFoundPage(const QString &asked, GoBack goBack, const QString &backLabel = kBackLabel, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *backButton() const { return m_back; }

private:
    QPushButton *m_back = nullptr;
};

} // namespace korvan
