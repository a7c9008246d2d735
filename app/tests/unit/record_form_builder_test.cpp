/*
 * Exercises RecordFormBuilder, which binds text fields to members of the record in a FormCubit,
 * together with the validators such fields use. Keystrokes go through a field's editor into the
 * holder, at once in an onEdit form and at flush() in an onSave form; records from a reset or a
 * finished read go the other way into the fields. An onSave form therefore needs flush() before
 * save() for typed text to be stored. RowForm serves the first mode and OnSaveForm the second,
 * while some tests build their own forms for text kept as typed, a text area and numbers.
 */
#include "core/widgets/forms/record_form_builder.h"

#include "core/theme/korvan_theme.h"
#include "core/widgets/validators.h"

#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::Row;
using testing::settle;

// A form over a row: its required name and its optional note, which must be an e-mail address when given.
struct RowForm
{
    // Stands in for a store that changes what it is given: it sets the id and trims the name, so a
    // test can see whether the stored record or the typed one is shown afterwards.
    FormCubit<Row> holder{[](Row record) -> QCoro::Task<Row> {
        record.id = u"stored"_s;
        record.name = record.name.trimmed();
        co_return record;
    }};
    QWidget form;
    // Members are initialised in the order of declaration, so the holder and the widget must come
    // before the builder, and the builder before the fields it makes.
    RecordFormBuilder<Row> builder{holder, form};
    QLabel *title = builder.section(u"Dati principali"_s);
    KorvanTextField *name =
        builder.text(&Row::name, {.label = u"Nome *"_s, .validator = requiredValidator(u"Il nome è obbligatorio"_s)});
    KorvanTextField *note =
        builder.text(&Row::note, {.label = u"Email"_s, .validator = emailValidator(u"Indirizzo email non valido"_s)});

    // Sends real key events to the inner editor, one per character, so formatters and change
    // handlers run as they do for a user.
    static void type(KorvanTextField *field, const QString &text) { QTest::keyClicks(field->editor(), text); }
    // Selects all and presses Delete, so the field empties through one user edit. It suits
    // single-line fields only, as the cast expects a QLineEdit.
    static void clear(KorvanTextField *field)
    {
        auto *line = qobject_cast<QLineEdit *>(field->editor());
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
    }
};

TEST(RecordFormBuilderTest, FieldsShowTheHoldersRecordAndFollowAReset)
{
    RowForm form;
    EXPECT_EQ(form.name->text(), QString());
    form.holder.reset(Row{u"a"_s, u"Alfa"_s, u"alfa@example.it"_s});
    EXPECT_EQ(form.name->text(), u"Alfa"_s);
    EXPECT_EQ(form.note->text(), u"alfa@example.it"_s);
    // Going from a record with a note to one without must empty the field; otherwise the e-mail of
    // the first record would stay on screen under the second.
    form.holder.reset(Row{u"b"_s, u"Beta"_s, std::nullopt});
    EXPECT_EQ(form.note->text(), QString());
    EXPECT_FALSE(form.holder.state().dirty());
}

TEST(RecordFormBuilderTest, TypingEditsTheHoldersRecordAndAnEmptyOptionalFieldIsNone)
{
    RowForm form;
    form.holder.reset(Row{u"a"_s, u"Alfa"_s, u"a@b.it"_s});
    RowForm::type(form.name, u" bis"_s);
    EXPECT_EQ(form.holder.state().value.name, u"Alfa bis"_s);
    EXPECT_TRUE(form.holder.state().dirty());
    RowForm::clear(form.note);
    EXPECT_EQ(form.holder.state().value.note, std::nullopt);
    auto *line = qobject_cast<QLineEdit *>(form.name->editor());
    // Places the cursor after "Al", so the typed x lands in the middle. Writing the holder's value
    // back with setText would send the cursor to the end of the text, position 9 instead of 3.
    line->setCursorPosition(2);
    RowForm::type(form.name, u"x"_s);
    EXPECT_EQ(form.holder.state().value.name, u"Alxfa bis"_s);
    EXPECT_EQ(line->cursorPosition(), 3); // the holder's echo does not move the cursor
}

// A field that rewrites what is typed (capitals, say) puts the rewritten text into the holder, and the
// holder's echo does not bring back the text as typed.
TEST(RecordFormBuilderTest, AFormattedFieldHandsTheHolderItsFormattedText)
{
    FormCubit<Row> holder{[](Row record) -> QCoro::Task<Row> { co_return record; }};
    QWidget form;
    RecordFormBuilder<Row> builder{holder, form};
    // The keys arrive one by one, so the formatter runs on a partial text first. Both the field
    // and the holder must end with "MI".
    KorvanTextField *province = builder.text(
        &Row::name,
        {.label = u"Prov"_s, .maxLength = 2, .inputFormatters = {[](const QString &text) { return text.toUpper(); }}});
    QTest::keyClicks(province->editor(), u"mi"_s);
    EXPECT_EQ(province->text(), u"MI"_s);
    EXPECT_EQ(holder.state().value.name, u"MI"_s);
}

TEST(RecordFormBuilderTest, BadInputShowsTheItalianMessageAndLosesNothingTyped)
{
    // An error of none means that the field must pass; validate() is expected to be true when both
    // are none.
    struct Case
    {
        const char *name, *note;
        std::optional<QString> nameError, noteError;
    };
    // A blank name counts as missing. An empty e-mail passes because the note is optional, and
    // blanks around an address are tolerated while one inside it is not.
    const std::vector<Case> cases{
        {"", "", u"Il nome è obbligatorio"_s, std::nullopt},
        {"   ", "mario@", u"Il nome è obbligatorio"_s, u"Indirizzo email non valido"_s},
        {"Mario", "mario rossi@example.it", std::nullopt, u"Indirizzo email non valido"_s},
        {"Mario", " mario@example.it ", std::nullopt, std::nullopt},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.name) + " / " + test.note);
        RowForm form;
        RowForm::type(form.name, QString::fromUtf8(test.name));
        RowForm::type(form.note, QString::fromUtf8(test.note));
        EXPECT_EQ(form.builder.validate(), !test.nameError && !test.noteError);
        EXPECT_EQ(form.name->errorText(), test.nameError);
        EXPECT_EQ(form.note->errorText(), test.noteError);
        EXPECT_EQ(form.name->text(), QString::fromUtf8(test.name));
        EXPECT_EQ(form.note->text(), QString::fromUtf8(test.note));
        // The holder keeps the text even when it is invalid, blanks included, so validation
        // reports and never alters. An untouched note is none in the holder, which value_or makes
        // comparable with the empty text.
        EXPECT_EQ(form.holder.state().value.note.value_or(QString()), QString::fromUtf8(test.note));
    }
}

TEST(RecordFormBuilderTest, AMessageGoesAsSoonAsTheTextIsRight)
{
    RowForm form;
    // The domain has no dot yet, which makes the address invalid until ".it" follows.
    RowForm::type(form.note, u"mario@example"_s);
    EXPECT_FALSE(form.builder.validate());
    EXPECT_EQ(form.note->errorText(), u"Indirizzo email non valido"_s);
    // No second validate() is called: once a message is showing, the edit itself must check the
    // text again and remove it.
    RowForm::type(form.note, u".it"_s);
    EXPECT_EQ(form.note->errorText(), std::nullopt);
    RowForm::type(form.name, u"M"_s);
    EXPECT_EQ(form.name->errorText(), std::nullopt);
}

TEST(RecordFormBuilderTest, TheStoredRecordComesBackIntoTheFields)
{
    RowForm form;
    RowForm::type(form.name, u"  Mario  "_s);
    ASSERT_TRUE(form.builder.validate());
    (void)form.holder.save();
    // The save runs as a coroutine, so the test waits for the saved status before it looks at the
    // fields. The name then shows "Mario" because the save function returned the trimmed record.
    ASSERT_TRUE(settle([&] { return form.holder.state().status == FormStatus::saved; }));
    EXPECT_EQ(form.name->text(), u"Mario"_s);
    EXPECT_EQ(form.holder.state().value.id, u"stored"_s);
}

TEST(RecordFormBuilderTest, TheSectionTitleTakesTheThemesTitleStyleWithoutAStyleSheet)
{
    RowForm form;
    EXPECT_EQ(form.title->font(), korvanLightTheme().text.titleMedium.font);
    EXPECT_TRUE(form.title->styleSheet().isEmpty());
    // The section title and the two fields, each one entry in the column.
    EXPECT_EQ(form.builder.column()->count(), 3);
}

// A form that takes the record's values once and hands the typed text over only when it saves.
struct OnSaveForm
{
    // Answers are handed out by the test, addressed by the index of the read, so it decides what
    // happens before a record arrives.
    testing::PendingAnswers<Row> reads;
    std::vector<Row> saved;
    // Both functions reach reads and saved through this, so those two are declared first and
    // outlive the holder. The read ignores the id it is asked for; the save notes the record and
    // returns it unchanged.
    FormCubit<Row> holder{[this](Row record) {
                              return testing::atOnce([&]() -> Row {
                                  saved.push_back(record);
                                  return record;
                              });
                          },
                          [this](QString) { return reads.next(); }};
    QWidget form;
    RecordFormBuilder<Row> builder{holder, form, FieldSync::onSave};
    KorvanTextField *name = nullptr;
    KorvanTextField *note = nullptr;

    // Kept apart from construction so that a test can open or reset the holder first and bind the
    // fields while a read is pending or a record is already there.
    void build()
    {
        name = builder.text(&Row::name, {.label = u"Nome"_s});
        note = builder.text(&Row::note, {.label = u"Note"_s});
    }
};

TEST(RecordFormBuilderTest, AnOnSaveFormFillsOnlyEmptyFieldsWhenTheReadArrives)
{
    // The read stays pending until resolve(0, ...), which leaves time to type before the record
    // arrives.
    OnSaveForm form;
    (void)form.holder.open(u"5"_s);
    form.build();
    RowForm::type(form.name, u"Scritto"_s);
    EXPECT_EQ(form.holder.state().value.name, QString()) << "typing alone does not reach the holder";
    form.reads.resolve(0, Row{u"5"_s, u"Stored"_s, u"nota"_s});
    ASSERT_TRUE(settle([&] { return !form.note->text().isEmpty(); }));
    EXPECT_EQ(form.name->text(), u"Scritto"_s) << "text typed while the record was on its way wins";
    EXPECT_EQ(form.note->text(), u"nota"_s);

    // Empties the note and then changes another member through the holder. The holder notifies the
    // form, but the record is the same one, so the note must not return.
    RowForm::clear(form.note);
    form.holder.set(&Row::name, u"Altro nome"_s);
    EXPECT_EQ(form.note->text(), QString()) << "an edit is no record to show";
    // The reset brings a new record, which fills the empty note but leaves the name, since that
    // field still holds text.
    form.holder.reset(Row{u"6"_s, u"Altro"_s, u"altra"_s});
    EXPECT_EQ(form.note->text(), u"altra"_s) << "a new record fills the fields left empty";
    EXPECT_EQ(form.name->text(), u"Scritto"_s);
}

TEST(RecordFormBuilderTest, AnOnSaveFormBuiltOnAReadyRecordFillsAtOnceAndFlushesTrimmedTextInOneEdit)
{
    OnSaveForm form;
    form.holder.reset(Row{u"5"_s, u"Anna"_s, std::nullopt});
    form.build();
    EXPECT_EQ(form.name->text(), u"Anna"_s);
    int changes = 0;
    // Connected after the reset and the build, so the counter sees just what typing and flushing
    // cause.
    QObject::connect(&form.holder, &StateHolder::changed, &form.form, [&changes] { ++changes; });
    RowForm::type(form.name, u" Bianchi  "_s);
    RowForm::type(form.note, u"   "_s);
    // Writes both fields in a single edit, so listeners are told once and never see a record with
    // the new name and the old note. "Anna Bianchi  " becomes "Anna Bianchi", and three blanks
    // become none.
    form.builder.flush();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(form.holder.state().value, (Row{u"5"_s, u"Anna Bianchi"_s, std::nullopt}))
        << "blanks around the text go, and blanks alone are no value";
    ASSERT_TRUE(QCoro::waitFor(form.holder.save()));
    ASSERT_EQ(form.saved.size(), 1u);
    EXPECT_EQ(form.saved[0].name, u"Anna Bianchi"_s);
    // The field is not empty, so the record returned by the save does not replace its text, and
    // the two blanks at the end remain.
    EXPECT_EQ(form.name->text(), u"Anna Bianchi  "_s) << "the stored record does not rewrite the fields";
}

TEST(RecordFormBuilderTest, AFormThatKeepsTextAsTypedFlushesBlanksAndEmptiedFieldsAsText)
{
    FormCubit<Row> holder{[](Row record) -> QCoro::Task<Row> { co_return record; }};
    holder.reset(Row{u"5"_s, u"Anna"_s, std::nullopt});
    QWidget widget;
    // With asTyped nothing is trimmed and an empty field is a value. Without that argument the
    // same typing would flush "Anna Bianchi" and leave the note as none.
    RecordFormBuilder<Row> builder{holder, widget, FieldSync::onSave, TypedText::asTyped};
    KorvanTextField *name = builder.text(&Row::name, {.label = u"Nome"_s});
    builder.text(&Row::note, {.label = u"Note"_s});
    RowForm::type(name, u" Bianchi  "_s);
    builder.flush();
    EXPECT_EQ(holder.state().value, (Row{u"5"_s, u"Anna Bianchi  "_s, u""_s}))
        << "the text keeps its blanks and the untouched empty note is the empty text";
}

// A note in a card of its own: the area the screen placed fills, flushes and refills like a field.
TEST(RecordFormBuilderTest, AnAreaPlacedByTheScreenIsBoundLikeAField)
{
    FormCubit<Row> holder{[](Row record) -> QCoro::Task<Row> { co_return record; }};
    QWidget widget;
    RecordFormBuilder<Row> builder{holder, widget, FieldSync::onSave, TypedText::asTyped};
    KorvanTextField *name = builder.text(&Row::name, {.label = u"Nome"_s});
    // Lives on the stack and is destroyed before the builder, so binding it must not make another
    // object its owner.
    QPlainTextEdit area;
    builder.area(&Row::note, &area);
    EXPECT_EQ(area.parent(), nullptr) << "the area stays where the screen put it";

    area.setPlainText(u"scritta prima"_s);
    // One reset tests both sides of the rule: the area already has text and keeps it, while the
    // empty name takes "Anna".
    holder.reset(Row{u"5"_s, u"Anna"_s, u"nota salvata"_s});
    EXPECT_EQ(area.toPlainText(), u"scritta prima"_s) << "filled only while empty";
    EXPECT_EQ(name->text(), u"Anna"_s);

    // Holds a line break, an indent and a blank at the end, all of which must survive the flush.
    area.setPlainText(u"riga uno\n  riga due "_s);
    EXPECT_EQ(holder.state().value.note, u"nota salvata"_s) << "an onSave form waits for the flush";
    builder.flush();
    EXPECT_EQ(holder.state().value.note, u"riga uno\n  riga due "_s);

    // The typed surname never reaches the holder, as no flush follows. The refill therefore drops
    // it and shows "Anna" again, unlike a reset, which leaves filled fields alone.
    holder.set(&Row::note, u"dal database"_s);
    RowForm::type(name, u" Bianchi"_s);
    builder.refill();
    EXPECT_EQ(area.toPlainText(), u"dal database"_s) << "a refill shows the holder's record over the text";
    EXPECT_EQ(name->text(), u"Anna"_s);
}

TEST(RecordFormBuilderTest, AnAreaOfAnOnEditFormHandsEveryChangeOverAtOnce)
{
    FormCubit<Row> holder(Row{u"5"_s, u"Anna"_s, std::nullopt});
    QWidget widget;
    RecordFormBuilder<Row> builder{holder, widget, FieldSync::onEdit};
    QPlainTextEdit area;
    builder.area(&Row::note, &area);
    QTest::keyClicks(&area, u"IBAN"_s);
    EXPECT_EQ(holder.state().value.note, u"IBAN"_s);
    // Clearing by code rather than by keys must reach the holder as well, and this form turns the
    // empty text into none.
    area.clear();
    EXPECT_EQ(holder.state().value.note, std::nullopt) << "an emptied area is no note";
}

// A parcel's count and weight, typed as text and read as numbers.
struct Parcel
{
    int count = 1;
    std::optional<double> weight;

    bool operator==(const Parcel &) const = default;
};

TEST(RecordFormBuilderTest, AnOnEditFormHandsEveryReadableEditOverAndNeverRewritesTheField)
{
    FormCubit<Parcel> holder(Parcel{3, std::nullopt});
    QWidget widget;
    RecordFormBuilder<Parcel> builder{holder, widget, FieldSync::onEdit};
    // FieldText pairs two conversions: show makes the field's text from the member, and read makes
    // the member's value from the text. An empty result from read means that the text cannot be
    // read and the member stays as it is.
    KorvanTextField *count =
        builder.textOf(&Parcel::count,
                       FieldText<int>{.show = [](const int &value) { return QString::number(value); },
                                      .read =
                                          [](const QString &text) {
                                              bool ok = false;
                                              const int value = text.toInt(&ok);
                                              // Always gives a value, so an empty, malformed or
                                              // overflowing count becomes 1 instead of leaving the
                                              // old number in the holder.
                                              return std::optional(ok ? value : 1);
                                          }},
                       {.label = u"Colli"_s});
    KorvanTextField *weight = builder.textOf(
        &Parcel::weight,
        FieldText<std::optional<double>>{
            .show = [](const std::optional<double> &value) { return value ? QString::number(*value) : QString(); },
            .read = [](const QString &text) -> std::optional<std::optional<double>> {
                // Two levels of optional tell two answers apart. Empty text returns a present
                // outer value with nothing inside, which clears the weight; unreadable text
                // returns the outer none, which changes nothing.
                if (text.isEmpty())
                    return std::optional<double>();
                bool ok = false;
                const double value = text.toDouble(&ok);
                if (!ok)
                    return std::nullopt;
                return std::optional<double>(value);
            }},
        {.label = u"Peso"_s});
    EXPECT_EQ(count->text(), u"3"_s);
    EXPECT_EQ(weight->text(), QString());

    // The empty text reads as 1 and reaches the holder, but showing that 1 would put a digit in
    // front of whatever is typed next.
    RowForm::clear(count);
    EXPECT_EQ(holder.state().value.count, 1);
    EXPECT_EQ(count->text(), QString()) << "the holder's value does not come back into the field";
    RowForm::type(count, u"5"_s);
    // "2." is a number on its way to being finished and reads as 2.0. Rewriting the field as "2"
    // would take away the point just typed.
    RowForm::type(weight, u"2."_s);
    EXPECT_EQ(holder.state().value, (Parcel{5, 2.0}));
    RowForm::type(weight, u"x"_s);
    EXPECT_EQ(holder.state().value.weight, 2.0) << "a text that reads as no number leaves the member as it is";
    EXPECT_EQ(weight->text(), u"2.x"_s);
    RowForm::clear(weight);
    EXPECT_EQ(holder.state().value.weight, std::nullopt);
    // Changes the member from outside the form. The field keeps "5" because an edit through set()
    // does not count as a new record.
    holder.set(&Parcel::count, 9);
    EXPECT_EQ(count->text(), u"5"_s) << "an edit is no record to show";
}

TEST(RecordFormBuilderTest, AnOnSaveFormWhoseReadFailedLeavesTheFieldsAsTheyAre)
{
    OnSaveForm form;
    (void)form.holder.open(u"404"_s);
    form.build();
    // Ends the pending read with an error, so no record ever arrives to fill the fields. The
    // status is awaited first, as the failure reaches the holder asynchronously.
    form.reads.fail(0, std::make_exception_ptr(AppException(u"Cliente non trovato"_s)));
    ASSERT_TRUE(settle([&] { return form.holder.state().status == FormStatus::loadFailed; }));
    EXPECT_EQ(form.name->text(), QString());
    EXPECT_EQ(form.note->text(), QString());
}

TEST(ValidatorsTest, RequiredEmailAndTheirChain)
{
    const FieldValidator required = requiredValidator();
    const FieldValidator email = emailValidator(u"Email non valida"_s);
    // The validators run in order and the first message wins, so an empty text reports the missing
    // address and not a malformed one.
    const FieldValidator both = allOf({requiredValidator(u"L'email è obbligatoria"_s), email});
    // The columns are the text, then the messages expected from required, email and both. The
    // email check alone accepts empty and blank text, which lets it serve optional fields;
    // otherwise it wants something before the @, a dot after it that is not the last character,
    // and no blank inside.
    const std::vector<std::tuple<QString, std::optional<QString>, std::optional<QString>, std::optional<QString>>>
        cases{
            {u""_s, u"Campo obbligatorio"_s, std::nullopt, u"L'email è obbligatoria"_s},
            {u"  "_s, u"Campo obbligatorio"_s, std::nullopt, u"L'email è obbligatoria"_s},
            {u"a@b.it"_s, std::nullopt, std::nullopt, std::nullopt},
            {u"a@b"_s, std::nullopt, u"Email non valida"_s, u"Email non valida"_s},
            {u"a@b."_s, std::nullopt, u"Email non valida"_s, u"Email non valida"_s},
            {u"@b.it"_s, std::nullopt, u"Email non valida"_s, u"Email non valida"_s},
            {u"a b@c.it"_s, std::nullopt, u"Email non valida"_s, u"Email non valida"_s},
        };
    for (const auto &[text, requiredError, emailError, bothError] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(required(text), requiredError);
        EXPECT_EQ(email(text), emailError);
        EXPECT_EQ(both(text), bothError);
    }
}

} // namespace
} // namespace korvan
