/*
 * Reads and writes the staff_members rows and their staff_in_stores links. Two table repositories
 * work on the same table with different selects: m_staff takes the bare row for the session and
 * onboarding, m_register embeds each member's stores for the register. The links are queried
 * directly on the client, outside both. Invitations and password resets go through backend
 * functions, whose failures are logged and thrown again as AppException with an Italian text.
 * sessionLoadsOf wraps two of these calls as closures for the session load.
 */
#include "features/master_data/staff/data/staff_repository.h"

#include "core/data/app_exception.h"
#include "core/data/every_page.h"
#include "core/data/repository_failure.h"
#include "core/data/text_filters.h"
#include "core/logging/log.h"

#include <supabase/client.h>
#include <supabase/exceptions.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSendFailure = u"Errore nell'invio del link: "_s;
const QString kInviteFailure = u"Impossibile invitare il collega: "_s;
const QString kLinks = u"staff_in_stores"_s;

// Built outside the coroutines: GCC mis-compiles braced initializer lists inside them.
supabase::InvokeOptions jsonBody(QJsonObject body)
{
    supabase::InvokeOptions options;
    options.body = QJsonValue(std::move(body));
    return options;
}

QJsonObject joinedMark()
{
    // Only this column is sent, so marking a member as joined cannot overwrite other values
    // changed meanwhile.
    return QJsonObject{{u"has_joined"_s, true}};
}

QJsonObject resetBody(const QString &email)
{
    return QJsonObject{{u"email"_s, email}};
}

TableOptions staffMembers(QString select)
{
    TableOptions options;
    options.table = u"staff_members"_s;
    options.select = std::move(select);
    return options;
}

// Links are listed in the order they were made.
QStringList linkOrder()
{
    // The id settles links with the same created_at, so repeated reads list them in the same
    // order.
    return {u"created_at"_s, u"id"_s};
}

QJsonObject staffInStoreRow(const QString &staffMemberId, const QString &storeId)
{
    return QJsonObject{{u"staff_member_id"_s, staffMemberId}, {u"store_id"_s, storeId}};
}

supabase::UpsertOptions keepExistingLink()
{
    // The conflict key is the pair of member and store: linking the same two again leaves the
    // first row as it is and raises no error.
    return supabase::UpsertOptions{.onConflict = u"staff_member_id,store_id"_s, .ignoreDuplicates = true};
}

QJsonObject saveParams(const StaffMemberModel &member, const QStringList &storeIds)
{
    // The keys are the argument names of the backend function save_staff_with_stores; renaming one
    // here breaks the call.
    return QJsonObject{{u"member"_s, writeRecord(member)}, {u"store_ids"_s, QJsonArray::fromStringList(storeIds)}};
}

// The invitee's account is the backend's to find or create: a user id in the request could only be
// the inviter's, which would tie a second staff row to the inviter.
QJsonObject invitation(const StaffMemberModel &member, const QStringList &storeIds)
{
    // Here the member's columns lie at the top level with store_ids beside them, unlike
    // saveParams, which nests them under member.
    QJsonObject body = writeRecord(member);
    body.remove(u"user_id"_s);
    body.insert(u"store_ids"_s, QJsonArray::fromStringList(storeIds));
    return body;
}

// The records held under inner in each link row.
template<typename Inner>
std::vector<Inner> linkedRecords(const QJsonArray &rows, const QString &inner)
{
    std::vector<Inner> records;
    for (const QJsonValue row : rows) {
        const QJsonValue record = row.toObject().value(inner);
        // A link whose embedded record is null or absent is skipped, so the result can be shorter
        // than the rows: three links, one with a null record, give two records.
        if (record.isObject())
            records.push_back(readRecord<Inner>(record.toObject()));
    }
    return records;
}

// A function that answered and refused; a server fault is a connection failure with its own sentence.
const supabase::FunctionException *functionRefusal(const std::exception &error)
{
    const auto *refused = dynamic_cast<const supabase::FunctionException *>(&error);
    // Null both for another kind of exception and for a connection failure; the callers then fall
    // back to errorText. The pointer refers to the caught exception itself, so it may be used only
    // inside the handler.
    return refused && !isConnectionFailure(error) ? refused : nullptr;
}

// A refusal of the function carries its own Italian reason; the transport's phrase is the fallback.
QString refusalText(const supabase::FunctionException &error)
{
    // A body that is no object, a missing error key and an error that is no string all end as an
    // empty reason here, which selects the reason phrase.
    const QString reason = error.details().toObject().value(u"error"_s).toString();
    return reason.isEmpty() ? error.reasonPhrase() : reason;
}

QString replyText(const QJsonValue &data)
{
    // A text reply is shown without JSON quotes; an object or array is shown as compact JSON on
    // one line.
    if (data.isString())
        return data.toString();
    return QString::fromUtf8(QJsonDocument::fromVariant(data.toVariant()).toJson(QJsonDocument::Compact));
}

} // namespace

// The alias store_assignments and the nested stores are the names the linked column in
// StaffMemberModel::columns() reads; change them together.
const QString StaffRepository::kRegisterSelect = u"*, store_assignments:staff_in_stores(stores(*))"_s;

// The client is copied into the first two members and moved only into the last one that takes it.
// Members are initialised in the order of their declaration, so m_register must stay declared
// after m_client and m_staff.
StaffRepository::StaffRepository(std::shared_ptr<supabase::Client> client, CurrentStoreId currentStoreId)
    : m_client(client),
      m_staff(client, staffMembers(u"*"_s)),
      m_register(std::move(client), staffMembers(kRegisterSelect)),
      m_currentStoreId(std::move(currentStoreId))
{
}

QCoro::Task<std::vector<StaffMemberModel>> StaffRepository::getStaffMembers(QString companyId,
                                                                            std::optional<QString> storeId)
{
    const TableRepository<StaffMemberModel>::Query byName = [companyId](supabase::QueryBuilder query) {
        return alphabetical(query.eq(u"company_id"_s, companyId));
    };
    std::vector<StaffMemberModel> members;
    try {
        members = co_await m_register.list(QString(), byName);
    } catch (const std::exception &error) {
        // A row that does not read passes as it is; the backend's refusal carries the list's sentence.
        raiseFailureWithCause(u"Errore nel recupero della lista di staff: "_s, error);
    }
    // The store filter runs here on the whole company list. For store A, a member with no stores
    // stays, one with A and B stays, and one with only B is dropped.
    if (storeId) {
        std::erase_if(members, [&](const StaffMemberModel &member) {
            return !member.assignedStoreIds.isEmpty() && !member.assignedStoreIds.contains(*storeId);
        });
    }
    co_return members;
}

QCoro::Task<std::vector<StaffMemberModel>> StaffRepository::getStaffMembersInStore(QString storeId)
{
    const supabase::QueryBuilder query =
        m_client->from(kLinks).select(u"*, staff_members(*)"_s).eq(u"store_id"_s, storeId);
    const QJsonArray links = co_await readRows(query, linkOrder());
    co_return linkedRecords<StaffMemberModel>(links, u"staff_members"_s);
}

QCoro::Task<std::vector<StoreModel>> StaffRepository::getStaffMemberStore(QString staffMemberId)
{
    // The same link table read from the other side: filtered by member, with the store embedded in
    // each row.
    const supabase::QueryBuilder query =
        m_client->from(kLinks).select(u"*, stores(*)"_s).eq(u"staff_member_id"_s, staffMemberId);
    const QJsonArray links = co_await readRows(query, linkOrder());
    co_return linkedRecords<StoreModel>(links, u"stores"_s);
}

QCoro::Task<> StaffRepository::clearStoreAssignments(QString staffMemberId)
{
    // The filter confines the deletion to this member's links; without it the request would
    // address the whole table. The member's own row is not touched.
    const supabase::QueryBuilder query = m_client->from(kLinks).remove().eq(u"staff_member_id"_s, staffMemberId);
    co_await query.execute();
}

QCoro::Task<StaffMemberModel> StaffRepository::saveStaffMember(StaffMemberModel member)
{
    return m_register.upsert(std::move(member), QString());
}

QCoro::Task<StaffMemberModel> StaffRepository::saveStaffWithStores(StaffMemberModel member, QStringList storeIds)
{
    const QJsonObject params = saveParams(member, storeIds);
    const std::vector<StaffMemberModel> stored =
        co_await m_register.rpc(u"save_staff_with_stores"_s, params, QString());
    // The function answers with a list of rows. An empty list leaves nothing to hand back, and
    // front() on it would be undefined, so it is reported as a failure.
    if (stored.empty())
        throw AppException(u"Il collaboratore salvato non è tornato dal server."_s);
    co_return stored.front();
}

QCoro::Task<> StaffRepository::assignStaffToStore(QString staffMemberId, QString storeId)
{
    const supabase::QueryBuilder query =
        m_client->from(kLinks).upsert(staffInStoreRow(staffMemberId, storeId), keepExistingLink());
    co_await query.execute();
}

QCoro::Task<QString> StaffRepository::inviteStaffMember(StaffMemberModel member, QStringList storeIds)
{
    // Checked before any request is sent: an absent address and one of blanks alone are both
    // refused.
    if (member.email.value_or(QString()).trimmed().isEmpty())
        throw AppException(u"L'indirizzo email è obbligatorio per invitare un collega."_s);
    const supabase::InvokeOptions request = jsonBody(invitation(member, storeIds));
    // Filled on the failing paths and thrown after the try block. Thrown inside it, the exception
    // would land in the handler below and be wrapped a second time.
    QString failure;
    try {
        const supabase::FunctionResponse response = co_await m_client->functions().invoke(u"invite_staff"_s, request);
        // Success needs both status 200 and a text user_id, because the caller is promised the
        // stored member's id; a 200 without it counts as a failure.
        if (response.status != 200)
            failure = u"Exception: Errore dal server: "_s + replyText(response.data);
        else if (const QJsonValue id = response.data.toObject().value(u"user_id"_s); id.isString())
            co_return id.toString();
        else
            failure = u"Exception: la risposta del server non indica il collaboratore invitato."_s;
    } catch (const std::exception &error) {
        // A refusal leaves from here with its own opening and without kInviteFailure: a reason "x"
        // reads "Errore di comunicazione con il server: x". Everything else goes on to the common
        // throw below.
        if (const auto *refused = functionRefusal(error)) {
            const QString text = u"Errore di comunicazione con il server: "_s + refusalText(*refused);
            logLine(text);
            throw AppException(text);
        }
        failure = errorText(error);
    }
    logLine(kInviteFailure + failure);
    throw AppException(kInviteFailure + failure);
}

QCoro::Task<> StaffRepository::resetPassword(QString email)
{
    QString failure;
    try {
        const supabase::InvokeOptions request = jsonBody(resetBody(email.trimmed()));
        const supabase::FunctionResponse response = co_await m_client->functions().invoke(u"reset_password"_s, request);
        // Status 200 is the one way to finish without an exception; the body is then not read.
        if (response.status == 200)
            co_return;
        failure = u"Exception: "_s + response.data.toObject().value(u"error"_s).toString(kUnknownErrorText);
    } catch (const std::exception &error) {
        // Unlike the invitation, a refusal without a reason gives kUnknownErrorText, not the
        // reason phrase, and it keeps the common opening: a reason "x" reads "Errore nell'invio
        // del link: Exception: x".
        if (const auto *refused = functionRefusal(error)) {
            const QString reason = refused->details().toObject().value(u"error"_s).toString();
            failure = u"Exception: "_s + (reason.isEmpty() ? kUnknownErrorText : reason);
        } else {
            failure = errorText(error);
        }
    }
    logLine(kSendFailure + failure);
    throw AppException(kSendFailure + failure);
}

QCoro::Task<std::optional<StaffMemberModel>> StaffRepository::getStaffMemberByUserId(QString userId)
{
    // The filter holds its own copy of userId: this function is not a coroutine, so its parameter
    // is gone once the task has been returned.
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
    // The insert comes first because the link needs the id of the stored row.
    const StaffMemberModel stored = co_await m_staff.insert(staffMember, failure);
    try {
        // No callback and a session without a store both end as nullopt. The throw sits inside the
        // try so that raiseFailure handles it like a refused link, with the same creation text.
        const std::optional<QString> storeId = m_currentStoreId ? m_currentStoreId() : std::nullopt;
        if (!storeId)
            throw AppException(u"Nessun negozio corrente a cui collegare il profilo staff"_s);
        co_await assignStaffToStore(stored.id.value_or(QString()), *storeId);
    } catch (const std::exception &error) {
        raiseFailure(failure, error);
    }
    co_return stored;
}

SessionStaffLoads sessionLoadsOf(std::shared_ptr<StaffRepository> staff)
{
    // Each closure holds its own share of the repository, which therefore lives as long as the
    // session load keeps either of them.
    return {.byUser = [staff](QString userId) { return staff->getStaffMemberByUserId(std::move(userId)); },
            .markJoined =
                [staff](QString staffMemberId) {
                    return staff->updateStaffMember(std::move(staffMemberId), joinedMark());
                }};
}

} // namespace korvan
