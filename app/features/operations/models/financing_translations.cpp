/*
 * Supplies the texts of the financing page in nine languages and turns a customer's answers into
 * an Italian note. Options are matched by position: the page shows one language's list, the
 * position comes back in the payload, and the Italian list at that position gives the wording of
 * the note. answersOf checks and cleans the payload into FinancingAnswers, noteText formats those
 * answers, and mergeIntoNote adds the text to an existing note. The tables are function-local
 * statics, built on first use and not changed afterwards, so the references handed out stay valid
 * while the program runs.
 */
#include "features/operations/models/financing_translations.h"

#include <QHash>

#include <cmath>

namespace korvan {

namespace {

using namespace Qt::Literals::StringLiterals;

// Shared by the Italian page and the note, so both word a status alike. The order is a contract
// with the translated sets: an English page sends 1 for "Married" and the note reads
// "Coniugato/a". Moving an entry here without doing the same in each set would silently change
// what the answers mean.
const QStringList &italianMaritalTexts()
{
    static const QStringList texts{u"Celibe / Nubile"_s, u"Coniugato/a"_s, u"Separato/a"_s, u"Divorziato/a"_s,
                                   u"Vedovo/a"_s};
    return texts;
}

// Position 0 is the band up to 2.000 €, 1 the middle one and 2 the one above 5.000 €. A changed
// band has to change in all languages at once, since only the position travels.
const QStringList &italianIncomeTexts()
{
    static const QStringList texts{u"Fino a 2.000 €"_s, u"Da 2.000 € a 5.000 €"_s, u"Oltre 5.000 €"_s};
    return texts;
}

// Keyed by language code, without Italian, which getStrings takes from italianSet instead.
const QHash<QString, FinancingStrings> &translatedSets()
{
    // Each inner list fills FinancingStrings by position, in the order its fields are declared.
    // Many neighbours are plain strings, so two swapped texts still compile and appear in the
    // wrong place on the page; a new field must go in at the same place in every set and in
    // italianSet.
    static const QHash<QString, FinancingStrings> sets{
        {u"en"_s,
         {u"Financing Details"_s,
          u"Please fill in the information below required for your financing application."_s,
          u"Marital Status"_s,
          {u"Single"_s, u"Married"_s, u"Separated"_s, u"Divorced"_s, u"Widowed"_s},
          u"Occupation"_s,
          u"e.g. Employee, Factory Worker, Self-employed..."_s,
          u"Net Monthly Income"_s,
          {u"Up to €2,000"_s, u"From €2,000 to €5,000"_s, u"Over €5,000"_s},
          u"Submit Information"_s,
          u"Please complete all fields before submitting."_s,
          u"Information Submitted!"_s,
          u"Thank you! Your information has been safely received by our store. You can close this page."_s}},
        {u"fr"_s,
         {u"Données pour le financement"_s,
          u"Veuillez remplir les informations ci-dessous, nécessaires à votre demande de financement."_s,
          u"État civil"_s,
          {u"Célibataire"_s, u"Marié(e)"_s, u"Séparé(e)"_s, u"Divorcé(e)"_s, u"Veuf / Veuve"_s},
          u"Profession"_s,
          u"Ex. Employé, Ouvrier, Commerçant, Indépendant..."_s,
          u"Revenu mensuel net"_s,
          {u"Jusqu'à 2 000 €"_s, u"De 2 000 € à 5 000 €"_s, u"Plus de 5 000 €"_s},
          u"Envoyer les données"_s,
          u"Veuillez remplir tous les champs avant d'envoyer."_s,
          u"Données envoyées avec succès !"_s,
          u"Merci ! Vos informations ont bien été reçues par notre conseiller. Vous pouvez fermer cette page."_s}},
        {u"es"_s,
         {u"Datos para la financiación"_s,
          u"Rellena los siguientes datos necesarios para la solicitud de financiación."_s,
          u"Estado civil"_s,
          {u"Soltero/a"_s, u"Casado/a"_s, u"Separado/a"_s, u"Divorciado/a"_s, u"Viudo/a"_s},
          u"Profesión"_s,
          u"Ej. Empleado, Obrero, Comerciante, Autónomo..."_s,
          u"Ingresos mensuales netos"_s,
          {u"Hasta 2.000 €"_s, u"De 2.000 € a 5.000 €"_s, u"Más de 5.000 €"_s},
          u"Enviar datos"_s,
          u"Por favor, completa todos los campos antes de enviar."_s,
          u"¡Datos enviados con éxito!"_s,
          u"¡Gracias! Nuestro operador ha recibido la información. Puedes cerrar esta pantalla."_s}},
        {u"ar"_s,
         {u"بيانات التمويل"_s,
          u"يرجى ملء البيانات التالية اللازمة لطلب التمويل."_s,
          u"الحالة الاجتماعية"_s,
          {u"أعزب / عزباء"_s, u"متزوج/ة"_s, u"منفصل/ة"_s, u"مطلق/ة"_s, u"أرمل/ة"_s},
          u"المهنة"_s,
          u"مثال: موظف، عامل، تاجر، عمل حر..."_s,
          u"الدخل الشهري الصافي"_s,
          {u"حتى 2,000 €"_s, u"من 2,000 € إلى 5,000 €"_s, u"أكثر من 5,000 €"_s},
          u"إرسال البيانات"_s,
          u"يرجى ملء جميع الحقول قبل الإرسال."_s,
          u"تم إرسال البيانات بنجاح!"_s,
          u"شكرًا لك! لقد استلم موظفنا معلوماتك. يمكنك إغلاق هذه الصفحة."_s}},
        {u"uk"_s,
         {u"Дані для фінансування"_s,
          u"Заповніть, будь ласка, наведені нижче дані, потрібні для оформлення фінансування."_s,
          u"Сімейний стан"_s,
          {u"Неодружений / Незаміжня"_s, u"Одружений / Заміжня"_s, u"Живу окремо від подружжя"_s,
           u"Розлучений / Розлучена"_s, u"Вдівець / Вдова"_s},
          u"Професія"_s,
          u"Напр. Службовець, Робітник, Торговець, Самозайнятий..."_s,
          u"Чистий місячний дохід"_s,
          {u"До 2 000 €"_s, u"Від 2 000 € до 5 000 €"_s, u"Понад 5 000 €"_s},
          u"Надіслати дані"_s,
          u"Будь ласка, заповніть усі поля перед надсиланням."_s,
          u"Дані успішно надіслано!"_s,
          u"Дякуємо! Наш співробітник отримав інформацію. Можете закрити цю сторінку."_s}},
        {u"ru"_s,
         {u"Данные для финансирования"_s,
          u"Пожалуйста, заполните данные ниже, необходимые для оформления финансирования."_s,
          u"Семейное положение"_s,
          {u"Холост / Не замужем"_s, u"Женат / Замужем"_s, u"Живу отдельно от супруга"_s, u"Разведён / Разведена"_s,
           u"Вдовец / Вдова"_s},
          u"Профессия"_s,
          u"Напр. Служащий, Рабочий, Торговец, Самозанятый..."_s,
          u"Чистый ежемесячный доход"_s,
          {u"До 2 000 €"_s, u"От 2 000 € до 5 000 €"_s, u"Более 5 000 €"_s},
          u"Отправить данные"_s,
          u"Пожалуйста, заполните все поля перед отправкой."_s,
          u"Данные успешно отправлены!"_s,
          u"Спасибо! Наш сотрудник получил информацию. Можете закрыть эту страницу."_s}},
        {u"mk"_s,
         {u"Податоци за финансирање"_s,
          u"Пополнете ги следниве податоци потребни за барањето за финансирање."_s,
          u"Брачна состојба"_s,
          {u"Неженет / Немажена"_s, u"Оженет / Мажена"_s, u"Разделен / Разделена"_s, u"Разведен / Разведена"_s,
           u"Вдовец / Вдовица"_s},
          u"Професија"_s,
          u"Пр. Службеник, Работник, Трговец, Самовработен..."_s,
          u"Нето месечен приход"_s,
          {u"До 2.000 €"_s, u"Од 2.000 € до 5.000 €"_s, u"Над 5.000 €"_s},
          u"Испрати податоци"_s,
          u"Ве молиме пополнете ги сите полиња пред да испратите."_s,
          u"Податоците се успешно испратени!"_s,
          u"Ви благодариме! Нашиот оператор ги прими информациите. Можете да ја затворите оваа страница."_s}},
        {u"sq"_s,
         {u"Të dhënat për financimin"_s,
          u"Plotësoni të dhënat e mëposhtme, të nevojshme për kërkesën e financimit."_s,
          u"Gjendja civile"_s,
          {u"Beqar / Beqare"_s, u"I martuar / E martuar"_s, u"I ndarë / E ndarë"_s, u"I divorcuar / E divorcuar"_s,
           u"I ve / E ve"_s},
          u"Profesioni"_s,
          u"P.sh. Nëpunës, Punëtor, Tregtar, I vetëpunësuar..."_s,
          u"Të ardhurat mujore neto"_s,
          {u"Deri në 2.000 €"_s, u"Nga 2.000 € deri në 5.000 €"_s, u"Mbi 5.000 €"_s},
          u"Dërgo të dhënat"_s,
          u"Ju lutemi plotësoni të gjitha fushat para se të dërgoni."_s,
          u"Të dhënat u dërguan me sukses!"_s,
          u"Faleminderit! Informacionet u morën nga operatori ynë. Mund ta mbyllni këtë faqe."_s}},
    };
    return sets;
}

const FinancingStrings &italianSet()
{
    // The option lists come from functions rather than namespace-level constants, which guarantees
    // that they are built before this set copies them.
    static const FinancingStrings set{
        u"Dati per Finanziamento"_s,
        u"Compila i seguenti dati necessari per la pratica di finanziamento."_s,
        u"Stato Civile"_s,
        italianMaritalTexts(),
        u"Professione"_s,
        u"Es. Impiegato, Operaio, Commerciante, Autonomo..."_s,
        u"Reddito Mensile Netto"_s,
        italianIncomeTexts(),
        u"Invia Dati"_s,
        u"Per favore compila tutti i campi prima di inviare."_s,
        u"Dati inviati con successo!"_s,
        u"Grazie! Le informazioni sono state ricevute dal nostro operatore. Puoi chiudere "
        u"questa schermata."_s};
    return set;
}

std::optional<QString> textAt(const QStringList &texts, int index)
{
    // Indices come from the phone, so both ends are guarded; at() must not be called outside the
    // list. With five texts, 4 gives the last one, while 5 and -1 give none.
    if (index < 0 || index >= texts.size())
        return std::nullopt;
    return texts.at(index);
}

// A JSON number that is a whole number fitting an int; JSON has no integers of its own.
std::optional<int> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The bound keeps the cast below well defined, as 1e9 is under the int maximum of 2147483647.
    // So 2.0 gives 2, while 2.5 and 3e9 give none; -1 passes and is left for textAt to refuse.
    if (std::trunc(number) != number || std::abs(number) > 1e9)
        return std::nullopt;
    return static_cast<int>(number);
}

// Control characters (line breaks included) would let a customer forge lines of the note, and direction
// overrides would show its lines in another order than they are stored.
bool isUnwanted(QChar c)
{
    const char16_t code = c.unicode();
    // The two ranges are Unicode's embedding, override and isolate characters. Their category is
    // format, not control, so the category test alone would let them through.
    return c.category() == QChar::Other_Control || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

QString cleanedOccupation(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    // A space replaces an unwanted character instead of dropping it, so two words split by a line
    // break stay two words.
    for (const QChar c : text)
        kept.append(isUnwanted(c) ? QChar(u' ') : c);
    // Collapsing whitespace before the cut keeps runs of spaces from using up the limit, which
    // counts UTF-16 units.
    QString cut = kept.simplified().left(FinancingTranslations::kMaxOccupationLength);
    // The cut may fall inside a surrogate pair: with 199 letters followed by an emoji, unit 200 is
    // the first half of the pair, and chopping it leaves 199 whole characters instead of a broken
    // one at the end.
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    // The text was trimmed before the cut, but the cut can leave a space at the new end.
    return cut.trimmed();
}

} // namespace

// Passes the indices on unchecked; one outside its list appears as "Non specificato" instead of
// failing.
QString FinancingAnswers::noteText() const
{
    return FinancingTranslations::formatNoteText(maritalStatusIndex, occupation, incomeRangeIndex, languageName);
}

const QList<FinancingLanguage> &FinancingTranslations::languages()
{
    // Italian has to stay first because answersOf takes first() as its fallback name. A code added
    // here also needs an entry in translatedSets, or its page would appear in Italian.
    static const QList<FinancingLanguage> all{
        {u"it"_s, u"Italiano"_s, u"🇮🇹"_s, false}, {u"en"_s, u"English"_s, u"🇬🇧"_s, false},
        {u"fr"_s, u"Français"_s, u"🇫🇷"_s, false}, {u"es"_s, u"Español"_s, u"🇪🇸"_s, false},
        {u"ar"_s, u"العربية"_s, u"🇸🇦"_s, true},   {u"uk"_s, u"Українська"_s, u"🇺🇦"_s, false},
        {u"ru"_s, u"Русский"_s, u"🇷🇺"_s, false},  {u"mk"_s, u"Македонски"_s, u"🇲🇰"_s, false},
        {u"sq"_s, u"Shqip"_s, u"🇦🇱"_s, false},
    };
    return all;
}

const FinancingStrings &FinancingTranslations::getStrings(const QString &languageCode)
{
    // The match is case-sensitive and knows no regional variants: "fr" finds French, while "FR" or
    // "fr-CH" gets Italian.
    const auto found = translatedSets().constFind(languageCode);
    return found != translatedSets().cend() ? *found : italianSet();
}

// Unlike getStrings, this has no Italian fallback of its own, so a caller can tell an unknown code
// from a known one; answersOf adds the fallback itself.
std::optional<QString> FinancingTranslations::languageName(const QString &languageCode)
{
    for (const FinancingLanguage &language : languages()) {
        if (language.languageCode == languageCode)
            return language.languageName;
    }
    return std::nullopt;
}

std::optional<QString> FinancingTranslations::maritalStatusText(int index)
{
    return textAt(italianMaritalTexts(), index);
}

std::optional<QString> FinancingTranslations::incomeText(int index)
{
    return textAt(italianIncomeTexts(), index);
}

QString FinancingTranslations::formatNoteText(int maritalStatusIndex, const QString &occupation, int incomeRangeIndex,
                                              const QString &languageName)
{
    // Only outer whitespace goes here. Line breaks inside the occupation are removed earlier by
    // cleanedOccupation, so an occupation that did not come through answersOf must already be a
    // single line.
    const QString trimmedOccupation = occupation.trimmed();
    // With 1, "Operaio", 0 and "English" the values read "Coniugato/a", "Operaio" and "Fino a
    // 2.000 €", and the last line names English.
    return u"[DATI FINANZIAMENTO]\n• Stato civile: "_s +
           maritalStatusText(maritalStatusIndex).value_or(u"Non specificato"_s) + u"\n• Professione: "_s +
           (trimmedOccupation.isEmpty() ? u"Non specificata"_s : trimmedOccupation) + u"\n• Reddito mensile: "_s +
           incomeText(incomeRangeIndex).value_or(u"Non specificato"_s) +
           u"\n(Compilato dal cliente via QR - Lingua: "_s + languageName + u")"_s;
}

std::optional<FinancingAnswers> FinancingTranslations::answersOf(const QJsonObject &payload)
{
    const auto index = [&](QStringView key) -> std::optional<int> {
        const QJsonValue value = payload.value(key);
        // Only an absent key counts as 0. An explicit null is not undefined, so wholeNumber
        // refuses it and the whole payload is rejected.
        return value.isUndefined() ? std::optional(0) : wholeNumber(value);
    };
    const std::optional<int> marital = index(u"maritalStatusIndex");
    const std::optional<int> income = index(u"incomeRangeIndex");
    const QJsonValue occupation = payload.value(u"occupation");
    const QJsonValue language = payload.value(u"languageCode");
    // One field of the wrong type discards all the answers, so no half-read set gets out. Range is
    // not checked here: index 7 gets through and becomes "Non specificato" in the note.
    if (!marital || !income || !(occupation.isUndefined() || occupation.isString()) ||
        !(language.isUndefined() || language.isString()))
        return std::nullopt;
    // An absent occupation or language is undefined, for which toString gives empty text: the
    // occupation stays empty, and languageName finds no match and leaves the Italian name. The
    // values are set by position, so they must follow the field order of FinancingAnswers.
    return FinancingAnswers{*marital, cleanedOccupation(occupation.toString()), *income,
                            languageName(language.toString()).value_or(languages().first().languageName)};
}

// Does not look for an earlier financing block, so merging the same text twice leaves it there
// twice. A note of nothing but whitespace counts as empty.
QString FinancingTranslations::mergeIntoNote(const QString &note, const QString &financingText)
{
    const QString trimmed = note.trimmed();
    return trimmed.isEmpty() ? financingText : trimmed + u"\n\n"_s + financingText;
}

} // namespace korvan
