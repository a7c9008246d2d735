#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test) under Xvfb with the
# openbox window manager against the local stack: signs up, goes through onboarding, opens "Sticky
# Notes" from the menu, writes a new note, pins it, shares it with everybody, closes it and sees it on
# the board. Screenshots go to artifacts/e2e-notes/: the empty board, the editor and the board with the
# note, each at the narrowest and the widest window. KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the
# stack and the build; KORVAN_E2E_KEEP=1 keeps the work folder (log, steps).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_name=notes
# shellcheck source=tests/e2e/e2e_lib.sh
source "$repo/tests/e2e/e2e_lib.sh"

e2e_work_and_shots e2e-notes

E2E_EMAIL="notes-e2e-$(date +%s%N)@example.com" E2E_SHOTS="$shots" PYTHONPATH="$repo/tests/e2e" python3 - >"$work/steps.json" <<'PY'
import json, os
from e2e_steps import sign_up_and_onboard
email, shots = os.environ["E2E_EMAIL"], os.environ["E2E_SHOTS"]

def at_both_widths(name):
    taken = []
    for width in ("narrowest", "widest"):
        taken += [{"window": width}, {"screenshot": f"{shots}/{name}_{width}.png"}]
    return taken + [{"window": "start"}]

steps = sign_up_and_onboard(email, "Telefonia Bianchi") + [
    {"waitGone": "snackBar"},
    {"click": "menuGroup_Operatività"},
    {"click": "menu_notes"},
    {"waitFor": "notesBoard"},
    {"waitRoute": "/notes"},
] + at_both_widths("board_empty") + [
    {"click": "newNoteButton"},
    {"waitFor": "noteTitle"},
    {"set": "noteTitle", "text": "Ordinare cover iPhone 15"},
    {"click": "pin"},
    {"click": "sharedAll"},
] + at_both_widths("editor") + [
    {"click": "closeNote"},
    {"waitRoute": "/notes"},
    {"waitFor": "noteTile"},
    {"waitFor": "pinnedMark"},
    {"waitFor": "sharedMark"},
] + at_both_widths("board_with_note") + [{"quit": True}]
print(json.dumps({"steps": steps}))
PY

e2e_program_home "$work"
e2e_run "$work/steps.json" "$work/run.log"
for shot in {board_empty,editor,board_with_note}_{narrowest,widest}; do
  [[ -s $shots/$shot.png ]] || { echo "notes: screenshot $shot was not saved" >&2; exit 1; }
done
echo "notes: passed (a note written, pinned and shared with all, then shown on the board); screenshots in ${shots#"$repo"/}"
