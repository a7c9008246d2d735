#include "features/master_data/staff/data/staff_repository.h"

#include "core/data/app_exception.h"
#include "core/data/repository_failure.h"
#include "core/logging/log.h"

#include <supabase/client.h>

#include <QJsonObject>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSendFailure = u"Errore nell'invio del link: "_s;

// Built outside the coroutines: GCC mis-compiles braced initializer lists inside them.
supabase::InvokeOptions resetBody(const QString &email)
{
    supabase::InvokeOptions options;
    options.body = QJsonValue(QJsonObject{{u"email"_s, email}});
    return options;
}

TableOptions staffMembers()
{
    TableOptions options;
    options.table = u"staff_members"_s;
    return options;
}

QJsonObject staffInStoreRow(const QString &staffMemberId, const QString &storeId)
{
    return QJsonObject{{u"staff_member_id"_s, staffMemberId}, {u"store_id"_s, storeId}};
}

} // namespace

StaffRepository::StaffRepository(std::shared_ptr<supabase::Client> client, CurrentStoreId currentStoreId)
    : m_client(client), m_staff(std::move(client), staffMembers()), m_currentStoreId(std::move(currentStoreId))
{
}

QCoro::Task<std::optional<StaffMemberModel>> StaffRepository::getStaffMemberByUserId(QString userId)
{
    return m_staff.maybeOne(u"Errore recupero profilo staff: "_s,
                            [userId](supabase::QueryBuilder query) { return query.eq(u"user_id"_s, userId); });
}

QCoro::Task<> StaffRepository::updateStaffMember(QString staffMemberId, QJsonObject values)
{
    return m_staff.update(std::move(staffMemberId), std::move(values), QString());
}

QCoro::Task<StaffMemberModel> StaffRepository::createStaffMember(StaffMemberModel staffMember)
{
    const QString failure = u"Creazione profilo staff fallita: "_s;
    const StaffMemberModel stored = co_await m_staff.insert(staffMember, failure);
    try {
        const std::optional<QString> storeId = m_currentStoreId ? m_currentStoreId() : std::nullopt;
        if (!storeId)
            throw AppException(u"Nessun negozio corrente a cui collegare il profilo staff"_s);
        co_await assignStaffToStore(stored.id.value_or(QString()), *storeId);
    } catch (const std::exception &error) {
        raiseFailure(failure, error);
    }
    co_return stored;
}

QCoro::Task<> StaffRepository::assignStaffToStore(QString staffMemberId, QString storeId)
{
    co_await m_client->from(u"staff_in_stores"_s).insert(staffInStoreRow(staffMemberId, storeId)).execute();
}

QCoro::Task<> StaffRepository::resetPassword(QString email)
{
    QString failure;
    try {
        const supabase::FunctionResponse response =
            co_await m_client->functions().invoke(u"reset_password"_s, resetBody(email.trimmed()));
        if (response.status == 200)
            co_return;
        failure = u"stato %1"_s.arg(response.status);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    logLine(kSendFailure + failure);
    throw AppException(kSendFailure + failure);
}

} // namespace korvan
