#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

#include <memory>

namespace korvan {

// One language's texts. The ones with a parameter hold "%1" where it goes.
struct AppTexts
{
    QString commonError;
    QString authCubitResetPasswordEmailSentTo;
    QString authCubitCheckEmailToConfirmAccount;
    QString homeWelcomeBack;

    QString authLoginTitle, authRegisterTitle;
    QString authLoginSubtitle, authRegisterSubtitle;
    QString authEmailLabel, authPasswordLabel, authForgotPassword;
    QString authLoginButton, authRegisterButton, authNoAccount, authHaveAccount;
    QString menuCustomers, menuSettings;
    QString pdfPreviewTitle, imageOpenError, commonClose;
    QString homeQuickOperation, homeQuickTicket, homeQuickCustomerOrder, homeQuickNote, homeQuickTask;

    bool operator==(const AppTexts &) const = default;
};

// The texts that screens take from the localisation class rather than writing them in place.
class AppLocalizations : public QObject
{
    Q_OBJECT
public:
    explicit AppLocalizations(AppTexts texts, QObject *parent = nullptr);

    // The set installed on the object or its nearest ancestor, else on the application; none outside it.
    [[nodiscard]] static const AppLocalizations *of(const QObject *context);

    [[nodiscard]] QString commonError(const QString &error) const;
    [[nodiscard]] QString authCubitResetPasswordEmailSentTo(const QString &email) const;
    [[nodiscard]] QString homeWelcomeBack(const QString &name) const;
    // The texts without parameters.
    [[nodiscard]] const AppTexts &texts() const { return m_texts; }

private:
    AppTexts m_texts;
};

// The Italian set, the only one.
class AppLocalizationsIt final : public AppLocalizations
{
    Q_OBJECT
public:
    explicit AppLocalizationsIt(QObject *parent = nullptr);
};

// Chooses the set for a locale: Italian only.
class AppLocalizationsDelegate final
{
public:
    [[nodiscard]] static bool isSupported(const QLocale &locale);
    // Throws std::logic_error for any other language: the application declares Italian as its only locale.
    [[nodiscard]] static std::unique_ptr<AppLocalizations> load(const QLocale &locale);
};

// Installs the set for the locale on the application (or another root object), which then owns it.
AppLocalizations &installAppLocalizations(QObject &root, const QLocale &locale = QLocale(QLocale::Italian));

// The installed set, which must be there: asking outside the application is a programming error.
[[nodiscard]] const AppLocalizations &l10n(const QObject *context);

} // namespace korvan
