#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test) under Xvfb with the
# openbox window manager against the local stack, twice. The first run signs up and goes through
# onboarding; two colleagues are then added to the new store through the stack with the service key.
# The second run opens "Obiettivi", creates the month's target with store quotas, splits them among the
# staff with the distribution dialog, saves, finds the target in the list and on its detail page, and
# deletes it, a second store added to show the list's store selector. The stored per-staff quotas are checked
# through the stack between the runs' steps.
# Screenshots of the list, the editor, the dialog and the detail page, light and dark, at the narrowest
# and the widest window, go to artifacts/e2e-targets/; at the narrowest the list and the editor must fit. KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the
# stack and the build; KORVAN_E2E_KEEP=1 keeps the work folder (logs, steps).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_name=targets
# shellcheck source=tests/e2e/e2e_lib.sh
source "$repo/tests/e2e/e2e_lib.sh"
e2e_need_service_key

e2e_work_and_shots e2e-targets
stamp="$(date +%s%N)"
company="Telefonia Obiettivi $stamp"

E2E_EMAIL="targets-e2e-$stamp@example.com" E2E_COMPANY="$company" E2E_WORK="$work" E2E_SHOTS="$shots" PYTHONPATH="$repo/tests/e2e" python3 - <<'PY'
import json, os
import e2e_steps
from e2e_steps import sign_up_and_onboard
email, company, work, shots = (os.environ[k] for k in ("E2E_EMAIL", "E2E_COMPANY", "E2E_WORK", "E2E_SHOTS"))

signup = sign_up_and_onboard(email, company) + [{"quit": True}]

def at_both_widths(theme, page):
    return e2e_steps.at_both_widths(shots, theme, page)

def in_both_themes(page):
    return e2e_steps.in_both_themes(shots, page)

create = [
    {"waitFor": "sideMenu"},
    {"waitGone": "snackBar"},
    {"click": "menu_targets"},
    {"waitRoute": "/targets"},
    {"waitFor": "targetListEmpty"},
] + at_both_widths("light", "list_empty") + [
    {"window": "narrowest"},
    {"fits": "targetListScreen"},
    {"window": "start"},
    {"click": "newTargetButton"},
    {"waitRoute": "/targets/form"},
    {"waitFor": "targetFormTabs"},
    # MNP S1 10 and S2 12, contents S1 6.
    {"set": "storeQuota_0_1", "text": "10"},
    {"set": "storeQuota_0_2", "text": "12"},
    {"set": "storeQuota_4_1", "text": "6"},
    {"waitProperty": "storeTotalS1", "property": "text", "value": "Tot. S1: 16"},
    # At the narrowest window every text of the editor reads whole and each category's boxes are in view.
    {"window": "narrowest"},
    {"fits": "targetFormScreen"},
    {"window": "start"},
] + in_both_themes("editor_store") + [
    {"press": "targetFormTabs", "key": "Ctrl+Tab"},
    {"waitFor": "distributeQuotasButton"},
    {"click": "distributeQuotasButton"},
    {"waitFor": "quotaDistributionDialog"},
    {"waitProperty": "activeMembersBadge", "property": "text", "value": "3 su 3 attivi"},
] + in_both_themes("distribution_dialog") + [
    {"click": "applyDistribution"},
    {"waitGone": "quotaDistributionDialog"},
    {"waitProperty": "staffQuotaSummary", "property": "text", "value": "Soglia 1: 5  •  Soglia 2: 4"},
    {"waitGone": "snackBar"},
] + in_both_themes("editor_staff") + [
    {"click": "saveTargetButton"},
    {"waitRoute": "/targets"},
    {"waitFor": "targetCard"},
    {"waitGone": "snackBar"},
] + in_both_themes("list_with_target") + [{"quit": True}]

detail_and_delete = [
    {"waitFor": "sideMenu"},
    {"click": "menu_targets"},
    {"waitRoute": "/targets"},
    {"waitFor": "targetCard"},
    # A second store brings the store selector to the list's header: phone-wide, it and the buttons still fit.
    {"waitFor": "targetListStoreSelector"},
    {"window": "narrowest"},
    {"fits": "targetListScreen"},
    {"window": "start"},
] + in_both_themes("list_two_stores") + [
    {"click": "openTargetDetail"},
    {"waitRoute": "/targets/detail"},
    {"waitFor": "targetSummaryCard"},
    {"waitFor": "category_mnp"},
    # Phone-wide, the summary and the category cards keep within the page, their texts whole.
    {"window": "narrowest"},
    {"fits": "targetDetailScreen"},
    {"window": "start"},
] + in_both_themes("detail_store") + [
    {"press": "targetDetailTabs", "key": "Ctrl+Tab"},
    {"waitFor": "staffProgressHeader"},
] + at_both_widths("light", "detail_staff") + [
    {"click": "pageBackButton"},
    {"waitRoute": "/targets"},
    {"waitFor": "targetCard"},
    {"click": "deleteTargetButton"},
    {"waitFor": "confirmDialog"},
    # Taken as it is: the list's texts lie beneath the dialog, where no contrast can be read.
    {"screenshot": f"{shots}/light_delete_dialog.png"},
    {"click": "confirmAccept"},
    {"waitFor": "targetListEmpty"},
    {"quit": True},
]

for name, steps in (("signup", signup), ("create", create), ("detail", detail_and_delete)):
    with open(f"{work}/{name}.json", "w") as out:
        json.dump({"steps": steps}, out)
PY

export XDG_CONFIG_HOME="$work/config" HOME="$work/home" KORVAN_ENV_FILE="$stack_dir/app.env" \
  XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

e2e_run "$work/signup.json" "$work/signup.log"
company_id="$(e2e_company_id "$company")"
e2e_add_colleagues "$company_id" "Marta Verdi|Commessa" "Paolo Neri|Tecnico"
e2e_run "$work/create.json" "$work/create.log"

# Three members with equal loads: 10 // 3, 12 // 3 and 6 // 3 each.
shares="$(e2e_rest GET "individual_targets?select=metrics&company_id=eq.$company_id")"
python3 - "$shares" <<'PY'
import json, sys
shares = json.loads(sys.argv[1])
assert len(shares) == 3, f"expected 3 staff shares, found {len(shares)}"
for share in shares:
    metrics = share["metrics"]
    assert (metrics.get("mnp_1"), metrics.get("mnp_2"), metrics.get("contenuti_1")) == (3, 4, 2), metrics
PY
e2e_rest POST stores "{\"company_id\":\"$company_id\",\"name\":\"Negozio Stazione\",\"address\":\"Via Milano 2\"}" >/dev/null
e2e_run "$work/detail.json" "$work/detail.log"
left="$(e2e_rest GET "individual_targets?select=id&company_id=eq.$company_id" | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))')"
[[ $left == 0 ]] || { echo "targets: $left staff shares left after the deletion" >&2; exit 1; }

for theme_page in light_list_empty {light,dark}_editor_store {light,dark}_distribution_dialog {light,dark}_editor_staff \
  {light,dark}_list_with_target {light,dark}_list_two_stores {light,dark}_detail_store light_detail_staff; do
  for width in narrowest widest; do
    [[ -s $shots/${theme_page}_$width.png ]] || { echo "targets: screenshot ${theme_page}_$width was not saved" >&2; exit 1; }
  done
done
echo "targets: passed (a month's target with quotas split among three members, saved, found in the list and on its detail page, deleted with its shares); screenshots in ${shots#"$repo"/}"
