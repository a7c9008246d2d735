#pragma once

#include "core/theme/app_theme_mode.h"

#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QRadioButton;

namespace korvan {

class ThemeBloc;

// The appearance choice: light, dark or the system's, following the theme holder's state.
class ThemeSettingsView final : public QWidget
{
    Q_OBJECT
public:
    ThemeSettingsView(std::shared_ptr<ThemeBloc> theme, std::function<void()> goBack, QWidget *parent = nullptr);

    [[nodiscard]] QRadioButton *choice(AppThemeMode mode) const;

private:
    void render();

    std::shared_ptr<ThemeBloc> m_theme;
    QButtonGroup *m_choices = nullptr;
};

} // namespace korvan
