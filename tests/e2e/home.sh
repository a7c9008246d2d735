#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test) under Xvfb with the
# openbox window manager against the local stack: signs up, goes through onboarding and lands on the
# dashboard, writes a note from the "Nota" quick action and sees it on the notes card, opens the new-task
# editor from "Attività" and comes back. Screenshots go to artifacts/e2e-home/: the dashboard empty and with
# the note, light and dark, at the narrowest (below 600 pixels of page) and the widest window.
# KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the stack and the build; KORVAN_E2E_KEEP=1 keeps the work
# folder (log, steps).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_name=home
# shellcheck source=tests/e2e/e2e_lib.sh
source "$repo/tests/e2e/e2e_lib.sh"

work="$(mktemp -d)"
trap '[[ -n ${KORVAN_E2E_KEEP:-} ]] || rm -rf "$work"' EXIT
shots="$repo/artifacts/e2e-home"
rm -rf "$shots"
mkdir -p "$shots"

E2E_EMAIL="home-e2e-$(date +%s%N)@example.com" E2E_SHOTS="$shots" PYTHONPATH="$repo/tests/e2e" python3 - >"$work/steps.json" <<'PY'
import json, os
import e2e_steps
from e2e_steps import sign_up_and_onboard
email, shots = os.environ["E2E_EMAIL"], os.environ["E2E_SHOTS"]

def in_both_themes(page):
    return e2e_steps.in_both_themes(shots, page)

steps = sign_up_and_onboard(email, "Telefonia Rossi") + [
    {"waitGone": "snackBar"},
    {"waitFor": "homePage"},
    {"waitFor": "taskCardEmpty"},
    {"waitFor": "noteCardEmpty"},
] + in_both_themes("dashboard_empty") + [
    {"click": "quickAction", "text": "Nota"},
    {"waitFor": "noteTitle"},
    {"set": "noteTitle", "text": "Richiamare il cliente per la fibra"},
    {"click": "closeNote"},
    {"waitRoute": "/"},
    {"waitFor": "notePostIt"},
] + in_both_themes("dashboard_with_note") + [
    {"click": "quickAction", "text": "Attività"},
    {"waitRoute": "/tasks/form/new"},
    {"waitFor": "taskFormScreen"},
    {"click": "pageBackButton"},
    {"waitRoute": "/"},
    {"waitFor": "homePage"},
    {"quit": True},
]
print(json.dumps({"steps": steps}))
PY

e2e_program_home "$work"
e2e_run "$work/steps.json" "$work/run.log"
for theme in light dark; do
  for shot in {dashboard_empty,dashboard_with_note}_{narrowest,widest}; do
    [[ -s $shots/${theme}_$shot.png ]] || { echo "home: screenshot ${theme}_$shot was not saved" >&2; exit 1; }
  done
done
echo "home: passed (the dashboard, a note from its quick action on the notes card, the new-task editor and back); screenshots in ${shots#"$repo"/}"
