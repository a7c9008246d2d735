// Which API role may run each function of the exposed schema, as the database answers it (grants to PUBLIC
// and through role membership included), against the list below. A function missing from the list fails:
// whoever adds one decides who may run it. The procedures the program calls and the helpers that access
// rules, checks and triggers call as the caller go to the signed-in role and the service role; trigger
// bodies, helpers only run inside procedures that run as their owner, and the migrations' own helpers go to
// nobody.
#include "stack_testing.h"
#include "superuser_session.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace korvan::testing;

namespace {

// The roles whose rights are listed; `authenticator` only switches to the first three.
const QStringList kRoles{QStringLiteral("anon"), QStringLiteral("authenticated"), QStringLiteral("service_role"),
                         QStringLiteral("supabase_auth_admin")};

constexpr const char *kSignedIn = "authenticated service_role";
constexpr const char *kNobody = "";

struct Grant
{
    const char *function;
    const char *roles; // space-separated, in the order of kRoles
};

const Grant kGrants[] = {
    // The program's procedures.
    {"create_repair_center(uuid, uuid, text, text, text, text, text)", kSignedIn},
    {"create_task(jsonb, uuid[], jsonb)", kSignedIn},
    {"update_task(jsonb, uuid[], jsonb)", kSignedIn},
    {"get_next_sequence(text)", kSignedIn},
    {"save_note(jsonb, uuid[])", kSignedIn},
    {"save_provider(jsonb, uuid[], jsonb)", kSignedIn},
    {"save_staff_with_stores(jsonb, uuid[])", kSignedIn},
    {"sync_store_links(uuid, uuid[], uuid[])", kSignedIn},
    {"sync_store_providers(uuid, uuid[])", kSignedIn},
    {"sync_store_staff(uuid, uuid[])", kSignedIn},
    // Called as the caller by access rules, checks, triggers, procedures and the gateway.
    {"my_company_ids(boolean)", kSignedIn},
    {"my_staff_ids()", kSignedIn},
    {"my_staff_id(uuid)", kSignedIn},
    {"is_company_member(uuid)", kSignedIn},
    {"is_company_manager(uuid)", kSignedIn},
    {"is_company_admin(uuid)", kSignedIn},
    {"staff_invite_company()", kSignedIn},
    {"note_author_id(uuid)", kSignedIn},
    {"refuse(text)", kSignedIn},
    {"refuse_missing_reference(name, name, name, uuid, name)", kSignedIn},
    {"is_reachable_row(regclass, uuid, uuid)", kSignedIn},
    {"stored_row_id(regclass, jsonb, text)", kSignedIn},
    {"replace_store_links(name, name, uuid, uuid[])", kSignedIn},
    {"save_provider_location(providers, jsonb)", kSignedIn},
    {"normalized_name(text)", kSignedIn},
    {"is_finite_number(double precision)", kSignedIn},
    {"is_quota_object(jsonb)", kSignedIn},
    // The invitation's steps that the gateway runs as the platform's auth role.
    {"belongs_to_other_company(uuid, uuid)", "supabase_auth_admin"},
    {"link_invited_account(uuid, uuid)", "supabase_auth_admin"},
    // Run only inside procedures that run as their owner.
    {"save_task(jsonb, uuid[], jsonb, boolean)", kNobody},
    {"align_task_assignees(tasks, uuid, uuid[], jsonb, uuid[])", kNobody},
    {"make_task_reminders(tasks, uuid[], uuid, jsonb, uuid[])", kNobody},
    {"task_caller()", kNobody},
    {"task_assignees(uuid, uuid[])", kNobody},
    {"check_task_store(uuid, uuid)", kNobody},
    {"caller_home_company()", kNobody},
    {"default_document_prefix(text)", kNobody},
    // The migrations' own.
    {"restrict_to_company_members(regclass, name)", kNobody},
    // Trigger bodies.
    {"attachments_name_preview()", kNobody},
    {"attachments_take_preview()", kNobody},
    {"photos_owe_previews()", kNobody},
    {"check_task_assignment()", kNobody},
    {"compose_model_name()", kNobody},
    {"guard_company_changes()", kNobody},
    {"guard_owner_staff_row()", kNobody},
    {"guard_staff_changes_by_colleagues()", kNobody},
    {"guard_staff_member_changes()", kNobody},
    {"keep_customer_order_times()", kNobody},
    {"normalize_brand_name()", kNobody},
    {"note_board_touch()", kNobody},
    {"note_collaborator_ids_follow()", kNobody},
    {"note_collaborator_in_note_company()", kNobody},
    {"refresh_assigned_store_ids()", kNobody},
    {"rename_brand_models()", kNobody},
    {"require_listed_references_in_company()", kNobody},
    {"require_model_in_company()", kNobody},
    {"require_reference_in_company()", kNobody},
    {"require_tracking_parent_in_company()", kNobody},
    {"stamp_task_authors()", kNobody},
    // The test suites' fixtures.
    {"rest_test_add(integer, integer)", "anon authenticated service_role"},
    {"rest_test_echo(json)", "anon authenticated service_role"},
    {"rest_test_rename(bigint, text)", "anon authenticated service_role"},
    {"rest_test_ranked(integer)", "anon authenticated service_role"},
    {"rest_test_touch()", "anon authenticated service_role"},
    {"rest_test_fail(text)", "anon authenticated service_role"},
    {"rest_test_conflict()", "anon authenticated service_role"},
    {"client_test_echo(text)", "anon authenticated service_role"},
    {"attack_test_sleep(double precision)", "anon authenticated service_role"},
    {"attack_test_backend_pid()", "anon authenticated service_role"},
    {"conformance_sum(integer, integer)", "authenticated"},
    {"attack_test_commit_gate()", kNobody},
};

// Each function of the exposed schema with the listed roles that may run it, space-separated.
QMap<QString, QString> grantsAsStored(SuperuserSession &database)
{
    QMap<QString, QString> grants;
    const QList<QStringList> rows =
        database.query("select format('%s(%s)', p.proname, oidvectortypes(p.proargtypes)),"
                       "       coalesce(string_agg(r.role, ' ' order by r.position)"
                       "                  filter (where has_function_privilege(r.role, p.oid, 'execute')), '')"
                       "  from pg_proc p cross join unnest($1::text[]) with ordinality as r(role, position)"
                       " where p.pronamespace = 'public'::regnamespace"
                       " group by p.oid, p.proname, p.proargtypes",
                       {u'{' + kRoles.join(u',') + u'}'});
    for (const QStringList &row : rows)
        grants.insert(row.at(0), row.at(1));
    return grants;
}

TEST(FunctionGrants, EachFunctionIsRunByTheRolesListedAndNoOther)
{
    KORVAN_USE_STACK(env);
    SuperuserSession database(env);
    ASSERT_TRUE(database.isOpen());
    QMap<QString, QString> stored = grantsAsStored(database);
    for (const Grant &grant : kGrants) {
        const QString function = QString::fromUtf8(grant.function);
        ASSERT_TRUE(stored.contains(function)) << grant.function << " is listed but does not exist";
        EXPECT_EQ(stored.take(function).toStdString(), grant.roles) << grant.function;
    }
    for (auto unlisted = stored.cbegin(); unlisted != stored.cend(); ++unlisted)
        ADD_FAILURE() << qPrintable(unlisted.key()) << " is run by \"" << qPrintable(unlisted.value())
                      << "\" and has no line in the list: say who may run it";
}

// The next migration's function is run by nobody until it says otherwise.
TEST(FunctionGrants, ANewFunctionIsRunByNobody)
{
    KORVAN_USE_STACK(env);
    SuperuserSession database(env);
    ASSERT_TRUE(database.isOpen());
    database.query("begin");
    database.query("create function public.function_grants_probe() returns integer language sql as 'select 1'");
    const QMap<QString, QString> stored = grantsAsStored(database);
    database.query("rollback");
    EXPECT_EQ(stored.value(QStringLiteral("function_grants_probe()"), QStringLiteral("missing")).toStdString(), "");
}

} // namespace
