/*
 * Works the company settings page the way a user does, by typing and clicking, and reads the
 * outcome from the widgets, the snack bar and the fakes. What is typed passes through the real
 * holders to callbacks that record it, and their answers come back as new states that the page
 * shows. The fakes answer at once, except for uploads when slow storage is switched on. The
 * session and the stored rows have to be set before open(), because the page takes its company and
 * loads its sequences when it is opened.
 */
#include "core/data/app_exception.h"
#include "core/data/repository_failure.h"
#include "core/time/manual_clock.h"
#include "core/widgets/eliding_line_edit.h"
#include "core/widgets/korvan_drop_down_field.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/snack_bar.h"
#include "features/company/blocs/company_settings_cubit.h"
#include "features/company/blocs/document_sequence_cubit.h"
#include "features/company/ui/company_logo_view.h"
#include "features/company/ui/company_settings_screen.h"
#include "features/company/ui/document_sequence_section.h"

#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::settle;

// Encodes a real 8 by 8 image, because the bytes served for the logo have to be readable as a
// picture before the page can show one.
QByteArray pngPicture()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes through the pointer into bytes, so the array holds the PNG once the image
    // is saved.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Clears the field, then sends key presses to its inner editor so that the text arrives as typing.
// With an empty text no key is sent, and the clearing is the whole edit.
void retype(KorvanTextField *field, const QString &text)
{
    field->setText(QString());
    QTest::keyClicks(field->editor(), text);
}

// No bar and a bar without text both read as empty, so tests wait for a message by waiting for a
// text that is not empty.
QString snackText(QWidget *context)
{
    SnackBar *bar = SnackBar::current(context);
    return bar ? bar->text() : QString();
}

// The company settings page over fakes of the session and the backend, in a window of its own.
struct CompanySettingsScreenFixture : ::testing::Test
{
    // Stands still in March 2026, which gives the number previews their 2026.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    // The logo link and the city are left unset, and tests lean on that: the page opens without a
    // picture, and the logo's save shows an empty city although one was typed.
    std::optional<CompanyModel> session = [] {
        CompanyModel company;
        company.id = u"c1"_s;
        company.name = u"Telefonia Rossi"_s;
        company.vatId = u"01234567890"_s;
        company.phone = std::nullopt;
        company.ticketDisclaimer = u"Garanzia di 12 mesi."_s;
        return company;
    }();
    std::vector<CompanyModel> sent;
    std::optional<std::exception_ptr> refusal;
    // The backend's public links and what they serve.
    QHash<QString, QByteArray> served;
    // Empty plays a picker that was cancelled.
    std::optional<PickedPicture> picked;
    // With a slow storage each upload waits for its answer here.
    bool slowStorage = false;
    // The bool carries no meaning of its own: an answer only lets the upload go on, and the link
    // is worked out by the fake.
    testing::PendingAnswers<bool> storageAnswers;
    std::vector<DocumentSequence> written;
    std::optional<std::size_t> failingRow;
    std::vector<DocumentSequence> storedRows;
    int loads = 0;

    std::shared_ptr<CompanySettingsCubit> settings = std::make_shared<CompanySettingsCubit>(CompanySettingsSources{
        .sessionCompany = [this] { return session; },
        .storeInSession = [this](const CompanyModel &company) { session = company; },
        .update =
            [this](CompanyModel company) {
                return testing::atOnce([&]() -> CompanyModel {
                    // Recorded before the refusal is thrown, so sent holds refused requests too.
                    sent.push_back(company);
                    if (refusal)
                        std::rethrow_exception(*refusal);
                    return company;
                });
            },
        .uploadLogo =
            [this](QString companyId, QByteArray bytes, QString fileName) {
                const QString url = u"http://stack/public/company_logos/"_s + companyId + u'/' + fileName;
                // Captures the link and the bytes by value, because with slow storage it runs
                // after this callback has returned and its parameters are gone. The picture is
                // served from that moment on, so the link leads nowhere while the upload is still
                // waiting.
                const auto stored = [this, url, bytes] {
                    served.insert(url, bytes);
                    return url;
                };
                return slowStorage ? testing::afterTurn(storageAnswers.next(), stored) : testing::atOnce(stored);
            },
        .downloadLogo =
            [this](QString url) {
                return testing::atOnce([&]() -> QByteArray {
                    // A link that was never uploaded fails here instead of giving empty bytes.
                    if (!served.contains(url))
                        throw AppException(u"404"_s);
                    return served.value(url);
                });
            },
    });
    std::shared_ptr<DocumentSequenceCubit> sequences = std::make_shared<DocumentSequenceCubit>(DocumentSequenceSources{
        .load =
            [this]() {
                return testing::atOnce([&]() -> std::vector<DocumentSequence> {
                    ++loads;
                    return storedRows;
                });
            },
        .save =
            [this](DocumentSequence row) {
                return testing::atOnce([&] {
                    // Positions count stored rows: 0 refuses the very first row, 1 lets one
                    // through before refusing.
                    if (failingRow && *failingRow == written.size())
                        throw AppException(u"new row violates row-level security policy"_s);
                    written.push_back(std::move(row));
                });
            },
    });
    // Declared after the holders, so it is destroyed before them and takes the page, its child,
    // along.
    QWidget window;
    // Owned by the window and null until open() has run.
    CompanySettingsScreen *screen = nullptr;

    void open()
    {
        window.resize(900, 700);
        // The picker callback stands in for a file dialog and reads picked at the moment of the
        // click, so a test can change the choice while the page is open.
        screen = new CompanySettingsScreen({.cubit = settings,
                                            .sequences = sequences,
                                            .clock = clock,
                                            .pickPicture = [this](QWidget *) { return picked; }},
                                           &window);
        // The window has no layout, so the page is sized by hand, here and again after each later
        // resize of the window.
        screen->resize(window.size());
        window.show();
    }

    // Opens the page on the company's stored sequences.
    void openWithRows(std::vector<DocumentSequence> rows)
    {
        storedRows = std::move(rows);
        open();
        ASSERT_TRUE(settle([&] { return sequences->state().status == DocumentSequenceStatus::success; }));
        // Opening the page asks for the sequences exactly once.
        EXPECT_EQ(loads, 1);
    }

    [[nodiscard]] KorvanTextField *field(const char *name) const { return screen->field(QString::fromUtf8(name)); }
};

TEST_F(CompanySettingsScreenFixture, FieldsTakeTheCompanyAndSavingStoresWhatWasTyped)
{
    open();
    EXPECT_EQ(field("nameField")->text(), u"Telefonia Rossi"_s);
    EXPECT_EQ(field("vatIdField")->text(), u"01234567890"_s);
    EXPECT_EQ(field("phoneField")->text(), QString());
    EXPECT_EQ(field("disclaimerField")->text(), u"Garanzia di 12 mesi."_s);
    EXPECT_FALSE(screen->logo()->showsPicture());

    retype(field("cityField"), u"Milano "_s);
    screen->saveButton()->click();
    ASSERT_TRUE(settle([&] { return !snackText(screen).isEmpty(); }));
    EXPECT_EQ(snackText(screen), u"Impostazioni salvate con successo!"_s);
    ASSERT_EQ(sent.size(), 1u);
    // As typed, not trimmed; the untouched empty phone is stored as the empty text.
    EXPECT_EQ(sent[0].city, u"Milano "_s);
    EXPECT_EQ(sent[0].phone, QString());
    // The session is filled from the answer to the update, which in this fake is the record that
    // was sent.
    EXPECT_EQ(session->city, u"Milano "_s);
}

TEST_F(CompanySettingsScreenFixture, EmptyNameIsRefusedAndARefusedSaveIsShownKeepingTheText)
{
    open();
    retype(field("nameField"), QString());
    screen->saveButton()->click();
    // The page stops an empty name itself, before a request is made, and says so at the field
    // instead of in a snack bar.
    EXPECT_EQ(field("nameField")->errorText(), u"Campo obbligatorio"_s);
    EXPECT_TRUE(sent.empty());

    // The repository's refusal reads as its sentence alone.
    refusal = std::make_exception_ptr(
        FailureSentence(u"Solo il titolare, un amministratore o un manager dell'azienda può modificarne i dati."_s));
    // A name is needed to get past the page's own check, so that the refusal can come from the
    // repository.
    retype(field("nameField"), u"Rossi Srl"_s);
    screen->saveButton()->click();
    ASSERT_TRUE(settle([&] { return !snackText(screen).isEmpty(); }));
    EXPECT_EQ(snackText(screen),
              u"Solo il titolare, un amministratore o un manager dell'azienda può modificarne i dati."_s);
    EXPECT_EQ(field("nameField")->text(), u"Rossi Srl"_s);
    EXPECT_EQ(session->name, u"Telefonia Rossi"_s);
    // The button works again after a refusal, so the text still in the fields can be sent once
    // more.
    EXPECT_TRUE(screen->saveButton()->isEnabled());
}

TEST_F(CompanySettingsScreenFixture, FixedLabelFormatsSetTheirSizesAndTheOthersKeepThem)
{
    open();
    QComboBox *box = screen->labelFormatBox();
    ASSERT_EQ(box->count(), 5);
    EXPECT_EQ(box->itemText(1), u"SMALL 62X29"_s);
    box->setCurrentIndex(1);
    // QComboBox emits activated for a choice made by the user and not for setCurrentIndex, so the
    // test sends the signal itself.
    Q_EMIT box->activated(1);
    box->setCurrentIndex(0);
    Q_EMIT box->activated(0);
    const CompanyModel &company = *settings->state().company;
    EXPECT_EQ(company.labelFormat, LabelFormat::none);
    // Going back to none changes the format alone; the size set by the 62 by 29 format remains.
    EXPECT_EQ(company.labelWidth, 62);
    EXPECT_EQ(company.labelHeight, 29);
}

TEST_F(CompanySettingsScreenFixture, TheLabelFormatIsALabelledDropDown)
{
    open();
    auto *dropDown = screen->findChild<KorvanDropDownField *>(u"labelFormatField"_s);
    ASSERT_NE(dropDown, nullptr);
    EXPECT_EQ(dropDown->label(), u"Formato Stampa Etichetta"_s);
    // The box the other test works with must be the one inside the labelled field, not a second
    // one beside it.
    EXPECT_EQ(dropDown->box(), screen->labelFormatBox());
}

// In the narrowest window each field of the rows takes a line of its own, at the page's width, and every value
// reads whole; in a wide window the rows have their fields side by side again, boxes aligned at the bottom, and
// still nothing is cut.
TEST_F(CompanySettingsScreenFixture, AtTheNarrowestWidthTheRowsStackAndEveryValueReadsWhole)
{
    // Together with the VAT number from the fixture this fills the fields of all three rows, since
    // an empty field could not show that a value is cut.
    session->zipCode = u"20121"_s;
    session->fiscalCode = u"RSSMRA80A01F205X"_s;
    session->sdi = u"M5UXCR1"_s;
    session->city = u"Milano"_s;
    session->province = u"MI"_s;
    session->phone = u"0212345678"_s;
    session->email = u"titolare@example.com"_s;
    open();
    const std::vector<const char *> rows[] = {{"vatIdField", "fiscalCodeField", "sdiField"},
                                              {"cityField", "provinceField", "zipCodeField"},
                                              {"phoneField", "emailField"}};
    // Maps the lower edge into the page's coordinates, so that fields with different parents can
    // be compared.
    const auto bottom = [&](const char *name) {
        return field(name)->mapTo(screen, QPoint(0, field(name)->height())).y();
    };
    // Narrow first and wide second on the same page, which proves that stacked rows also go back
    // side by side.
    for (const int width : {360, 900}) {
        SCOPED_TRACE(width);
        window.resize(width, 700);
        screen->resize(window.size());
        // Layouts react to a new size through posted events, so these have to run before positions
        // are read.
        QCoreApplication::processEvents();
        for (const std::vector<const char *> &row : rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                SCOPED_TRACE(row[i]);
                KorvanTextField *shown = field(row[i]);
                // The right edge of a field must not pass the right edge of the page.
                EXPECT_LE(shown->mapTo(screen, QPoint(shown->width(), 0)).x(), screen->width());
                auto *line = qobject_cast<ElidingLineEdit *>(shown->editor());
                ASSERT_NE(line, nullptr);
                EXPECT_FALSE(line->isElided()) << line->text().toStdString();
                // The first field of a row has no neighbour to be compared with.
                if (i == 0)
                    continue;
                // At 360 a field must end lower than the one before it; at 900 both must end at
                // the same height.
                if (width == 360)
                    EXPECT_GT(bottom(row[i]), bottom(row[i - 1])) << "not under the field before it";
                else
                    EXPECT_EQ(bottom(row[i]), bottom(row[i - 1])) << "not beside the field before it";
            }
        }
    }
}

TEST_F(CompanySettingsScreenFixture, PickedLogoIsUploadedAndShownFromItsPublicLink)
{
    open();
    // Cancelling the picker changes nothing.
    screen->logo()->cameraButton()->click();
    EXPECT_TRUE(sent.empty());

    picked = PickedPicture{pngPicture(), u"marchio.png"_s};
    retype(field("cityField"), u"Bari"_s);
    screen->logo()->cameraButton()->click();
    // The picture and the message are waited for one after the other, so the test does not depend
    // on which comes first.
    ASSERT_TRUE(settle([&] { return screen->logo()->showsPicture(); }));
    ASSERT_TRUE(settle([&] { return snackText(screen) == u"Impostazioni salvate con successo!"_s; }));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].logoUrl, u"http://stack/public/company_logos/c1/marchio.png"_s);
    // Text typed but not saved stays in its field and is not part of the logo's save.
    EXPECT_EQ(sent[0].city, QString());
    EXPECT_EQ(field("cityField")->text(), u"Bari"_s);
    EXPECT_TRUE(screen->logo()->cameraButton()->isEnabled());
}

// While the storage takes its time, neither a save nor another logo can start: the only save is the upload's
// own, and its success means the logo shown is the one stored.
TEST_F(CompanySettingsScreenFixture, DuringASlowUploadNothingElseSavesAndTheSuccessStoresTheShownLogo)
{
    open();
    // Read by the fake when the upload is asked for, so it has to be set before the camera button
    // is clicked.
    slowStorage = true;
    picked = PickedPicture{pngPicture(), u"marchio.png"_s};
    screen->logo()->cameraButton()->click();
    ASSERT_EQ(storageAnswers.asked(), 1);
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    EXPECT_FALSE(screen->logo()->cameraButton()->isEnabled());
    // Qt ignores a click on a disabled button. Waiting answers are then let in, so that a save
    // started by mistake would have had its chance to show up in sent.
    screen->saveButton()->click();
    testing::letAnswersArrive();
    EXPECT_TRUE(sent.empty());

    // Lets the upload finish: the picture is put under its link, and the save that belongs to the
    // upload follows.
    storageAnswers.resolve(0, true);
    ASSERT_TRUE(settle([&] { return snackText(screen) == u"Impostazioni salvate con successo!"_s; }));
    ASSERT_TRUE(settle([&] { return screen->logo()->showsPicture(); }));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].logoUrl, u"http://stack/public/company_logos/c1/marchio.png"_s);
    EXPECT_EQ(session->logoUrl, sent[0].logoUrl);
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_TRUE(screen->logo()->cameraButton()->isEnabled());
}

TEST_F(CompanySettingsScreenFixture, NumberingShowsDefaultsAndPreviewsWhatIsTyped)
{
    openWithRows({});
    DocumentSequenceSection *section = screen->sequenceSection();
    // Without stored rows each kind shows its own prefix, TCK or DDT, and the number 1.
    EXPECT_EQ(section->preview(DocumentType::ticket)->text(), u"TCK-2026-0001"_s);
    EXPECT_EQ(section->preview(DocumentType::ticketsShipping)->text(), u"DDT-2026-0001"_s);
    EXPECT_EQ(section->prefixField(DocumentType::ticket)->text(), u"TCK"_s);
    // Saving without an edit writes nothing.
    section->saveButton()->click();
    EXPECT_TRUE(settle([&] { return written.empty(); }));

    // The cases run one after another in the same field. Letters and an empty field are no number,
    // so the preview goes back to 1 instead of keeping the 12345 typed before.
    const struct
    {
        QString number;
        QString preview;
    } numbers[] = {{u"7"_s, u"TCK-2026-0007"_s},
                   {u"12345"_s, u"TCK-2026-12345"_s},
                   {u"abc"_s, u"TCK-2026-0001"_s},
                   {QString(), u"TCK-2026-0001"_s}};
    for (const auto &test : numbers) {
        retype(section->numberField(DocumentType::ticket), test.number);
        EXPECT_EQ(section->preview(DocumentType::ticket)->text(), test.preview) << test.number.toStdString();
    }
    // An emptied prefix counts as a choice: DDT does not come back, and the dash goes too.
    retype(section->prefixField(DocumentType::ticketsShipping), QString());
    EXPECT_EQ(section->preview(DocumentType::ticketsShipping)->text(), u"2026-0001"_s);
}

TEST_F(CompanySettingsScreenFixture, NumberingStartsFromTheStoredRowsAndShowsAPartlyFailedSave)
{
    openWithRows({{u"tickets_shipping"_s, 42, u"SP"_s}});
    DocumentSequenceSection *section = screen->sequenceSection();
    EXPECT_EQ(section->numberField(DocumentType::ticketsShipping)->text(), u"42"_s);
    EXPECT_EQ(section->preview(DocumentType::ticketsShipping)->text(), u"SP-2026-0042"_s);

    // Only the number of a kind without a row: the row keeps the prefix the card showed.
    retype(section->numberField(DocumentType::ticket), u"9"_s);
    // The stored shipping row is saved first and the ticket row added by typing second, so
    // position 1 refuses the ticket.
    failingRow = 1;
    section->saveButton()->click();
    ASSERT_TRUE(settle([&] { return !snackText(section).isEmpty(); }));
    EXPECT_EQ(snackText(section), u"Errore nel salvataggio: salvati 1 protocolli su 2, gli altri no."_s);
    // The shipping row is written although only the ticket was edited: one edit is enough for a
    // save to send both rows.
    EXPECT_EQ(written, (std::vector<DocumentSequence>{{u"tickets_shipping"_s, 42, u"SP"_s}}));
    EXPECT_EQ(section->numberField(DocumentType::ticket)->text(), u"9"_s);

    // Every failed press says so again.
    written.clear();
    // With the list emptied, position 0 refuses the first row. Nothing is stored, which has a
    // sentence of its own instead of the count of saved rows.
    failingRow = 0;
    section->saveButton()->click();
    EXPECT_TRUE(settle([&] { return snackText(section) == u"Errore nel salvataggio. Nessun protocollo salvato."_s; }));

    failingRow.reset();
    section->saveButton()->click();
    // The failed round stored nothing, so the two rows counted here both come from this press.
    ASSERT_TRUE(settle([&] { return written.size() == 2; }));
    EXPECT_EQ(written[1], (DocumentSequence{u"ticket"_s, 9, u"TCK"_s}));
}

TEST_F(CompanySettingsScreenFixture, WithoutACompanyOnlyTheProgressShows)
{
    session.reset();
    open();
    // The window itself is shown by open(), so a field that is not visible was hidden within the
    // page.
    EXPECT_FALSE(field("nameField")->isVisible());
    // Without a company the page does not ask for the sequences either.
    EXPECT_EQ(loads, 0);
}

} // namespace
} // namespace korvan
