#pragma once

#include "features/master_data/hub/ui/master_data_hub_card.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace korvan {

class AppRouter;
class MaxExtentGrid;

// The hub's cards, in the order shown.
[[nodiscard]] const std::vector<HubCardEntry> &masterDataHubCards();

// The entry page of the company's master data: a title, a line of explanation and a card per register.
// It holds no state and reads nothing from the backend; each card moves the router to its register.
class MasterDataHubScreen final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Anagrafiche");
    static inline const QString kSubtitle = QStringLiteral("Gestisci i dati fondamentali del tuo business");
    static constexpr int kMaxCardWidth = 350;
    static constexpr int kCardSpacing = 16;

    explicit MasterDataHubScreen(AppRouter &router, QWidget *parent = nullptr);

    [[nodiscard]] MaxExtentGrid *grid() const { return m_grid; }
    [[nodiscard]] MasterDataHubCard *card(const QString &key) const;

private:
    void buildLayout();
    void restyle();
    void open(const HubCardEntry &card);

    AppRouter &m_router;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    MaxExtentGrid *m_grid = nullptr;
};

} // namespace korvan
