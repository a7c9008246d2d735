// The financing page's texts: the nine languages in the order offered, and one set of page texts each.
// The options keep the Italian order in every language, because the page sends the chosen position; the
// note itself is always Italian.
'use strict';

window.KorvanFinancingTexts = Object.freeze({
  languages: [
    { languageCode: "it", languageName: "Italiano", flag: "🇮🇹", isRtl: false },
    { languageCode: "en", languageName: "English", flag: "🇬🇧", isRtl: false },
    { languageCode: "fr", languageName: "Français", flag: "🇫🇷", isRtl: false },
    { languageCode: "es", languageName: "Español", flag: "🇪🇸", isRtl: false },
    { languageCode: "ar", languageName: "العربية", flag: "🇸🇦", isRtl: true },
    { languageCode: "uk", languageName: "Українська", flag: "🇺🇦", isRtl: false },
    { languageCode: "ru", languageName: "Русский", flag: "🇷🇺", isRtl: false },
    { languageCode: "mk", languageName: "Македонски", flag: "🇲🇰", isRtl: false },
    { languageCode: "sq", languageName: "Shqip", flag: "🇦🇱", isRtl: false },
  ],
  strings: {
    it: {
      "title": "Dati per Finanziamento",
      "subtitle": "Compila i seguenti dati necessari per la pratica di finanziamento.",
      "maritalStatusLabel": "Stato Civile",
      "maritalStatusOptions": [
            "Celibe / Nubile",
            "Coniugato/a",
            "Separato/a",
            "Divorziato/a",
            "Vedovo/a"
      ],
      "occupationLabel": "Professione",
      "occupationHint": "Es. Impiegato, Operaio, Commerciante, Autonomo...",
      "incomeLabel": "Reddito Mensile Netto",
      "incomeOptions": [
            "Fino a 2.000 €",
            "Da 2.000 € a 5.000 €",
            "Oltre 5.000 €"
      ],
      "submitButton": "Invia Dati",
      "validationError": "Per favore compila tutti i campi prima di inviare.",
      "successTitle": "Dati inviati con successo!",
      "successMessage": "Grazie! Le informazioni sono state ricevute dal nostro operatore. Puoi chiudere questa schermata."
    },
    en: {
      "title": "Financing Details",
      "subtitle": "Please fill in the information below required for your financing application.",
      "maritalStatusLabel": "Marital Status",
      "maritalStatusOptions": [
            "Single",
            "Married",
            "Separated",
            "Divorced",
            "Widowed"
      ],
      "occupationLabel": "Occupation",
      "occupationHint": "e.g. Employee, Factory Worker, Self-employed...",
      "incomeLabel": "Net Monthly Income",
      "incomeOptions": [
            "Up to €2,000",
            "From €2,000 to €5,000",
            "Over €5,000"
      ],
      "submitButton": "Submit Information",
      "validationError": "Please complete all fields before submitting.",
      "successTitle": "Information Submitted!",
      "successMessage": "Thank you! Your information has been safely received by our store. You can close this page."
    },
    fr: {
      "title": "Données pour le financement",
      "subtitle": "Veuillez remplir les informations ci-dessous, nécessaires à votre demande de financement.",
      "maritalStatusLabel": "État civil",
      "maritalStatusOptions": [
            "Célibataire",
            "Marié(e)",
            "Séparé(e)",
            "Divorcé(e)",
            "Veuf / Veuve"
      ],
      "occupationLabel": "Profession",
      "occupationHint": "Ex. Employé, Ouvrier, Commerçant, Indépendant...",
      "incomeLabel": "Revenu mensuel net",
      "incomeOptions": [
            "Jusqu'à 2 000 €",
            "De 2 000 € à 5 000 €",
            "Plus de 5 000 €"
      ],
      "submitButton": "Envoyer les données",
      "validationError": "Veuillez remplir tous les champs avant d'envoyer.",
      "successTitle": "Données envoyées avec succès !",
      "successMessage": "Merci ! Vos informations ont bien été reçues par notre conseiller. Vous pouvez fermer cette page."
    },
    es: {
      "title": "Datos para la financiación",
      "subtitle": "Rellena los siguientes datos necesarios para la solicitud de financiación.",
      "maritalStatusLabel": "Estado civil",
      "maritalStatusOptions": [
            "Soltero/a",
            "Casado/a",
            "Separado/a",
            "Divorciado/a",
            "Viudo/a"
      ],
      "occupationLabel": "Profesión",
      "occupationHint": "Ej. Empleado, Obrero, Comerciante, Autónomo...",
      "incomeLabel": "Ingresos mensuales netos",
      "incomeOptions": [
            "Hasta 2.000 €",
            "De 2.000 € a 5.000 €",
            "Más de 5.000 €"
      ],
      "submitButton": "Enviar datos",
      "validationError": "Por favor, completa todos los campos antes de enviar.",
      "successTitle": "¡Datos enviados con éxito!",
      "successMessage": "¡Gracias! Nuestro operador ha recibido la información. Puedes cerrar esta pantalla."
    },
    ar: {
      "title": "بيانات التمويل",
      "subtitle": "يرجى ملء البيانات التالية اللازمة لطلب التمويل.",
      "maritalStatusLabel": "الحالة الاجتماعية",
      "maritalStatusOptions": [
            "أعزب / عزباء",
            "متزوج/ة",
            "منفصل/ة",
            "مطلق/ة",
            "أرمل/ة"
      ],
      "occupationLabel": "المهنة",
      "occupationHint": "مثال: موظف، عامل، تاجر، عمل حر...",
      "incomeLabel": "الدخل الشهري الصافي",
      "incomeOptions": [
            "حتى 2,000 €",
            "من 2,000 € إلى 5,000 €",
            "أكثر من 5,000 €"
      ],
      "submitButton": "إرسال البيانات",
      "validationError": "يرجى ملء جميع الحقول قبل الإرسال.",
      "successTitle": "تم إرسال البيانات بنجاح!",
      "successMessage": "شكرًا لك! لقد استلم موظفنا معلوماتك. يمكنك إغلاق هذه الصفحة."
    },
    uk: {
      "title": "Дані для фінансування",
      "subtitle": "Заповніть, будь ласка, наведені нижче дані, потрібні для оформлення фінансування.",
      "maritalStatusLabel": "Сімейний стан",
      "maritalStatusOptions": [
            "Неодружений / Незаміжня",
            "Одружений / Заміжня",
            "Живу окремо від подружжя",
            "Розлучений / Розлучена",
            "Вдівець / Вдова"
      ],
      "occupationLabel": "Професія",
      "occupationHint": "Напр. Службовець, Робітник, Торговець, Самозайнятий...",
      "incomeLabel": "Чистий місячний дохід",
      "incomeOptions": [
            "До 2 000 €",
            "Від 2 000 € до 5 000 €",
            "Понад 5 000 €"
      ],
      "submitButton": "Надіслати дані",
      "validationError": "Будь ласка, заповніть усі поля перед надсиланням.",
      "successTitle": "Дані успішно надіслано!",
      "successMessage": "Дякуємо! Наш співробітник отримав інформацію. Можете закрити цю сторінку."
    },
    ru: {
      "title": "Данные для финансирования",
      "subtitle": "Пожалуйста, заполните данные ниже, необходимые для оформления финансирования.",
      "maritalStatusLabel": "Семейное положение",
      "maritalStatusOptions": [
            "Холост / Не замужем",
            "Женат / Замужем",
            "Живу отдельно от супруга",
            "Разведён / Разведена",
            "Вдовец / Вдова"
      ],
      "occupationLabel": "Профессия",
      "occupationHint": "Напр. Служащий, Рабочий, Торговец, Самозанятый...",
      "incomeLabel": "Чистый ежемесячный доход",
      "incomeOptions": [
            "До 2 000 €",
            "От 2 000 € до 5 000 €",
            "Более 5 000 €"
      ],
      "submitButton": "Отправить данные",
      "validationError": "Пожалуйста, заполните все поля перед отправкой.",
      "successTitle": "Данные успешно отправлены!",
      "successMessage": "Спасибо! Наш сотрудник получил информацию. Можете закрыть эту страницу."
    },
    mk: {
      "title": "Податоци за финансирање",
      "subtitle": "Пополнете ги следниве податоци потребни за барањето за финансирање.",
      "maritalStatusLabel": "Брачна состојба",
      "maritalStatusOptions": [
            "Неженет / Немажена",
            "Оженет / Мажена",
            "Разделен / Разделена",
            "Разведен / Разведена",
            "Вдовец / Вдовица"
      ],
      "occupationLabel": "Професија",
      "occupationHint": "Пр. Службеник, Работник, Трговец, Самовработен...",
      "incomeLabel": "Нето месечен приход",
      "incomeOptions": [
            "До 2.000 €",
            "Од 2.000 € до 5.000 €",
            "Над 5.000 €"
      ],
      "submitButton": "Испрати податоци",
      "validationError": "Ве молиме пополнете ги сите полиња пред да испратите.",
      "successTitle": "Податоците се успешно испратени!",
      "successMessage": "Ви благодариме! Нашиот оператор ги прими информациите. Можете да ја затворите оваа страница."
    },
    sq: {
      "title": "Të dhënat për financimin",
      "subtitle": "Plotësoni të dhënat e mëposhtme, të nevojshme për kërkesën e financimit.",
      "maritalStatusLabel": "Gjendja civile",
      "maritalStatusOptions": [
            "Beqar / Beqare",
            "I martuar / E martuar",
            "I ndarë / E ndarë",
            "I divorcuar / E divorcuar",
            "I ve / E ve"
      ],
      "occupationLabel": "Profesioni",
      "occupationHint": "P.sh. Nëpunës, Punëtor, Tregtar, I vetëpunësuar...",
      "incomeLabel": "Të ardhurat mujore neto",
      "incomeOptions": [
            "Deri në 2.000 €",
            "Nga 2.000 € deri në 5.000 €",
            "Mbi 5.000 €"
      ],
      "submitButton": "Dërgo të dhënat",
      "validationError": "Ju lutemi plotësoni të gjitha fushat para se të dërgoni.",
      "successTitle": "Të dhënat u dërguan me sukses!",
      "successMessage": "Faleminderit! Informacionet u morën nga operatori ynë. Mund ta mbyllni këtë faqe."
    },
  },
  maritalNotes: ["Celibe / Nubile", "Coniugato/a", "Separato/a", "Divorziato/a", "Vedovo/a"],
  incomeNotes: ["Fino a 2.000 €", "Da 2.000 € a 5.000 €", "Oltre 5.000 €"],
});
