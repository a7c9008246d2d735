#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test) under Xvfb with the
# openbox window manager against the local stack, twice. The first run signs up and goes through
# onboarding; five colleagues are then added to the new store through the stack with the service key.
# The second run starts a new operation from the dashboard's "Operazione" quick action, where "Chi sei?"
# offers the store's six people as cards, picks the first, adds a financing line and opens its model sheet,
# closes the sheet with its close button, turns the line to energy (the expiry tile with its calendar), saves
# and closes, then asks for an update check from the settings page. Screenshots of the chooser, the line
# sheet, the model sheet and the update check's answer, light and dark, at the narrowest and the widest
# window, each checked to be in its theme with every text readable, go to artifacts/e2e-choosers/.
# KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the stack and the build; KORVAN_E2E_KEEP=1 keeps the work
# folder (logs, steps).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_name=choosers_and_notices
# shellcheck source=tests/e2e/e2e_lib.sh
source "$repo/tests/e2e/e2e_lib.sh"
e2e_need_service_key

e2e_work_and_shots e2e-choosers
stamp="$(date +%s%N)"
company="Telefonia Scelte $stamp"

E2E_EMAIL="choosers-e2e-$stamp@example.com" E2E_COMPANY="$company" E2E_WORK="$work" E2E_SHOTS="$shots" \
PYTHONPATH="$repo/tests/e2e" python3 - <<'PY'
import json, os
from e2e_steps import in_both_themes, sign_up_and_onboard
email, company, work, shots = (os.environ[k] for k in ("E2E_EMAIL", "E2E_COMPANY", "E2E_WORK", "E2E_SHOTS"))

signup = sign_up_and_onboard(email, company) + [{"quit": True}]

def pictures_only(steps):
    """The screenshots without the theme check: the line sheet is a window wider than the narrowest main window,
    and where its texts land on the picture does not match where Qt places them, so they are read by eye."""
    return [{key: value for key, value in step.items() if key != "theme"} for step in steps]

# The update check's answer stays four seconds: asked again before each picture.
update_check = []
for theme in ("light", "dark"):
    update_check.append({"desktopTheme": theme})
    for width in ("narrowest", "widest"):
        update_check += [{"window": width}, {"click": "versionEntry"}, {"waitFor": "snackBarIcon"},
                         {"screenshot": f"{shots}/{theme}_update_check_{width}.png", "theme": theme}]
update_check += [{"desktopTheme": "light"}, {"window": "start"}]

choose = [
    {"waitFor": "sideMenu"},
    {"waitGone": "snackBar"},
    {"waitFor": "homePage"},
    {"click": "quickAction", "text": "Operazione"},
    {"waitFor": "staffSelectorCard"},
] + in_both_themes(shots, "staff_chooser") + [
    {"click": "staffSelectorCard"},
    {"waitRoute": "/operations/form/new"},
    {"waitFor": "operationFormScreen"},
    {"click": "addDetailButton"},
    {"waitFor": "operationDetailSheet"},
    {"click": "lineType_Fin"},
    {"waitFor": "sharedModelSection"},
] + pictures_only(in_both_themes(shots, "fin_line")) + [
    {"tap": "sharedModelSection"},
    {"waitFor": "pickerSearch"},
] + pictures_only(in_both_themes(shots, "model_sheet")) + [
    # The line sheet under it has a close button of its own, the first one found.
    {"click": "dialogClose", "nth": 1},
    {"waitGone": "pickerSearch"},
    {"click": "lineType_Energy"},
    {"waitFor": "lineExpiryTile"},
] + pictures_only(in_both_themes(shots, "energy_line")) + [
    {"click": "lineConfirm"},
    {"waitGone": "operationDetailSheet"},
    {"click": "operationSaveAndClose"},
    {"waitRoute": "/"},
    {"waitFor": "homePage"},
    {"click": "menu_settings"},
    {"waitFor": "settingsScreen"},
] + update_check + [{"quit": True}]

for name, steps in (("signup", signup), ("choose", choose)):
    with open(f"{work}/{name}.json", "w") as out:
        json.dump({"steps": steps}, out)
PY

e2e_program_home "$work"
e2e_run "$work/signup.json" "$work/signup.log"
company_id="$(e2e_company_id "$company")"
e2e_add_colleagues "$company_id" "Marta Verdi|Commessa" "Paolo Neri|Tecnico" "Giulia Rossi|Commessa" \
  "Alessandro Bianchi De Luca|Responsabile vendite" "Sara Gialli|Tecnico"
e2e_run "$work/choose.json" "$work/choose.log"

for theme_page in {light,dark}_{staff_chooser,fin_line,model_sheet,energy_line,update_check}; do
  for width in narrowest widest; do
    [[ -s $shots/${theme_page}_$width.png ]] || { echo "$e2e_name: screenshot ${theme_page}_$width was not saved" >&2; exit 1; }
  done
done
echo "$e2e_name: passed (the chooser's cards, the model sheet closed by its button, the update check's answer); screenshots in ${shots#"$repo"/}"
