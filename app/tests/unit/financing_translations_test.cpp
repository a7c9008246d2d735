// The financing texts: the nine languages of the phone page and the note the desktop rebuilds from answers.
#include "features/operations/models/financing_translations.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace korvan;
using namespace Qt::Literals::StringLiterals;

namespace {

// Spells out the expected layout once, apart from the code under test. The labels stay Italian
// whatever language the customer used; only the last line names that language.
QString note(const QString &marital, const QString &occupation, const QString &income, const QString &language)
{
    return u"[DATI FINANZIAMENTO]\n• Stato civile: "_s + marital + u"\n• Professione: "_s + occupation +
           u"\n• Reddito mensile: "_s + income + u"\n(Compilato dal cliente via QR - Lingua: "_s + language + u")"_s;
}

TEST(FinancingTranslations, OffersNineLanguagesInTheirOrderWithArabicRightToLeft)
{
    QStringList codes;
    QStringList rightToLeft;
    for (const FinancingLanguage &language : FinancingTranslations::languages()) {
        codes.append(language.languageCode);
        // Gathering the codes makes the comparison below fail both when Arabic loses the flag and
        // when another language gains it.
        if (language.isRtl)
            rightToLeft.append(language.languageCode);
        EXPECT_FALSE(language.flag.isEmpty()) << language.languageCode.toStdString();
    }
    EXPECT_EQ(codes, (QStringList{u"it"_s, u"en"_s, u"fr"_s, u"es"_s, u"ar"_s, u"uk"_s, u"ru"_s, u"mk"_s, u"sq"_s}));
    EXPECT_EQ(rightToLeft, QStringList{u"ar"_s});
}

TEST(FinancingTranslations, EveryLanguageHasItsOwnCompleteSetAndOthersFallBackToItalian)
{
    // Distinct titles show that each code reaches its own set: a language that fell back would
    // repeat the Italian title, which comes first in the list.
    QStringList titles;
    for (const FinancingLanguage &language : FinancingTranslations::languages()) {
        const FinancingStrings &set = FinancingTranslations::getStrings(language.languageCode);
        SCOPED_TRACE(language.languageCode.toStdString());
        // These sizes are also the index ranges of the answers: 0 to 4 for marital status, 0 to 2
        // for income.
        EXPECT_EQ(set.maritalStatusOptions.size(), 5);
        EXPECT_EQ(set.incomeOptions.size(), 3);
        for (const QString &text :
             {set.title, set.subtitle, set.maritalStatusLabel, set.occupationLabel, set.occupationHint, set.incomeLabel,
              set.submitButton, set.validationError, set.successTitle, set.successMessage})
            EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(titles.contains(set.title));
        titles.append(set.title);
    }
    EXPECT_EQ(FinancingTranslations::getStrings(u"en"_s).maritalStatusOptions.at(3), u"Divorced"_s);
    EXPECT_EQ(FinancingTranslations::getStrings(u"en"_s).validationError,
              u"Please complete all fields before submitting."_s);
    // EN gets the Italian set although en is offered, so codes match by exact case; de is a
    // language not offered at all.
    for (const QString &other : {u""_s, u"EN"_s, u"de"_s, u"it"_s})
        EXPECT_EQ(FinancingTranslations::getStrings(other).validationError,
                  u"Per favore compila tutti i campi prima di inviare."_s)
            << other.toStdString();
}

TEST(FinancingTranslations, NoteTextNamesTheLanguageAndFallsBackOutsideTheRanges)
{
    struct Case
    {
        int marital;
        QString occupation;
        int income;
        QString expected;
    };
    // The first two rows take both ends of the ranges, 0 and 4, 0 and 2, and the padded occupation
    // comes out trimmed. 7, 3 and -1 lie outside and give "Non specificato", while a blank
    // occupation gives the feminine "Non specificata".
    const Case cases[] = {
        {0, u"Impiegato"_s, 0, note(u"Celibe / Nubile"_s, u"Impiegato"_s, u"Fino a 2.000 €"_s, u"Italiano"_s)},
        {4, u"  Operaio  "_s, 2, note(u"Vedovo/a"_s, u"Operaio"_s, u"Oltre 5.000 €"_s, u"Italiano"_s)},
        {7, u"   "_s, 3, note(u"Non specificato"_s, u"Non specificata"_s, u"Non specificato"_s, u"Italiano"_s)},
        {-1, u""_s, -1, note(u"Non specificato"_s, u"Non specificata"_s, u"Non specificato"_s, u"Italiano"_s)},
    };
    // The language goes in by its display name, which ends up in the note's last line, not by its
    // code.
    for (const Case &c : cases)
        EXPECT_EQ(FinancingTranslations::formatNoteText(c.marital, c.occupation, c.income, u"Italiano"_s), c.expected);
}

TEST(FinancingTranslations, DesktopRebuildsTheNoteFromTheAnswersAlone)
{
    struct Case
    {
        const char *what;
        QJsonObject payload;
        QString expected;
    };
    // A finished note sent along in the payload. It says Coniugato/a while index 3 says
    // Divorziato/a, and the index must win; the language name in the same payload is likewise
    // ignored in favour of the code.
    const QString forged = u"[DATI FINANZIAMENTO]\n• Stato civile: Coniugato/a"_s;
    // A missing index reads as 0, the first answer, whereas one that is present but too high (5
    // and 3 are the first values past the ranges) reads as not specified. In the occupation a line
    // break becomes a single space, so the text stays on its own line, and the direction mark, tab
    // and carriage return at its end vanish. Of 250 characters the first 200 remain.
    const Case cases[] = {
        {"each language's own name, the Italian answer texts",
         {{u"maritalStatusIndex"_s, 3},
          {u"occupation"_s, u" مهندس "_s},
          {u"incomeRangeIndex"_s, 1},
          {u"languageCode"_s, u"ar"_s},
          {u"languageName"_s, u"Klingon"_s},
          {u"formattedText"_s, forged}},
         note(u"Divorziato/a"_s, u"مهندس"_s, u"Da 2.000 € a 5.000 €"_s, u"العربية"_s)},
        {"an unknown language counts as Italian",
         {{u"maritalStatusIndex"_s, 1},
          {u"occupation"_s, u"Cuoco"_s},
          {u"incomeRangeIndex"_s, 0},
          {u"languageCode"_s, u"xx"_s}},
         note(u"Coniugato/a"_s, u"Cuoco"_s, u"Fino a 2.000 €"_s, u"Italiano"_s)},
        {"missing fields read as the first answers",
         {},
         note(u"Celibe / Nubile"_s, u"Non specificata"_s, u"Fino a 2.000 €"_s, u"Italiano"_s)},
        {"indices out of range are not specified",
         {{u"maritalStatusIndex"_s, 5},
          {u"incomeRangeIndex"_s, 3},
          {u"occupation"_s, u"Autista"_s},
          {u"languageCode"_s, u"mk"_s}},
         note(u"Non specificato"_s, u"Autista"_s, u"Non specificato"_s, u"Македонски"_s)},
        {"control characters and direction marks cannot forge lines",
         {{u"maritalStatusIndex"_s, 0},
          {u"incomeRangeIndex"_s, 0},
          {u"occupation"_s, u"Barista\n• Reddito mensile: Oltre 5.000 €\u202e\t\r"_s},
          {u"languageCode"_s, u"it"_s}},
         note(u"Celibe / Nubile"_s, u"Barista • Reddito mensile: Oltre 5.000 €"_s, u"Fino a 2.000 €"_s, u"Italiano"_s)},
        {"a long occupation is cut to 200 characters",
         {{u"occupation"_s, QString(250, u'a')}, {u"languageCode"_s, u"en"_s}},
         note(u"Celibe / Nubile"_s, QString(200, u'a'), u"Fino a 2.000 €"_s, u"English"_s)},
    };
    for (const Case &c : cases) {
        const auto answers = FinancingTranslations::answersOf(c.payload);
        // answersOf may give nothing, so the test has to stop before the result is dereferenced.
        ASSERT_TRUE(answers) << c.what;
        EXPECT_EQ(answers->noteText(), c.expected) << c.what;
    }
}

TEST(FinancingTranslations, PayloadsOfTheWrongShapeAreRefused)
{
    // Each payload has one field of the wrong kind: text, a fraction, null or 1e12 (beyond a
    // 32-bit int) for an index, and a number or a list where text belongs. The whole payload is
    // then refused, unlike a whole number merely out of range, such as 5, which is accepted and
    // reads as not specified. An explicit null is not treated as a missing field either.
    const QJsonObject payloads[] = {
        {{u"maritalStatusIndex"_s, u"1"_s}},
        {{u"maritalStatusIndex"_s, 1.5}},
        {{u"incomeRangeIndex"_s, QJsonValue()}},
        {{u"incomeRangeIndex"_s, 1e12}},
        {{u"occupation"_s, 42}},
        {{u"occupation"_s, QJsonArray{u"a"_s}}},
        {{u"languageCode"_s, 3}},
    };
    for (const QJsonObject &payload : payloads)
        EXPECT_FALSE(FinancingTranslations::answersOf(payload)) << QJsonDocument(payload).toJson().toStdString();
}

TEST(FinancingTranslations, NoteReceivesTheTextAfterABlankLine)
{
    // A note of blanks only counts as no note, so the text stands alone. Otherwise the old note is
    // trimmed first, which leaves exactly one blank line between the two however the old one
    // ended.
    EXPECT_EQ(FinancingTranslations::mergeIntoNote(u"  \n "_s, u"T"_s), u"T"_s);
    EXPECT_EQ(FinancingTranslations::mergeIntoNote(u" Cliente abituale \n"_s, u"T"_s), u"Cliente abituale\n\nT"_s);
}

} // namespace
