#pragma once

#include <QWidget>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace korvan {

class KorvanTextField;
class OnboardingCubit;

// The first page: the company's name.
class CompanyOnboardingForm final : public QWidget
{
    Q_OBJECT
public:
    explicit CompanyOnboardingForm(std::shared_ptr<OnboardingCubit> cubit, QWidget *parent = nullptr);
    void submit();

private:
    std::shared_ptr<OnboardingCubit> m_cubit;
    KorvanTextField *m_name = nullptr;
};

// The second page: the first store.
class StoreOnboardingForm final : public QWidget
{
    Q_OBJECT
public:
    explicit StoreOnboardingForm(std::shared_ptr<OnboardingCubit> cubit, QWidget *parent = nullptr);
    void submit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrangeLocality(bool wide);

    std::shared_ptr<OnboardingCubit> m_cubit;
    KorvanTextField *m_name = nullptr;
    KorvanTextField *m_address = nullptr;
    KorvanTextField *m_zip = nullptr;
    KorvanTextField *m_city = nullptr;
    KorvanTextField *m_province = nullptr;
    QWidget *m_locality = nullptr;
    int m_wide = -1;
};

// The last page: the user's own staff profile.
class StaffOnboardingForm final : public QWidget
{
    Q_OBJECT
public:
    explicit StaffOnboardingForm(std::shared_ptr<OnboardingCubit> cubit, QWidget *parent = nullptr);
    void submit();

private:
    std::shared_ptr<OnboardingCubit> m_cubit;
    KorvanTextField *m_name = nullptr;
    KorvanTextField *m_email = nullptr;
    KorvanTextField *m_jobTitle = nullptr;
};

} // namespace korvan
