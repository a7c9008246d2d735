/*
 * Drives two state holders, the company settings and the document numbering, through callbacks
 * that the fixtures hand them in place of a backend. A call on a holder reaches a fake, which
 * records the request and returns an answer that is either ready at once or given later by the
 * test from a PendingAnswers queue; settle then waits for the state to show the outcome. Queued
 * answers are picked by position, so resolve(0) belongs to the first request. The fixture's
 * session variable shows what a save handed over, apart from what the form holds.
 */
#include "core/data/app_exception.h"
#include "features/company/blocs/company_settings_cubit.h"
#include "features/company/blocs/document_sequence_cubit.h"
#include "features/company/models/document_sequence.h"

#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::PendingAnswers;
using testing::settle;
using Status = CompanySettingsStatus;

// Built afresh on each call, so tests can compare with the untouched record after the session has
// changed. The label format stays at its default, which the save test reads back as none.
CompanyModel storedCompany()
{
    CompanyModel company;
    company.id = u"c1"_s;
    company.name = u"Telefonia Rossi"_s;
    company.phone = std::nullopt;
    company.logoUrl = u"http://logo/old.png"_s;
    company.labelWidth = 40;
    company.labelHeight = 20;
    return company;
}

// The settings holder over a session and a repository whose answers the test gives by hand.
struct CompanySettingsFixture : ::testing::Test
{
    // Optional so that a test can reset it and play a session without a company. The callbacks
    // read it at call time, so a change made in a test is seen by the next read.
    std::optional<CompanyModel> session = storedCompany();
    // Filled before the answer exists, so sent[n] is the request that saves.resolve(n, ...)
    // answers and can be given back as the stored record.
    std::vector<CompanyModel> sent;
    std::vector<QString> uploadedNames;
    std::vector<QString> fetched;
    PendingAnswers<CompanyModel> saves;
    PendingAnswers<QString> uploads;
    // What the public links serve.
    QHash<QString, QByteArray> served{{u"http://logo/old.png"_s, "old"}, {u"http://logo/new.png"_s, "new"}};
    // The session and the repository as the fakes above play them.
    CompanySettingsSources sources()
    {
        // The callbacks capture the fixture, not a holder. A second holder built from here shares
        // the same session, records and queues, and the callbacks outlive it.
        return {
            .sessionCompany = [this] { return session; },
            .storeInSession = [this](const CompanyModel &company) { session = company; },
            .update =
                [this](CompanyModel company) {
                    sent.push_back(company);
                    return saves.next();
                },
            .uploadLogo =
                [this](QString companyId, QByteArray, QString fileName) {
                    // The id and the name are joined so that one string, such as c1/marchio.png,
                    // proves that both arrived.
                    uploadedNames.push_back(companyId + u'/' + fileName);
                    return uploads.next();
                },
            .downloadLogo =
                [this](QString url) {
                    return testing::atOnce([&]() -> QByteArray {
                        fetched.push_back(url);
                        // A link that is not in the table gives an empty array, not a failure.
                        return served.value(url);
                    });
                },
        };
    }
    // Declared after the session, the records and the queues: members are built in order and
    // destroyed in reverse, so the callbacks find them alive for the holder's whole life.
    CompanySettingsCubit holder{sources()};
    testing::StateRecorder<CompanySettingsCubit> recorder{holder};

    // Gives one entry per recorded state, so a status repeats when only another field changed.
    // Tests that compare the path of statuses drop such neighbours first.
    [[nodiscard]] std::vector<Status> statuses() const
    {
        std::vector<Status> list;
        for (const auto &state : recorder.states())
            list.push_back(state.status);
        return list;
    }
};

// The company, the ready status and the single request for the old link are there as soon as
// initSettings returns; the picture is waited for, since it comes as a later answer.
TEST_F(CompanySettingsFixture, StartsFromTheSessionsCompanyAndFetchesItsLogo)
{
    holder.initSettings();
    EXPECT_EQ(holder.state().status, Status::ready);
    EXPECT_EQ(holder.state().company, storedCompany());
    EXPECT_EQ(fetched, std::vector<QString>{u"http://logo/old.png"_s});
    ASSERT_TRUE(settle([&] { return holder.state().logoPicture == "old"; }));

    // Without a company in the session nothing happens, and field edits are dropped.
    session.reset();
    // Only the session callback is given, as a holder without a company has no reason to reach the
    // others. Equality with a default state shows that neither call left a trace, the status
    // included.
    CompanySettingsCubit empty{CompanySettingsSources{.sessionCompany = [this] { return session; }}};
    empty.initSettings();
    empty.set(&CompanyModel::name, u"X"_s);
    EXPECT_EQ(empty.state(), CompanySettingsState{});
}

// The second edit sets the format back to none without naming a size, so 62 by 29 from the first
// edit must survive. Falling back to 40 by 20 would mean that edits start from the stored record
// instead of the current form.
TEST_F(CompanySettingsFixture, FieldEditsKeepTheOtherFieldsAndTheStatus)
{
    holder.initSettings();
    holder.edit([](CompanyModel &company) {
        company.name = u"Rossi Srl"_s;
        company.labelFormat = LabelFormat::small_62x29;
        company.labelWidth = 62;
        company.labelHeight = 29;
    });
    holder.edit([](CompanyModel &company) {
        company.ticketDisclaimer = u"Note"_s;
        company.labelFormat = LabelFormat::none;
    });
    const CompanyModel &company = *holder.state().company;
    EXPECT_EQ(company.name, u"Rossi Srl"_s);
    EXPECT_EQ(company.ticketDisclaimer, u"Note"_s);
    EXPECT_EQ(company.labelFormat, LabelFormat::none);
    EXPECT_EQ(company.labelWidth, 62);
    EXPECT_EQ(company.labelHeight, 29);
    EXPECT_EQ(company.logoUrl, storedCompany().logoUrl);
    EXPECT_EQ(holder.state().status, Status::ready);
}

TEST_F(CompanySettingsFixture, SaveHandsTheStoredRecordToTheSessionAndAFailureKeepsTheEdits)
{
    holder.initSettings();
    holder.set(&CompanyModel::name, u"Rossi Srl"_s);
    holder.saveSettings();
    // A second press while the first save runs sends nothing more.
    holder.saveSettings();
    // Nothing has been waited for yet, so the request leaves within saveSettings itself.
    ASSERT_EQ(saves.asked(), 1);
    EXPECT_EQ(holder.state().status, Status::saving);
    // The answer differs from the request in its email, which tells a holder that takes the
    // returned record from one that keeps its own copy.
    CompanyModel stored = sent[0];
    stored.email = u"stored@rossi.it"_s;
    saves.resolve(0, stored);
    ASSERT_TRUE(settle([&] { return holder.state().status == Status::success; }));
    EXPECT_EQ(holder.state().company, stored);
    EXPECT_EQ(session, stored);

    // A choice made while a save is on its way is kept, not replaced by the stored record.
    holder.saveSettings();
    holder.set(&CompanyModel::labelFormat, LabelFormat::custom);
    // sent[1] was recorded before the custom format was chosen, so this answer still carries none.
    saves.resolve(1, sent[1]);
    ASSERT_TRUE(settle([&] { return holder.state().status == Status::success; }));
    EXPECT_EQ(holder.state().company->labelFormat, LabelFormat::custom);
    EXPECT_EQ(session->labelFormat, LabelFormat::none);

    holder.set(&CompanyModel::name, u"Rifiutata"_s);
    holder.saveSettings();
    // The text of an AppException reaches the state with "Exception: " in front of it.
    saves.fail(2, std::make_exception_ptr(AppException(u"Solo il titolare"_s)));
    ASSERT_TRUE(settle([&] { return holder.state().status == Status::failure; }));
    EXPECT_EQ(holder.state().errorMessage, u"Exception: Solo il titolare"_s);
    EXPECT_EQ(holder.state().company->name, u"Rifiutata"_s);
    // Still the first stored record: the second save sent that record back unchanged, and the
    // refused third one never got to the session.
    EXPECT_EQ(session, stored);
    // A later copy without a message clears it.
    holder.set(&CompanyModel::city, u"Roma"_s);
    // An edit clears the message but not the status, so code reading both must accept a failure
    // that has no message.
    EXPECT_EQ(holder.state().errorMessage, std::nullopt);
    EXPECT_EQ(holder.state().status, Status::failure);
}

TEST_F(CompanySettingsFixture, LogoUploadSavesTheNewLinkAndShowsThePictureBehindIt)
{
    holder.initSettings();
    holder.uploadLogo("bytes", u"marchio.png"_s);
    EXPECT_EQ(uploadedNames, std::vector<QString>{u"c1/marchio.png"_s});
    uploads.resolve(0, u"http://logo/new.png"_s);
    // The test never calls saveSettings: the upload's answer starts the save by itself.
    ASSERT_TRUE(settle([&] { return saves.asked() == 1; }));
    EXPECT_EQ(sent[0].logoUrl, u"http://logo/new.png"_s);
    saves.resolve(0, sent[0]);
    ASSERT_TRUE(settle([&] { return holder.state().status == Status::success; }));
    EXPECT_EQ(fetched.back(), u"http://logo/new.png"_s);
    EXPECT_EQ(holder.state().logoPicture, "new");
    EXPECT_EQ(session->logoUrl, u"http://logo/new.png"_s);
    // The link taken in shows the form ready, and its save runs as any save does.
    const std::vector<Status> expected{Status::ready, Status::uploadingLogo, Status::ready, Status::saving,
                                       Status::success};
    std::vector<Status> seen = statuses();
    // std::unique removes equal neighbours only, so the ready that comes back after uploadingLogo
    // stays in the list as a step of its own.
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen, expected);
}

// A save asked for while the storage is still taking the picture would store the old logo and report success
// beside the new one: it waits for the upload, whose own save stores the new logo with the company as it is once
// the picture is up, so that what was chosen during the upload (a label format, the notes) is stored with it and the
// success told is true of it. An edit made while that save is on its way stays for the next save. An upload asked
// for during a save is refused likewise.
TEST_F(CompanySettingsFixture, NoSaveRunsBesideAnUploadSoTheStoredLogoIsTheOneShown)
{
    holder.initSettings();
    // The edits fall in three phases: the province before the upload, the format and the notes
    // during it, the city during the save. The save must carry the first two phases and leave out
    // the third.
    holder.set(&CompanyModel::province, u"BA"_s);
    holder.uploadLogo("bytes", u"marchio.png"_s);
    holder.set(&CompanyModel::labelFormat, LabelFormat::small_62x29);
    holder.set(&CompanyModel::ticketDisclaimer, u"Garanzia 12 mesi"_s);
    holder.saveSettings();
    EXPECT_EQ(saves.asked(), 0);
    EXPECT_EQ(holder.state().status, Status::uploadingLogo);

    uploads.resolve(0, u"http://logo/new.png"_s);
    ASSERT_TRUE(settle([&] { return saves.asked() == 1; }));
    EXPECT_EQ(holder.state().status, Status::saving);
    EXPECT_EQ(sent[0].logoUrl, u"http://logo/new.png"_s);
    EXPECT_EQ(sent[0].province, u"BA"_s);
    EXPECT_EQ(sent[0].labelFormat, LabelFormat::small_62x29);
    EXPECT_EQ(sent[0].ticketDisclaimer, u"Garanzia 12 mesi"_s);
    // Both calls are dropped, not queued: the counts stay at one upload and one save, even after
    // the running save has ended.
    holder.uploadLogo("other", u"altro.png"_s);
    holder.saveSettings();
    EXPECT_EQ(uploads.asked(), 1);
    holder.set(&CompanyModel::city, u"Bari"_s);
    saves.resolve(0, sent[0]);
    ASSERT_TRUE(settle([&] { return holder.state().status == Status::success; }));
    EXPECT_EQ(saves.asked(), 1);
    EXPECT_EQ(session->logoUrl, u"http://logo/new.png"_s);
    EXPECT_EQ(session->labelFormat, LabelFormat::small_62x29);
    EXPECT_EQ(session->ticketDisclaimer, u"Garanzia 12 mesi"_s);
    EXPECT_EQ(holder.state().logoPicture, "new");
    EXPECT_EQ(holder.state().company->city, u"Bari"_s);
    EXPECT_EQ(holder.state().company->logoUrl, u"http://logo/new.png"_s);
    // The city is in the form but not in the stored record, so the form stays dirty, while the
    // loaded record it is measured against has moved on to what the save returned.
    EXPECT_TRUE(holder.form().state().dirty());
    EXPECT_EQ(holder.form().state().loaded.labelFormat, LabelFormat::small_62x29);
}

// The page is left while the picture is on its way: the company is still stored with its link and handed to the
// session.
TEST_F(CompanySettingsFixture, AnUploadLeftMidWayStillStoresTheCompanyWithItsLogo)
{
    // A holder of its own, since the fixture's member cannot be destroyed halfway through a test.
    auto leaving = std::make_unique<CompanySettingsCubit>(sources());
    leaving->initSettings();
    leaving->uploadLogo("bytes", u"marchio.png"_s);
    leaving.reset();
    // With the holder gone there is no state left to watch, so the outcome is read from the fakes:
    // the request sent and the session.
    uploads.resolve(0, u"http://logo/new.png"_s);
    ASSERT_TRUE(settle([&] { return saves.asked() == 1; }));
    EXPECT_EQ(sent[0].logoUrl, u"http://logo/new.png"_s);
    saves.resolve(0, sent[0]);
    ASSERT_TRUE(settle([&] { return session->logoUrl == u"http://logo/new.png"_s; }));
}

TEST_F(CompanySettingsFixture, FailedUploadKeepsTheOldLogo)
{
    holder.initSettings();
    holder.uploadLogo("bytes", u"marchio.png"_s);
    uploads.fail(0, std::make_exception_ptr(AppException(u"Errore durante l'upload del logo: rete"_s)));
    ASSERT_TRUE(settle([&] { return holder.state().status == Status::failure; }));
    // Two prefixes stack up here: one names the logo upload, the other comes with the exception's
    // text. A refused save carries the second alone, which tells the two failures apart.
    EXPECT_EQ(holder.state().errorMessage,
              u"Errore caricamento logo: Exception: Errore durante l'upload del logo: rete"_s);
    EXPECT_EQ(holder.state().company->logoUrl, storedCompany().logoUrl);
    EXPECT_EQ(saves.asked(), 0);
}

// The picture is up but the company is refused: the save's own failure, the link kept in the form for the next save.
TEST_F(CompanySettingsFixture, AStoreRefusedAfterTheUploadFailsAsASaveAndKeepsTheLink)
{
    holder.initSettings();
    holder.uploadLogo("bytes", u"marchio.png"_s);
    uploads.resolve(0, u"http://logo/new.png"_s);
    ASSERT_TRUE(settle([&] { return saves.asked() == 1; }));
    saves.fail(0, std::make_exception_ptr(AppException(u"Solo il titolare"_s)));
    ASSERT_TRUE(settle([&] { return holder.state().status == Status::failure; }));
    EXPECT_EQ(holder.state().errorMessage, u"Exception: Solo il titolare"_s);
    EXPECT_EQ(holder.state().company->logoUrl, u"http://logo/new.png"_s);
    // Dirty because the new link is in the form but was not stored; the session goes on with the
    // old one.
    EXPECT_TRUE(holder.form().state().dirty());
    EXPECT_EQ(session->logoUrl, storedCompany().logoUrl);
    std::vector<Status> seen = statuses();
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen, (std::vector<Status>{Status::ready, Status::uploadingLogo, Status::ready, Status::saving,
                                         Status::failure}));
}

// Numbers are padded to four digits and never cut: 7 becomes 0007, 1000 fits exactly and 12345
// stays whole. An empty prefix takes its dash with it, leaving 2026-0001.
TEST(DocumentNumberPreview, PrefixYearAndAtLeastFourDigits)
{
    const struct
    {
        QString prefix;
        qint64 number;
        QString preview;
    } cases[] = {
        {u"TCK"_s, 7, u"TCK-2026-0007"_s},
        {u"TCK"_s, 12345, u"TCK-2026-12345"_s},
        {u""_s, 1, u"2026-0001"_s},
        {u"DDT"_s, 1000, u"DDT-2026-1000"_s},
    };
    for (const auto &test : cases)
        EXPECT_EQ(documentNumberPreview(test.prefix, 2026, test.number), test.preview) << test.preview.toStdString();
}

// The company_id of the stored row plays no part in the record and is not written back.
TEST(DocumentSequenceRow, ReadsAWholeNextNumberAndAMissingPrefixAsEmpty)
{
    const QJsonObject stored{
        {"company_id", "c1"}, {"doc_type", "ticket"}, {"next_value", 41}, {"prefix", QJsonValue()}};
    EXPECT_EQ(readRecord<DocumentSequence>(stored), (DocumentSequence{u"ticket"_s, 41, QString()}));
    // 3000000000 lies above 2147483647, the largest signed 32-bit number, so it shows that writing
    // keeps 64 bits.
    EXPECT_EQ(writeRecord(DocumentSequence{u"ticket"_s, 3000000000, u"TCK"_s}),
              (QJsonObject{{"doc_type", "ticket"}, {"next_value", 3000000000LL}, {"prefix", "TCK"}}));
    // A fraction, digits held as text and null are refused alike: a missing prefix has a fallback,
    // a missing number has none.
    for (const QJsonValue &bad : {QJsonValue(1.5), QJsonValue(u"41"_s), QJsonValue()}) {
        QJsonObject row = stored;
        row["next_value"] = bad;
        EXPECT_THROW((void)readRecord<DocumentSequence>(row), RecordFormatError)
            << bad.toVariant().toString().toStdString();
    }
}

// The numbering holder over rows and saves the test answers.
struct DocumentSequenceFixture : ::testing::Test
{
    PendingAnswers<std::vector<DocumentSequence>> loads;
    std::vector<DocumentSequence> written;
    // The save of this row (by position) fails.
    std::optional<std::size_t> failingRow;
    DocumentSequenceCubit holder{DocumentSequenceSources{
        .load = [this] { return loads.next(); },
        .save =
            [this](DocumentSequence row) {
                return testing::atOnce([&] {
                    // Only stored rows are added, so the size of the list is the position of the
                    // row being saved. With failingRow at 1 the first row goes in and the second
                    // throws. The list must be emptied before another round for positions to count
                    // from zero again.
                    if (failingRow && *failingRow == written.size())
                        throw AppException(u"rifiutato"_s);
                    written.push_back(std::move(row));
                });
            },
    }};
};

TEST_F(DocumentSequenceFixture, LocalEditsChangeTheRowOfTheirKindOrAddOne)
{
    // Each case edits a kind that has no row yet, beside a stored ticket row that must stay as it
    // is. Whatever the edit leaves out is filled in: the number with 1, the prefix with the kind's
    // own, here DDT.
    const struct
    {
        const char *what;
        std::optional<qint64> number;
        std::optional<QString> prefix;
        QList<DocumentSequence> after;
    } cases[] = {
        {"number alone keeps the kind's own prefix",
         9,
         std::nullopt,
         {{u"ticket"_s, 5, u"RIP"_s}, {u"tickets_shipping"_s, 9, u"DDT"_s}}},
        {"prefix alone starts at one",
         std::nullopt,
         u"SP"_s,
         {{u"ticket"_s, 5, u"RIP"_s}, {u"tickets_shipping"_s, 1, u"SP"_s}}},
        {"an empty prefix is kept empty",
         std::nullopt,
         u""_s,
         {{u"ticket"_s, 5, u"RIP"_s}, {u"tickets_shipping"_s, 1, u""_s}}},
    };
    for (const auto &test : cases) {
        DocumentSequenceCubit edited{DocumentSequenceSources{.load = [this] { return loads.next(); }}};
        edited.loadSequences();
        // The queue is shared by the holders of this test and its count keeps growing, so the
        // latest load is asked() - 1: 0, 1 and 2 for the cases, then 3 for the fixture's holder.
        loads.resolve(loads.asked() - 1, {{u"ticket"_s, 5, u"RIP"_s}});
        ASSERT_TRUE(settle([&] { return edited.state().status == DocumentSequenceStatus::success; }));
        edited.updateLocalSequence(u"tickets_shipping"_s, test.number, test.prefix);
        EXPECT_EQ(edited.state().sequences, test.after) << test.what;
    }
    // A stored row changes in place.
    holder.loadSequences();
    loads.resolve(loads.asked() - 1, {{u"ticket"_s, 5, u"RIP"_s}});
    ASSERT_TRUE(settle([&] { return holder.state().status == DocumentSequenceStatus::success; }));
    // Each call leaves alone what it is not given: 5 with RIP becomes 6 with RIP, then 6 with R.
    holder.updateLocalSequence(u"ticket"_s, 6);
    holder.updateLocalSequence(u"ticket"_s, std::nullopt, u"R"_s);
    EXPECT_EQ(holder.state().sequences, (QList<DocumentSequence>{{u"ticket"_s, 6, u"R"_s}}));
}

TEST_F(DocumentSequenceFixture, FailedSaveKeepsTheRowsWrittenBeforeItAndSaysSoEveryTime)
{
    QSignalSpy failures(&holder, &DocumentSequenceCubit::saveFailed);
    holder.loadSequences();
    // An empty answer is a successful load with no rows, so the two edits below each add one.
    loads.resolve(0, {});
    ASSERT_TRUE(settle([&] { return holder.state().status == DocumentSequenceStatus::success; }));
    // Nothing edited, nothing written.
    holder.saveSequences();
    EXPECT_TRUE(written.empty());

    holder.updateLocalSequence(u"ticket"_s, 3);
    holder.updateLocalSequence(u"tickets_shipping"_s, 4);
    failingRow = 1;
    holder.saveSequences();
    ASSERT_TRUE(settle([&] { return failures.size() == 1; }));
    EXPECT_EQ(written, (std::vector<DocumentSequence>{{u"ticket"_s, 3, u"TCK"_s}}));
    // The signal carries the rows stored and the rows to be stored: 1 of 2.
    EXPECT_EQ(failures[0], (QVariantList{1, 2}));
    EXPECT_EQ(holder.state().status, DocumentSequenceStatus::failure);
    EXPECT_EQ(holder.state().error, u"Errore nel salvataggio"_s);
    EXPECT_EQ(holder.state().sequences.size(), 2);

    // The same failure again leaves the state as it was, and is reported all the same.
    written.clear();
    // A second failure at position 1 needs a row stored before it, so this round starts over from
    // the first row, the one already written included.
    holder.saveSequences();
    ASSERT_TRUE(settle([&] { return failures.size() == 2; }));
}

// A failed load shows the exception's own text, where a failed save shows a fixed sentence.
TEST_F(DocumentSequenceFixture, FailedLoadKeepsTheError)
{
    holder.loadSequences();
    EXPECT_EQ(holder.state().status, DocumentSequenceStatus::loading);
    loads.fail(0, std::make_exception_ptr(AppException(u"rete"_s)));
    ASSERT_TRUE(settle([&] { return holder.state().status == DocumentSequenceStatus::failure; }));
    EXPECT_EQ(holder.state().error, u"Exception: rete"_s);
    EXPECT_TRUE(holder.state().sequences.isEmpty());
}

} // namespace
} // namespace korvan
