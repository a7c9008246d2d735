#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test) under Xvfb with the
# openbox window manager against the local stack, twice. The first run signs up and goes through
# onboarding; two colleagues are then added to the new company through the stack with the service key.
# The second run, signed in already, opens "Tasks", writes a task with a due date and a reminder,
# assigns it to both colleagues, saves it, opens it again and completes it. Screenshots of the task
# list and of the editor, light and dark, at the narrowest and the widest window, go to
# artifacts/e2e-tasks/. KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the stack and the build;
# KORVAN_E2E_KEEP=1 keeps the work folder (logs, steps).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_name=tasks
# shellcheck source=tests/e2e/e2e_lib.sh
source "$repo/tests/e2e/e2e_lib.sh"
e2e_need_service_key

e2e_work_and_shots e2e-tasks
stamp="$(date +%s%N)"
company="Telefonia Task $stamp"

E2E_EMAIL="tasks-e2e-$stamp@example.com" E2E_COMPANY="$company" E2E_WORK="$work" E2E_SHOTS="$shots" PYTHONPATH="$repo/tests/e2e" python3 - <<'PY'
import json, os
import e2e_steps
from e2e_steps import sign_up_and_onboard
email, company, work, shots = (os.environ[k] for k in ("E2E_EMAIL", "E2E_COMPANY", "E2E_WORK", "E2E_SHOTS"))

signup = sign_up_and_onboard(email, company) + [{"quit": True}]

def at_both_widths(theme, page):
    return e2e_steps.at_both_widths(shots, theme, page)

def in_both_themes(page):
    return e2e_steps.in_both_themes(shots, page)

def open_tasks():
    return [
        {"click": "menuGroup_Operatività"},
        {"click": "menu_tasks"},
        {"waitRoute": "/tasks"},
        {"waitFor": "taskListScreen"},
    ]

task = [
    {"waitFor": "sideMenu"},
    {"waitGone": "snackBar"},
] + open_tasks() + at_both_widths("light", "list_empty") + [
    {"click": "newTaskButton"},
    {"waitFor": "taskTitleField"},
    {"set": "taskTitleField", "text": "Chiamare il fornitore delle cover"},
    {"click": "pickDueDateButton"},
    {"waitFor": "dueDateEdit"},
    {"press": "dueDateEdit", "key": "Up"},
    {"click": "setDueDateButton"},
    {"waitGone": "taskDueDateDialog"},
    {"click": "addTaskReminderButton"},
    {"waitFor": "newReminderDialog"},
    {"click": "addRuleButton"},
    {"waitGone": "newReminderDialog"},
    {"waitFor": "taskReminderRow"},
    # The people sit beside the form on a wide window.
    {"window": "widest"},
    {"click": "staffChip", "text": "Marta Verdi"},
    {"click": "staffChip", "text": "Paolo Neri"},
] + in_both_themes("editor") + [
    {"click": "saveTaskButton"},
    {"waitRoute": "/tasks"},
    {"waitFor": "taskCard"},
    {"waitProperty": "taskAssignees", "property": "text", "value": "Marta Verdi, Paolo Neri"},
] + in_both_themes("list_with_task") + [
    {"tap": "taskCard"},
    {"waitFor": "completeTaskButton"},
    {"click": "completeTaskButton"},
    {"waitRoute": "/tasks"},
    {"waitFor": "taskListScreen"},
] + at_both_widths("light", "list_completed") + [{"quit": True}]

for name, steps in (("signup", signup), ("task", task)):
    with open(f"{work}/{name}.json", "w") as out:
        json.dump({"steps": steps}, out)
PY

e2e_program_home "$work"

e2e_run "$work/signup.json" "$work/signup.log"
company_id="$(e2e_company_id "$company")"
e2e_add_colleagues "$company_id" "Marta Verdi|Commessa" "Paolo Neri|Tecnico"
e2e_run "$work/task.json" "$work/task.log"

for theme_page in light_list_empty {light,dark}_editor {light,dark}_list_with_task light_list_completed; do
  for width in narrowest widest; do
    [[ -s $shots/${theme_page}_$width.png ]] || { echo "tasks: screenshot ${theme_page}_$width was not saved" >&2; exit 1; }
  done
done
echo "tasks: passed (a task with a due date and a reminder assigned to two colleagues, saved, opened again and completed); screenshots in ${shots#"$repo"/}"
