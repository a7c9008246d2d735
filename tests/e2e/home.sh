#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test) under Xvfb with the
# openbox window manager against the local stack: signs up, goes through onboarding and lands on the
# dashboard, writes a note from the "Nota" quick action and sees it on the notes card, opens the new-task
# editor from "Attività" and comes back. Screenshots go to artifacts/e2e-home/: the dashboard empty and with
# the note, light and dark, at the narrowest (below 600 pixels of page) and the widest window. Then, on
# the demo company (scripts/stack.sh seed), signs in as its owner: the full dashboard, every menu entry and
# back, each quick action's editor and back, the other store, and one narrow window; no page may be the
# not-found page, and at the narrowest window the dashboard with the target's pacing tiles must fit. Those screenshots go to artifacts/e2e-home/demo/.
# KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the stack and the build; KORVAN_E2E_KEEP=1 keeps the work
# folder (log, steps).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_name=home
# shellcheck source=tests/e2e/e2e_lib.sh
source "$repo/tests/e2e/e2e_lib.sh"

e2e_work_and_shots e2e-home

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
    # At the narrowest window no text of the dashboard is cut and no card or tile passes the page's right edge.
    {"window": "narrowest"},
    {"fits": "homePage"},
    {"window": "start"},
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

bash "$repo/scripts/stack.sh" seed >"$work/seed.log" 2>&1 || e2e_failed "the demo seed" "$work/seed.log"
mkdir -p "$shots/demo"
E2E_SHOTS="$shots/demo" PYTHONPATH="$repo/tests/e2e" python3 - >"$work/demo.json" <<'PY'
import json, os
from e2e_steps import MENU
shots = os.environ["E2E_SHOTS"]

# The other features' pages are pictured as they are; their own scripts check their looks.
# Each quick action: its label, the editor's location and page, how the editor is left.
QUICK_ACTIONS = [
    ("Operazione", "/operations/form/new", "operationFormScreen", "pageBackButton"),
    ("Nuova assistenza", "/tickets/form/new", "ticketFormScreen", "pageBackButton"),
    ("Ordine Cliente", "/orders/form/new", "customerOrderFormScreen", "pageBackButton"),
    ("Attività", "/tasks/form/new", "taskFormScreen", "pageBackButton"),
]

steps = [
    {"waitFor": "emailField"},
    {"set": "emailField", "text": "titolare@example.com"},
    {"set": "passwordField", "text": "korvan-demo"},
    {"click": "submitButton"},
    {"waitRoute": "/"},
    {"waitFor": "homePage"},
    {"waitFor": "ricontattiMember"},
    {"waitFor": "operationCardRow"},
    {"waitFor": "ticketCardRow"},
    {"waitFor": "expiringCardRow"},
    {"waitFor": "taskCardRow"},
    {"waitFor": "notePostIt"},
]
# Pictured only: the full cards' lists run past the window's edge, where a cut row's label shows a strip
# without its words; the dashboard's looks are checked on the new account's dashboard above.
for theme in ("light", "dark"):
    steps += [{"desktopTheme": theme}]
    for width in ("narrowest", "widest"):
        steps += [{"window": width}, {"screenshot": f"{shots}/{theme}_dashboard_{width}.png"}]
# A call-back member's sheet, over the dashboard, in both themes and at both widths.
steps += [{"click": "ricontattiMember"}, {"waitFor": "ricontattiMemberSheet"}]
for theme in ("dark", "light"):
    steps += [{"desktopTheme": theme}]
    for width in ("narrowest", "widest"):
        steps += [{"window": width}, {"screenshot": f"{shots}/{theme}_ricontatti_sheet_{width}.png"}]
steps += [{"window": "start"}, {"click": "dialogClose"}, {"waitGone": "ricontattiMemberSheet"}]
# Roma's target: at the narrowest window its pacing tiles stay within the page and each tile's count and rate
# read whole, apart.
steps += [{"window": "narrowest"}, {"waitFor": "pacingTiles"}, {"fits": "homePage"}, {"window": "start"}]

open_group = None
for group, entry, page in MENU:
    steps.append({"waitFor": "sideMenu"})
    if group and group != open_group:
        steps.append({"click": group})
    open_group = group
    steps += [{"click": entry}, {"waitGone": "notFoundPage"}, {"waitFor": page},
              {"screenshot": f"{shots}/menu_{entry[5:]}.png"},
              {"click": "menu_home"}, {"waitRoute": "/"}, {"waitFor": "homePage"}]

for label, location, page, back in QUICK_ACTIONS:
    steps += [{"click": "quickAction", "text": label}]
    if label != "Attività":
        # Who acts: the demo workstation is shared, so the staff picker asks.
        steps += [{"waitFor": "staffSelector"}, {"click": "staffSelectorCard"}, {"waitGone": "staffSelector"}]
    steps += [{"waitRoute": location}, {"waitGone": "notFoundPage"}, {"waitFor": page},
              {"screenshot": f"{shots}/quick_{page}.png"},
              {"click": back}, {"waitRoute": "/"}, {"waitFor": "homePage"}]

steps += [
    {"click": "homeStoreChip"},
    {"waitFor": "storeSelectorRow"},
    {"click": "storeSelectorRow", "text": "Milano"},
    {"waitGone": "storeSelector"},
    {"waitProperty": "homeStoreChip", "property": "text", "value": "Milano"},
    {"screenshot": f"{shots}/dashboard_milano.png"},
    {"window": "narrowest"},
    {"screenshot": f"{shots}/dashboard_narrow.png"},
    # With the target's pacing tiles and full cards: nothing passes the page's right edge, no text is cut.
    {"fits": "homePage"},
    {"quit": True},
]
print(json.dumps({"steps": steps}))
PY
rm -rf "$work/config" "$work/home"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
e2e_run "$work/demo.json" "$work/demo.log"
for shot in {light,dark}_{dashboard,ricontatti_sheet}_{narrowest,widest} dashboard_milano dashboard_narrow; do
  [[ -s $shots/demo/$shot.png ]] || { echo "home: demo screenshot $shot was not saved" >&2; exit 1; }
done
echo "home: passed (the dashboard, a note from its quick action on the notes card, the new-task editor and back; the demo dashboard, every menu entry, every quick action's editor, the other store, a narrow window); screenshots in ${shots#"$repo"/}"
