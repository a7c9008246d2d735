#pragma once

#include <QWidget>

#include <memory>
#include <optional>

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

    // How CAP, Comune and Prov. share the width: one row, Comune above a row of the other two, or one
    // under the other when even two of them no longer fit side by side.
    enum class LocalityLayout { oneRow, twoRows, stacked };
    static constexpr int kOneRowWidth = 600;
    static constexpr int kTwoRowsWidth = 260;
    [[nodiscard]] std::optional<LocalityLayout> localityLayout() const { return m_localityLayout; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] static LocalityLayout localityLayoutFor(int availableWidth);
    void arrangeLocality(LocalityLayout layout);

    std::shared_ptr<OnboardingCubit> m_cubit;
    KorvanTextField *m_name = nullptr;
    KorvanTextField *m_address = nullptr;
    KorvanTextField *m_zip = nullptr;
    KorvanTextField *m_city = nullptr;
    KorvanTextField *m_province = nullptr;
    QWidget *m_locality = nullptr;
    std::optional<LocalityLayout> m_localityLayout;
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
