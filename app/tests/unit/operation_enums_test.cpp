/*
 * Checks the conversions between the stored texts of operation types and statuses and their enum
 * values, plus some labels and a shared colour. Tables give chosen texts, and loops over all
 * values confirm that writing and reading agree. The two readers differ on bad input: a type may
 * come back empty or as the catch-all, while a status comes back as draft and the unknown text
 * goes to the log.
 */
#include "features/operations/models/operation_status.h"
#include "features/operations/models/operation_type.h"

#include <gtest/gtest.h>

#include <QtGlobal>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(OperationTypeTable, StoredTextsRoundTripInTheirOwnCase)
{
    const struct
    {
        OperationType type;
        QString value;
        QString label;
    } cases[] = {
        {OperationType::al, u"AL"_s, u"Attivazione Linea"_s},
        {OperationType::telepass, u"TELEPASS"_s, u"Telepass"_s},
        {OperationType::energy, u"Energy"_s, u"Energia Luce & Gas"_s},
        {OperationType::business, u"Business"_s, u"Servizio Business"_s},
        {OperationType::ricontatto, u"Ricontatto"_s, u"Ricontatto / Scadenza"_s},
        {OperationType::altro, u"Altro"_s, u"Altro Servizio"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(operationTypeValue(c.type), c.value);
        EXPECT_EQ(operationTypeLabel(c.type), c.label);
        EXPECT_EQ(operationTypeFromValue(c.value), c.type) << c.value.toStdString();
    }
    // The table names six types and this loop covers the others; the count of 14 makes the test
    // fail when a type is added or removed.
    for (const OperationType type : allOperationTypes())
        EXPECT_EQ(operationTypeFromValue(operationTypeValue(type)), type);
    EXPECT_EQ(allOperationTypes().size(), 14);
    EXPECT_EQ(operationTypeColour(OperationType::telepass), operationTypeColour(OperationType::ricontatto));
}

TEST(OperationTypeTable, TextsReadTrimmedInAnyCaseAndUnknownOnesAsAltro)
{
    const struct
    {
        // No text and unknown text give different results: null, empty and blank mean no type, but
        // Luce reads as altro.
        std::optional<QString> stored;
        std::optional<OperationType> type;
    } cases[] = {
        {std::nullopt, std::nullopt},      {u""_s, std::nullopt},
        {u"   "_s, std::nullopt},          {u"  TelePass "_s, OperationType::telepass},
        {u"al"_s, OperationType::al},      {u"ENERGY"_s, OperationType::energy},
        {u"Luce"_s, OperationType::altro},
    };
    for (const auto &c : cases)
        EXPECT_EQ(operationTypeFromValue(c.stored), c.type) << c.stored.value_or(u"<null>"_s).toStdString();
}

TEST(OperationStatusTable, StoredTextsRoundTripAndOddOnesReadAsDraft)
{
    const struct
    {
        // Matching ignores case and also takes the camel-case spelling, so waitingForSupport reads
        // like waiting_for_support.
        std::optional<QString> stored;
        OperationStatus status;
    } cases[] = {
        {u"success"_s, OperationStatus::success},
        {u"waiting_for_action"_s, OperationStatus::waitingForAction},
        {u"waiting_for_support"_s, OperationStatus::waitingForSupport},
        {u"failure"_s, OperationStatus::failure},
        {u"draft"_s, OperationStatus::draft},
        {std::nullopt, OperationStatus::draft},
        {u"archived"_s, OperationStatus::draft},
        {u"SUCCESS"_s, OperationStatus::success},
        {u"Waiting_For_Action"_s, OperationStatus::waitingForAction},
        {u"waitingForSupport"_s, OperationStatus::waitingForSupport},
    };
    for (const auto &c : cases)
        EXPECT_EQ(operationStatusFromString(c.stored), c.status) << c.stored.value_or(u"<null>"_s).toStdString();
    for (const OperationStatus status : allOperationStatuses())
        EXPECT_EQ(operationStatusFromString(operationStatusValue(status)), status);
    EXPECT_EQ(operationStatusLabel(OperationStatus::failure), u"KO"_s);
    EXPECT_EQ(operationStatusLabel(OperationStatus::draft), u"Bozza"_s);
}

TEST(OperationStatusTable, AnUnknownStatusLeavesALogLine)
{
    // Qt takes the handler as a plain function pointer, so the lambda can't capture and the text
    // has to live in a static. It is cleared first because a static outlives one run of the test.
    static QString logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { logged += message; });
    (void)operationStatusFromString(u"archived"_s);
    // The previous handler goes back before the check, so later messages don't land in this
    // buffer.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(logged.contains(u"archived"_s)) << logged.toStdString();
}

} // namespace
} // namespace korvan
