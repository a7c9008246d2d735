/*
 * Checks how records are read from JSON rows and written back: which columns are required, which
 * fall back to a default, and which are left out on writing. A typical test turns literal text
 * into an object with json(), passes it to readRecord, then compares members or the row that
 * writeRecord gives. Others set members directly and check what is derived from them, such as the
 * display colour, the rights that follow from a job title, or the operation types a provider's
 * roles allow.
 */
#include "core/data/record.h"
#include "features/company/models/company_model.h"
#include "features/master_data/providers/models/provider_model.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/master_data/store/models/store_model.h"
#include "features/operations/models/provider_compatibility.h"
#include "param_names.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <ostream>

namespace korvan {
namespace {

// Text that does not parse gives an empty object and no error, so a typo in a literal looks like a
// row without columns.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Leaves out default_provider_id and the embedded lists on purpose of the store tests below, which
// expect them to read as absent or add them by hand.
const char *kStoreRow = R"({"id":"s1","name":"Roma","company_id":"c1","address":"Via Po 1","zip_code":"00100",
                            "city":"Roma","province":"RM"})";

TEST(CompanyModel, RowWithOnlyAnIdReadsAsEmptyCompanyAndWritesEveryColumnButCreatedAt)
{
    const CompanyModel company = readRecord<CompanyModel>(json(R"({"id":"c1"})"));
    EXPECT_EQ(company.id, "c1");
    // Missing text columns read as empty text here, whereas a store or provider without its
    // required columns fails the read.
    EXPECT_EQ(company.name, "");
    EXPECT_EQ(company.phone, "");
    EXPECT_EQ(company.labelFormat, LabelFormat::none);
    // A missing size stays without a value instead of becoming 0.
    EXPECT_EQ(company.labelWidth, std::nullopt);
    EXPECT_FALSE(company.isLabelVertical);

    const QJsonObject row = writeRecord(company);
    // The creation time is read from a row but not written back.
    EXPECT_FALSE(row.contains("created_at"));
    EXPECT_EQ(row.value("id").toString(), "c1");
    // Columns without a value must still be present in the written row; logo_url, for one, is
    // there as an explicit null.
    for (const char *key :
         {"user_id", "name", "address", "zip_code", "city", "province", "vat_id", "fiscal_code", "sdi", "phone",
          "email", "logo_url", "ticket_disclaimer", "label_format", "label_width", "label_height", "is_label_vertical"})
        EXPECT_TRUE(row.contains(key)) << key;
    EXPECT_TRUE(row.value("logo_url").isNull());
    EXPECT_EQ(row.value("label_format").toString(), "none");
}

TEST(CompanyModel, ReadsDatesLenientlyAndLabelSizesAsReals)
{
    // The width arrives as the integer 62 and must be readable as a real, and the time has
    // microseconds and an offset.
    const CompanyModel company = readRecord<CompanyModel>(
        json(R"({"created_at":"2024-05-01T10:00:00.123456+00:00","label_width":62,"label_format":"small_62x29"})"));
    ASSERT_TRUE(company.createdAt.has_value());
    // Converted to UTC first, so the hour does not depend on the time zone of the machine.
    EXPECT_EQ(company.createdAt->toUTC().time().hour(), 10);
    EXPECT_EQ(company.labelWidth, 62.0);
    EXPECT_EQ(company.labelFormat, LabelFormat::small_62x29);
    // A date that cannot be parsed gives no date, where a mistyped name or flag throws.
    EXPECT_EQ(readRecord<CompanyModel>(json(R"({"created_at":"ieri"})")).createdAt, std::nullopt);
}

TEST(CompanyModel, CopyWithKeepsWhatIsNotGiven)
{
    CompanyModel company;
    company.labelWidth = 54.0;
    // Takes pairs of member and value. An empty optional means "not given", so the width stays 54
    // while the name is replaced.
    const CompanyModel copy =
        copyWith(company, &CompanyModel::name, QStringLiteral("Nuova"), &CompanyModel::labelWidth, std::nullopt);
    EXPECT_EQ(copy.labelWidth, 54.0);
    EXPECT_EQ(copy.name, "Nuova");
    EXPECT_NE(copy, company);
    EXPECT_EQ(copyWith(company), company);
}

// Holds the read as a function because each case needs a different record type, and one
// value-parameterised suite cannot vary the type itself.
struct FailingRow
{
    const char *name;
    std::function<void(const QJsonObject &)> read;
    const char *row;
};

// GoogleTest finds this by argument type and prints the case name in place of a dump of the
// object's bytes.
void PrintTo(const FailingRow &c, std::ostream *os)
{
    *os << c.name;
}

class RequiredColumns : public ::testing::TestWithParam<FailingRow>
{};

TEST_P(RequiredColumns, MissingOrMistypedValuesFailTheRead)
{
    // The exception type matters: a read that throws anything other than RecordFormatError fails
    // the test too.
    EXPECT_THROW(GetParam().read(json(GetParam().row)), RecordFormatError);
}

// Covers null, missing and mistyped values. The company and staff rows fail because of the type
// alone, as other tests read those records with the same columns absent.
INSTANTIATE_TEST_SUITE_P(
    Rows, RequiredColumns,
    ::testing::Values(
        FailingRow{
            "store address null", [](const QJsonObject &r) { (void)readRecord<StoreModel>(r); },
            R"({"id":"s1","name":"Roma","company_id":"c1","address":null,"zip_code":"1","city":"R","province":"RM"})"},
        FailingRow{"store without id", [](const QJsonObject &r) { (void)readRecord<StoreModel>(r); },
                   R"({"name":"Roma","company_id":"c1","address":"a","zip_code":"1","city":"R","province":"RM"})"},
        FailingRow{"provider name missing", [](const QJsonObject &r) { (void)readRecord<ProviderModel>(r); },
                   R"({"id":"p1","company_id":"c1"})"},
        FailingRow{
            "location without city", [](const QJsonObject &r) { (void)readRecord<ProviderLocationModel>(r); },
            R"({"id":"l1","provider_id":"p1","company_id":"c1","name":"n","address":"a","zip_code":"1","province":"RM"})"},
        FailingRow{"company name is a number", [](const QJsonObject &r) { (void)readRecord<CompanyModel>(r); },
                   R"({"id":"c1","name":5})"},
        FailingRow{"staff flag is a text", [](const QJsonObject &r) { (void)readRecord<StaffMemberModel>(r); },
                   R"({"id":"m1","is_active":"yes"})"}),
    testing::CaseName());

TEST(StaffMemberModel, UnknownRoleTextFallsBackToUser)
{
    // Stored names are matched with their case, so "Admin" is an unknown role and reads as user,
    // just like a missing one.
    EXPECT_EQ(readRecord<StaffMemberModel>(json(R"({"system_role":"Admin"})")).systemRole, SystemRole::user);
    EXPECT_EQ(readRecord<StaffMemberModel>(json(R"({"system_role":"admin"})")).systemRole, SystemRole::admin);
    EXPECT_EQ(readRecord<StaffMemberModel>(json("{}")).systemRole, SystemRole::user);
}

TEST(StaffMemberModel, DefaultsAndOptionalColumnsOnWrite)
{
    const StaffMemberModel member = readRecord<StaffMemberModel>(json(R"({"name":"Anna"})"));
    // The two flags have opposite defaults when their columns are missing: active is true, joined
    // is false.
    EXPECT_TRUE(member.isActive);
    EXPECT_FALSE(member.hasJoined);
    const QJsonObject row = writeRecord(member);
    // A staff row omits an id or email that has no value, unlike the company row, which keeps its
    // empty columns.
    EXPECT_FALSE(row.contains("id"));
    EXPECT_FALSE(row.contains("email"));
    EXPECT_EQ(row.value("system_role").toString(), "user");
    // The argument true is what toBool returns for a missing or non-boolean value, so the check
    // passes just when a real false was written.
    EXPECT_EQ(row.value("has_joined").toBool(true), false);
}

TEST(StaffMemberModel, ReadsEmbeddedStoresInOrder)
{
    // Each assignment wraps its store under "stores". The second holds null and must be skipped,
    // so two entries give one store.
    const QJsonObject row{{"store_assignments", QJsonArray{QJsonObject{{"stores", json(kStoreRow)}},
                                                           QJsonObject{{"stores", QJsonValue::Null}}}}};
    const StaffMemberModel member = readRecord<StaffMemberModel>(row);
    // Stops the test here if the list is empty, since front() needs at least one element.
    ASSERT_EQ(member.assignedStores.size(), 1u);
    EXPECT_EQ(member.assignedStores.front().name, "Roma");
}

// The title, flag and role are the input; the last three members are the answers expected from the
// record.
struct TitleCase
{
    const char *name;
    const char *jobTitle;
    bool isActive;
    SystemRole role;
    bool managerOrTitolare;
    bool canViewFocus;
    bool excluded;
};

void PrintTo(const TitleCase &c, std::ostream *os)
{
    *os << c.name;
}

class StaffTitles : public ::testing::TestWithParam<TitleCase>
{};

TEST_P(StaffTitles, DerivedPropertiesReadTheJobTitle)
{
    StaffMemberModel member;
    // Other members keep their defaults, so the answers can come from the title, the active flag
    // and the role alone.
    member.jobTitle = QString::fromUtf8(GetParam().jobTitle);
    member.isActive = GetParam().isActive;
    member.systemRole = GetParam().role;
    EXPECT_EQ(member.isManagerOrTitolare(), GetParam().managerOrTitolare);
    EXPECT_EQ(member.canViewRicontattiFocus(), GetParam().canViewFocus);
    EXPECT_EQ(member.isExcludedFromControlledStaff(), GetParam().excluded);
}

// The padded title must match despite spaces and case. Title and role are separate: an admin with
// a clerk's title may view the focus without counting as a manager, while the manager role with no
// title gets none of the three. The tester is active and still excluded.
INSTANTIATE_TEST_SUITE_P(
    Titles, StaffTitles,
    ::testing::Values(TitleCase{"padded store manager", "  Store MANAGER  ", true, SystemRole::user, true, true, true},
                      TitleCase{"inactive clerk", "Commesso", false, SystemRole::user, false, false, true},
                      TitleCase{"admin clerk", "Commesso", true, SystemRole::admin, false, true, false},
                      TitleCase{"titolare", "Titolare", true, SystemRole::user, true, true, true},
                      TitleCase{"tester", "Tester", true, SystemRole::user, false, false, true},
                      TitleCase{"manager without title", "", true, SystemRole::manager, false, false, false}),
    testing::CaseName());

TEST(StoreModel, SkipsEmbeddedEntriesWithoutTheirRecord)
{
    QJsonObject row = json(kStoreRow);
    // The null entry comes first, so a reader that stopped there or kept a blank provider would
    // fail the checks below.
    row.insert("associated_providers",
               QJsonArray{QJsonObject{{"provider", QJsonValue::Null}},
                          QJsonObject{{"provider", json(R"({"id":"p1","company_id":"c1","name":"TIM"})")}}});
    const StoreModel store = readRecord<StoreModel>(row);
    ASSERT_EQ(store.associatedProviders.size(), 1u);
    EXPECT_EQ(store.associatedProviders.front().name, "TIM");
    EXPECT_TRUE(store.associatedStaff.empty());
    // A missing default provider is written as null, while the embedded provider list is left out
    // of the row altogether.
    EXPECT_TRUE(writeRecord(store).value("default_provider_id").isNull());
    EXPECT_FALSE(writeRecord(store).contains("associated_providers"));
}

TEST(ProviderModel, DropsUnknownRolesAndWritesTheRestInOrder)
{
    // "satellite" is not a known role: it is dropped without failing the read, and mobile and
    // energy keep their order.
    const ProviderModel provider = readRecord<ProviderModel>(
        json(R"({"id":"p1","company_id":"c1","name":"X","roles":["mobile","satellite","energy"]})"));
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(provider.roles, (QList<ProviderRole>{ProviderRole::mobile, ProviderRole::energy}));
    EXPECT_EQ(writeRecord(provider).value("roles").toArray(), (QJsonArray{"mobile", "energy"}));
}

TEST(ProviderModel, LocationsAreNoneUnlessEmbedded)
{
    // No value means the row did not carry the locations; an empty list, as below, means it did
    // and there were none. Code that reads them has to keep the two apart.
    EXPECT_EQ(readRecord<ProviderModel>(json(R"({"id":"p1","company_id":"c1","name":"X"})")).locations, std::nullopt);
    const auto embedded =
        readRecord<ProviderModel>(json(R"({"id":"p1","company_id":"c1","name":"X","provider_locations":[]})"))
            .locations;
    ASSERT_TRUE(embedded.has_value());
    EXPECT_TRUE(embedded->isEmpty());
}

TEST(ProviderModel, WritesTheIdOnlyWhenItIsNotBlank)
{
    ProviderModel provider;
    // Spaces count as blank, so the id is left out of the row rather than written as spaces.
    provider.id = QStringLiteral("   ");
    EXPECT_FALSE(writeRecord(provider).contains("id"));
    provider.id = QStringLiteral("p1");
    EXPECT_EQ(writeRecord(provider).value("id").toString(), "p1");
}

TEST(ProviderModel, ColourIsKeptByACopyAndClearedOnlyByItsOwnAssignment)
{
    ProviderModel provider;
    provider.colorHex = QStringLiteral("#4CAF50");
    EXPECT_EQ(copyWith(provider, &ProviderModel::name, QStringLiteral("Y")).colorHex, "#4CAF50");
    // For copyWith an empty optional is the same as not given, so a colour cannot be cleared this
    // way; it takes a reset on the object itself, as in the next lines.
    EXPECT_EQ(copyWith(provider, &ProviderModel::colorHex, std::optional<QString>()).colorHex, "#4CAF50");
    ProviderModel cleared = provider;
    cleared.colorHex.reset();
    EXPECT_EQ(cleared.colorHex, std::nullopt);
    // The stored text has no alpha part, and the colour comes out opaque, hence the leading FF.
    EXPECT_EQ(provider.displayColor(), QColor::fromRgba(0xFF4CAF50));
    EXPECT_EQ(ProviderModel{}.displayColor(), QColor::fromRgba(0xFF607D8B));
    // A colour that is present but empty gives the same fallback as one that is absent.
    provider.colorHex = QString();
    EXPECT_EQ(provider.displayColor(), QColor::fromRgba(0xFF607D8B));
}

TEST(ProviderCompatibility, RolesDecideTheOperationTypes)
{
    // Written out by hand, so a new operation type goes untested until it is added here.
    const std::vector<OperationType> all{
        OperationType::al,         OperationType::mnp,       OperationType::nip,
        OperationType::unica,      OperationType::fwa,       OperationType::telepass,
        OperationType::energy,     OperationType::fin,       OperationType::entertainment,
        OperationType::cb,         OperationType::upselling, OperationType::business,
        OperationType::ricontatto, OperationType::altro};
    // Collects the types in the order of the list above, so the expected vectors must follow that
    // order as well.
    const auto supported = [&all](const QList<ProviderRole> &roles) {
        ProviderModel provider;
        provider.roles = roles;
        std::vector<OperationType> types;
        for (const OperationType type : all)
            if (ProviderCompatibility::supportsOperationType(provider, type))
                types.push_back(type);
        return types;
    };
    // Landline adds nip, unica, fwa and business to ricontatto and altro, the two that remain even
    // for a provider without roles.
    EXPECT_EQ(supported({ProviderRole::landline}),
              (std::vector{OperationType::nip, OperationType::unica, OperationType::fwa, OperationType::business,
                           OperationType::ricontatto, OperationType::altro}));
    EXPECT_EQ(supported({}), (std::vector{OperationType::ricontatto, OperationType::altro}));
    // These two roles add nothing, so the result equals that of a provider with no roles.
    EXPECT_EQ(supported({ProviderRole::repairCenter, ProviderRole::insurance}),
              (std::vector{OperationType::ricontatto, OperationType::altro}));
}

TEST(Enumerations, LabelsAndStoredNames)
{
    EXPECT_EQ(labelFormatDisplayName(LabelFormat::small_62x29), "SMALL 62X29");
    // An unknown label format turns into none, whereas an unknown role below gives no value, which
    // lets a reader tell it from a real role and drop it.
    EXPECT_EQ(labelFormatFromString(QStringLiteral("huge")), LabelFormat::none);
    EXPECT_EQ(providerRoleLabel(ProviderRole::repairCenter), "Centro Riparazioni");
    EXPECT_EQ(providerRoleFromString(QStringLiteral("Mobile")), std::nullopt);
    // Fixes the number of roles, so adding or removing one means changing this line too.
    EXPECT_EQ(allProviderRoles().size(), 10u);
}

TEST(Records, RoundTripThroughTheirRows)
{
    const StoreModel store = readRecord<StoreModel>(json(kStoreRow));
    // Holds for this store because it has no embedded providers; those are not written, so they
    // would be missing after the second read.
    EXPECT_EQ(readRecord<StoreModel>(writeRecord(store)), store);
    const ProviderLocationModel location = readRecord<ProviderLocationModel>(json(
        R"({"id":"l1","provider_id":"p1","company_id":"c1","name":"Lab","address":"a","city":"c","zip_code":"1","province":"RM","is_main":true})"));
    EXPECT_EQ(readRecord<ProviderLocationModel>(writeRecord(location)), location);
    EXPECT_FALSE(copyWith(location, &ProviderLocationModel::isMain, false).isMain);
}

} // namespace
} // namespace korvan
