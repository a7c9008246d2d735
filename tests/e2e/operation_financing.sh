#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test) under Xvfb with the
# openbox window manager against the local stack: signs up, goes through onboarding, opens a new operation
# from the dashboard's "Operazione" quick action on a slow backend (the new row is held back, behind a lock on
# its table, until the line below is on screen), adds a mobile line and at once, before the editor saves it
# by itself, opens "Dati Finanziamento". A customer's phone (the public financing page in headless Chromium,
# tests/phone/financing_page.mjs) reads the QR code off the screen and sends its answers; the dialog shows
# them, the editor saves, and "Salva e chiudi" goes back to the dashboard without asking about missing lines.
# The stored operation must then hold the line and the answers in its note. Screenshots of the dialog, waiting
# and answered, go to artifacts/e2e-operation-financing/. KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the
# stack and the build; KORVAN_E2E_KEEP=1 keeps the work folder (logs, steps).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_name=operation-financing
# shellcheck source=tests/e2e/e2e_lib.sh
source "$repo/tests/e2e/e2e_lib.sh"
export KORVAN_STACK_DIR="$stack_dir"
# shellcheck source=scripts/common.sh
source "$repo/scripts/common.sh"
korvan_load_stack_env
e2e_need_service_key
command -v zbarimg >/dev/null || e2e_skip "zbarimg is not installed (package zbar-tools)"
[[ -f $repo/tests/phone/node_modules/puppeteer-core/package.json ]] || e2e_skip "tests/phone/install.sh has not run"

e2e_work_and_shots e2e-operation-financing
stamp="$(date +%s%N)"
company="Telefonia Rate $stamp"
code_shot="$shots/financing_waiting.png"
line_shot="$shots/line_added.png"

E2E_EMAIL="operation-financing-e2e-$stamp@example.com" E2E_COMPANY="$company" E2E_SHOTS="$shots" \
  E2E_CODE_SHOT="$code_shot" E2E_LINE_SHOT="$line_shot" PYTHONPATH="$repo/tests/e2e" python3 - >"$work/steps.json" <<'PY'
import json, os
from e2e_steps import new_operation_from_home, sign_up_and_onboard
email, company, shots, code_shot, line_shot = (
    os.environ[k] for k in ("E2E_EMAIL", "E2E_COMPANY", "E2E_SHOTS", "E2E_CODE_SHOT", "E2E_LINE_SHOT"))

steps = sign_up_and_onboard(email, company) + new_operation_from_home() + [
    {"click": "addDetailButton"},
    {"waitFor": "operationDetailSheet"},
    {"click": "lineConfirm"},
    {"waitGone": "operationDetailSheet"},
    # The line is on screen: the backend now lets the new row through.
    {"screenshot": line_shot},
    # Well inside the 1.5 s after the line: the editor has not written it yet.
    {"click": "financingButton"},
    {"waitFor": "financingCode"},
    # The phone reads the code off this picture.
    {"screenshot": code_shot},
    {"waitFor": "financingReceived"},
    {"screenshot": f"{shots}/financing_received.png"},
    {"click": "financingClose"},
    {"waitGone": "financingQrDialog"},
    {"waitProperty": "autoSaveIndicator", "property": "autoSaveState", "value": "saved"},
    # With the line kept, no question about empty details stands between this and the dashboard.
    {"click": "operationSaveAndClose"},
    {"waitRoute": "/"},
    {"waitFor": "homePage"},
    {"quit": True},
]
print(json.dumps({"steps": steps}))
PY

# The customer's phone: waits for the code on the screen, reads the page's address from it and answers.
phone_answers() {
  local link=""
  for _ in $(seq 900); do
    if [[ -s $code_shot ]]; then
      link="$(zbarimg --raw -q "$code_shot" 2>/dev/null | head -n 1 || true)"
      [[ $link == */financing/* ]] && break
    fi
    sleep 0.2
  done
  [[ $link == */financing/* ]] || { echo "no financing code on the screen" >&2; return 1; }
  node "$repo/tests/phone/financing_page.mjs" "$(python3 -c 'import json, sys
base, session = sys.argv[1].split("/financing/", 1)
print(json.dumps({"base": base, "session": session,
                  "answer": {"language": "it", "marital": 1, "income": 2, "occupation": "Infermiera"}}))' "$link")"
}
phone_answers >"$work/phone.log" 2>&1 &
phone=$!

# The backend on a slow day: from before the program starts, new operations wait behind a lock on their
# table (reads go on), until the line is on screen.
mkfifo "$work/slow-backend"
korvan_psql_super -d "$KORVAN_DB_NAME" -At <"$work/slow-backend" >"$work/slow-backend.log" 2>&1 &
slow_backend=$!
exec 3>"$work/slow-backend"
echo "begin; lock table public.operations in share mode; select 'locked';" >&3
for _ in $(seq 100); do grep -q locked "$work/slow-backend.log" && break; sleep 0.1; done
grep -q locked "$work/slow-backend.log" || { cat "$work/slow-backend.log" >&2; echo "$e2e_name: no lock" >&2; exit 1; }
(
  until [[ -s $line_shot ]]; do sleep 0.1; done
  echo "commit;" >&3
) &
release=$!
exec 3>&-
trap 'kill "$phone" "$release" "$slow_backend" 2>/dev/null || true; [[ -n ${KORVAN_E2E_KEEP:-} ]] || rm -rf "$work"' EXIT

e2e_program_home "$work"
if ! (export KORVAN_E2E_SCRIPT="$work/steps.json" && e2e_on_desktop "$work/run.log" "$program"); then
  cat "$work/phone.log" >&2
  e2e_failed "the financing run" "$work/run.log"
fi
wait "$phone" || { cat "$work/phone.log" >&2; echo "$e2e_name: the phone's answers FAILED" >&2; exit 1; }

company_id="$(e2e_company_id "$company")"
stored="$(e2e_rest GET "operations?select=note,show_in_dashboard,operation_details(id)&company_id=eq.$company_id")"
STORED="$stored" python3 - <<'PY' || { echo "$e2e_name: the stored operation is wrong: $stored" >&2; exit 1; }
import json, os
rows = json.loads(os.environ["STORED"])
assert len(rows) == 1, f"{len(rows)} operations"
row = rows[0]
assert len(row["operation_details"]) == 1, f"{len(row['operation_details'])} lines stored"
assert row["note"].startswith("[DATI FINANZIAMENTO]\n• Stato civile: Coniugato/a"), row["note"]
assert "• Professione: Infermiera" in row["note"] and "Oltre 5.000 €" in row["note"], row["note"]
assert row["show_in_dashboard"], "not saved explicitly"
PY
for shot in line_added financing_waiting financing_received; do
  [[ -s $shots/$shot.png ]] || { echo "$e2e_name: screenshot $shot was not saved" >&2; exit 1; }
done
echo "$e2e_name: passed (a line added just before the phone's financing answers is stored with them);" \
  "screenshots in ${shots#"$repo"/}"
