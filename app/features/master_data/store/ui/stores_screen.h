#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvan {

class AppRouter;
class PageAppBar;
class ProviderListCubit;
class StaffCubit;
class StoreCard;
class StoreCubit;
class StoreForm;
struct StoreModel;

// "I Tuoi Negozi": one card per store of the shared stores holder, in the holder's order, and the button
// that opens the form of a new store. Cards are kept by store id through reloads, so a card keeps its
// ticks and an open sheet while the list is read again.
class StoresScreen final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("I Tuoi Negozi");

    StoresScreen(AppRouter &router, std::shared_ptr<StoreCubit> stores, std::shared_ptr<ProviderListCubit> providers,
                 std::shared_ptr<StaffCubit> staff, QWidget *parent = nullptr);
    ~StoresScreen() override;

    // Opens the store form: for the store given, else for a new store.
    void openForm(const std::optional<StoreModel> &store);

    [[nodiscard]] std::vector<StoreCard *> cards() const;
    [[nodiscard]] QPushButton *newStoreButton() const { return m_newStore; }
    [[nodiscard]] QToolButton *backButton() const;
    [[nodiscard]] QStackedWidget *body() const { return m_body; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] StoreForm *openStoreForm() const;

private:
    void buildLayout();
    void restyle();
    void render();
    void goBack();

    AppRouter &m_router;
    std::shared_ptr<StoreCubit> m_stores;
    std::shared_ptr<ProviderListCubit> m_providers;
    std::shared_ptr<StaffCubit> m_staff;

    PageAppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_cardColumn = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_newStore = nullptr;
    QHash<QString, StoreCard *> m_cards;
    QPointer<StoreForm> m_form;
};

} // namespace korvan
