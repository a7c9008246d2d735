#pragma once

#include "features/onboarding/blocs/onboarding_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QPropertyAnimation;

namespace korvan {

class OnboardingCubit;
class CompanyOnboardingForm;
class StoreOnboardingForm;
class StaffOnboardingForm;

// The onboarding page at /onboarding: the three forms in a pager the user cannot swipe, moved by
// the state holder's step, with a sign-out button in the app bar. While a save is on its way a grey layer
// covers the forms and neither the pointer nor the keyboard reaches them; the sign-out stays in reach.
class OnboardingScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingScreen(std::shared_ptr<OnboardingCubit> cubit, QWidget *parent = nullptr);

    [[nodiscard]] int currentPage() const;
    [[nodiscard]] bool isLoadingLayerShown() const;
    [[nodiscard]] QPropertyAnimation *pagerAnimation() const { return m_animation; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void onStateChanged();
    void showSaving(bool saving);
    void layoutPages();

    std::shared_ptr<OnboardingCubit> m_cubit;
    OnboardingState m_shown;
    int m_page = 0;
    QWidget *m_viewport = nullptr;
    QWidget *m_strip = nullptr;
    QWidget *m_pages[3] = {};
    QWidget *m_loadingLayer = nullptr;
    QPropertyAnimation *m_animation = nullptr;
    // The field that had the keyboard when a save began, given it back when the save fails.
    QPointer<QWidget> m_focusBeforeSave;
};

} // namespace korvan
