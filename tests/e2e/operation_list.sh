#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test) under Xvfb with the
# openbox window manager against the local stack, twice. The first run signs up and goes through
# onboarding; thirty operations with their lines are then written into the new company through the stack
# with the service key. The second run opens "Operazioni", looks at the list in both themes, filters it by
# number portability through "Filtri Avanzati" and clears the filters again. Screenshots of the list, of
# the filter dialog and of the filtered list go to artifacts/e2e-operation-list/. KORVAN_STACK_DIR and
# KORVAN_BUILD_DIR select the stack and the build; KORVAN_E2E_KEEP=1 keeps the work folder.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_name=operation-list
# shellcheck source=tests/e2e/e2e_lib.sh
source "$repo/tests/e2e/e2e_lib.sh"
e2e_need_service_key

e2e_work_and_shots e2e-operation-list
stamp="$(date +%s%N)"
company="Telefonia Pratiche $stamp"

E2E_EMAIL="operation-list-e2e-$stamp@example.com" E2E_COMPANY="$company" E2E_WORK="$work" E2E_SHOTS="$shots" \
  PYTHONPATH="$repo/tests/e2e" python3 - <<'PY'
import json, os
import e2e_steps
from e2e_steps import sign_up_and_onboard
email, company, work, shots = (os.environ[k] for k in ("E2E_EMAIL", "E2E_COMPANY", "E2E_WORK", "E2E_SHOTS"))

signup = sign_up_and_onboard(email, company) + [{"quit": True}]

browse = [
    {"waitFor": "sideMenu"},
    {"waitGone": "snackBar"},
    {"click": "menuGroup_Operatività"},
    {"click": "menu_operations"},
    {"waitRoute": "/operations"},
    {"window": "widest"},
    {"waitFor": "operationGridArea"},
] + e2e_steps.in_both_themes(shots, "list") + [
    {"window": "widest"},
    {"click": "operationFilterButton"},
    {"waitFor": "filterApplyButton"},
    {"click": "filterTypeChip_MNP"},
    # Not checked for the theme: the cards it covers would be read against the dialog's own pixels.
    {"screenshot": f"{shots}/light_filter_dialog.png"},
    {"click": "filterApplyButton"},
    {"waitGone": "operationFilterSheet"},
    {"waitFor": "operationFilterChip_type"},
    {"waitFor": "operationGridArea"},
] + e2e_steps.at_both_widths(shots, "light", "list_filtered") + [
    {"click": "operationFilterChip_clearAll"},
    {"waitGone": "operationFilterChip_type"},
    {"quit": True},
]

for name, steps in (("signup", signup), ("browse", browse)):
    with open(f"{work}/{name}.json", "w") as out:
        json.dump({"steps": steps}, out)
PY

e2e_program_home "$work"

e2e_run "$work/signup.json" "$work/signup.log"
company_id="$(e2e_company_id "$company")"
store_id="$(e2e_rest GET "stores?select=id&company_id=eq.$company_id" | e2e_first_id)"
staff_id="$(e2e_rest GET "staff_members?select=id&company_id=eq.$company_id" | e2e_first_id)"
operations="$(COMPANY="$company_id" STORE="$store_id" STAFF="$staff_id" python3 -c '
import json, os
statuses = ["success", "waiting_for_action", "waiting_for_support", "failure", "draft"]
print(json.dumps([{"company_id": os.environ["COMPANY"], "store_id": os.environ["STORE"], "staff_id": os.environ["STAFF"],
                   "reference": f"Pratica {n:02d}", "note": "", "status": statuses[n % 5], "is_business": n % 4 == 0,
                   "show_in_dashboard": True} for n in range(30)]))')"
lines="$(e2e_rest POST operations "$operations" | COMPANY="$company_id" python3 -c '
import json, os, sys, uuid
kinds = [("MNP", None, 1), ("Energy", "Luce", 2), ("Entertainment", "Calcio", 1), ("TELEPASS", None, 1)]
lines = []
for n, operation in enumerate(sorted(json.load(sys.stdin), key=lambda o: o["reference"])):
    for kind, sub_type, quantity in kinds[: n % 3 + 1] if n % 5 else []:
        lines.append({"id": str(uuid.uuid4()), "operation_id": operation["id"], "company_id": os.environ["COMPANY"],
                      "type": kind, "sub_type": sub_type, "quantity": quantity})
print(json.dumps(lines))')"
e2e_rest POST operation_details "$lines" >/dev/null
e2e_run "$work/browse.json" "$work/browse.log"

for shot in {light,dark}_list_{narrowest,widest} light_filter_dialog light_list_filtered_{narrowest,widest}; do
  [[ -s $shots/$shot.png ]] || { echo "operation_list: screenshot $shot was not saved" >&2; exit 1; }
done
echo "operation_list: passed (thirty operations listed in both themes, filtered by type through the filter dialog, filters cleared); screenshots in ${shots#"$repo"/}"
