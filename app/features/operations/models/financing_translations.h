#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvan {

// One language the customer may answer the financing questions in, named in itself.
struct FinancingLanguage
{
    QString languageCode;
    QString languageName;
    QString flag;
    bool isRtl = false;
};

// The texts of the public financing page in one language. The options keep the Italian order in every
// language, because the page sends the position of the chosen one.
struct FinancingStrings
{
    QString title;
    QString subtitle;
    QString maritalStatusLabel;
    QStringList maritalStatusOptions;
    QString occupationLabel;
    QString occupationHint;
    QString incomeLabel;
    QStringList incomeOptions;
    QString submitButton;
    QString validationError;
    QString successTitle;
    QString successMessage;
};

// The customer's answers as the desktop keeps them: indices as sent (possibly out of range), the occupation
// cleaned and the language name taken from our own table, never from the phone.
struct FinancingAnswers
{
    int maritalStatusIndex = 0;
    QString occupation;
    int incomeRangeIndex = 0;
    QString languageName;

    [[nodiscard]] QString noteText() const;
};

class FinancingTranslations final
{
public:
    static constexpr int kMaxOccupationLength = 200;

    // The nine languages in the order the page offers them, Italian first.
    [[nodiscard]] static const QList<FinancingLanguage> &languages();
    // The set of the language with exactly that code; Italian for any other code.
    [[nodiscard]] static const FinancingStrings &getStrings(const QString &languageCode);
    // Our own name of a known language; none for any other code.
    [[nodiscard]] static std::optional<QString> languageName(const QString &languageCode);

    // The Italian answer texts, none outside their ranges.
    [[nodiscard]] static std::optional<QString> maritalStatusText(int index);
    [[nodiscard]] static std::optional<QString> incomeText(int index);

    // The note the operation receives: Italian whatever the customer's language, which is named at its end.
    [[nodiscard]] static QString formatNoteText(int maritalStatusIndex, const QString &occupation, int incomeRangeIndex,
                                                const QString &languageName);

    // A phone's "submit" payload read as the desktop trusts it: the indices must be whole numbers (0 when
    // missing), the occupation a text (empty when missing), trimmed, without control characters and cut to
    // kMaxOccupationLength; an unknown or missing language counts as Italian. The phone's own note text and
    // language name are ignored. None when a field has the wrong type.
    [[nodiscard]] static std::optional<FinancingAnswers> answersOf(const QJsonObject &payload);

    // The operation's note after the financing text came in: the text alone on an empty note, else the
    // trimmed note, a blank line and the text.
    [[nodiscard]] static QString mergeIntoNote(const QString &note, const QString &financingText);
};

} // namespace korvan
