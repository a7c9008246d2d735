#pragma once

#include "core/widgets/korvan_icons.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvan {

class SettingsCubit;

struct SettingsScreenParts
{
    std::shared_ptr<SettingsCubit> settings;
    // The session's current staff member's name; none when the session has none.
    std::function<std::optional<QString>()> currentStaffName;
    std::function<void()> signOut;
    // Opens a page by its route name.
    std::function<void(const QString &routeName)> open;
    // The running program's version text; none when it cannot be told.
    std::function<QCoro::Task<std::optional<QString>>()> versionText;
    // The check against the backend that the user asks for, reporting on the page.
    std::function<void(QWidget *context)> checkForUpdates;
};

// One line of a settings card: icon, title, subtitle and chevron; a click, Enter or Space opens it.
class SettingsEntry final : public QAbstractButton
{
    Q_OBJECT
public:
    SettingsEntry(const QString &title, const QString &subtitle, KorvanIcon icon, QWidget *parent);
    [[nodiscard]] QLabel *subtitle() const { return m_subtitle; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_subtitle = nullptr;
};

// The entry to the user's and the company's configuration: reminders, company, stores, staff, single-user
// mode, appearance, version check, and sign-out.
class SettingsScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsScreen(SettingsScreenParts parts, QWidget *parent = nullptr);

    [[nodiscard]] SettingsEntry *entry(const QString &routeName) const;
    [[nodiscard]] SettingsEntry *versionEntry() const { return m_version; }
    [[nodiscard]] QCheckBox *singleUserBox() const { return m_singleUser; }
    [[nodiscard]] QLabel *singleUserSubtitle() const { return m_singleUserSubtitle; }
    [[nodiscard]] QPushButton *logoutButton() const { return m_logout; }

private:
    QWidget *buildSection(const QString &title, QWidget *parent);
    SettingsEntry *addEntry(QWidget *card, const QString &title, const QString &subtitle, KorvanIcon icon,
                            const QString &routeName);
    QWidget *buildSingleUserEntry(QWidget *card);
    void renderSingleUser();
    void showVersion();

    SettingsScreenParts m_parts;
    QCheckBox *m_singleUser = nullptr;
    QLabel *m_singleUserSubtitle = nullptr;
    SettingsEntry *m_version = nullptr;
    QPushButton *m_logout = nullptr;
};

} // namespace korvan
