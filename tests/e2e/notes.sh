#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test) under Xvfb with the
# openbox window manager against the local stack: signs up, goes through onboarding, opens "Sticky
# Notes" from the menu, writes a new note, pins it, shares it with everybody, closes it and sees it on
# the board. Screenshots go to artifacts/e2e-notes/: the empty board, the editor and the board with the
# note, each at the narrowest and the widest window. KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the
# stack and the build; KORVAN_E2E_KEEP=1 keeps the work folder (log, steps).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
stack_dir="${KORVAN_STACK_DIR:-$repo/.stack}"
build_dir="${KORVAN_BUILD_DIR:-$repo/build}"
program="$build_dir/host/korvan-test"

skip() {
  echo "notes: skipped, $*"
  exit 0
}
command -v xvfb-run >/dev/null || skip "xvfb-run is not installed"
command -v openbox >/dev/null || skip "openbox is not installed"
url="$(sed -n 's/^SUPABASE_URL=//p' "$stack_dir/app.env" 2>/dev/null || true)"
if [[ -z $url ]] || ! curl -fsS -o /dev/null "$url/health"; then
  skip "the local stack is not running ($stack_dir)"
fi
[[ -x $program ]] || { echo "notes: $program is not built" >&2; exit 1; }

work="$(mktemp -d)"
trap '[[ -n ${KORVAN_E2E_KEEP:-} ]] || rm -rf "$work"' EXIT
shots="$repo/artifacts/e2e-notes"
rm -rf "$shots"
mkdir -p "$shots"

E2E_EMAIL="notes-e2e-$(date +%s%N)@example.com" E2E_SHOTS="$shots" python3 - >"$work/steps.json" <<'PY'
import json, os
email, shots = os.environ["E2E_EMAIL"], os.environ["E2E_SHOTS"]

def at_both_widths(name):
    taken = []
    for width in ("narrowest", "widest"):
        taken += [{"window": width}, {"screenshot": f"{shots}/{name}_{width}.png"}]
    return taken + [{"window": "start"}]

steps = [
    {"waitFor": "emailField"},
    {"click": "toggleModeButton"},
    {"set": "emailField", "text": email},
    {"set": "passwordField", "text": "korvan-e2e-1"},
    {"click": "submitButton"},
    {"waitRoute": "/onboarding"},
    {"waitFor": "companyNameField"},
    {"set": "companyNameField", "text": "Telefonia Bianchi"},
    {"click": "saveCompanyButton"},
    {"waitGone": "onboardingLoadingLayer"},
    {"waitFor": "storeNameField"},
    {"set": "storeNameField", "text": "Negozio Centro"},
    {"set": "storeAddressField", "text": "Via Roma 1"},
    {"set": "storeZipField", "text": "20100"},
    {"set": "storeCityField", "text": "Milano"},
    {"set": "storeProvinceField", "text": "mi"},
    {"click": "saveStoreButton"},
    {"waitGone": "onboardingLoadingLayer"},
    {"waitFor": "staffNameField"},
    {"set": "staffNameField", "text": "Luca Bianchi"},
    {"set": "staffJobTitleField", "text": "Titolare"},
    {"click": "saveStaffButton"},
    {"waitRoute": "/"},
    {"waitFor": "sideMenu"},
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

export XDG_CONFIG_HOME="$work/config" HOME="$work/home" KORVAN_ENV_FILE="$stack_dir/app.env" \
  KORVAN_E2E_SCRIPT="$work/steps.json" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
status=0
timeout 240 xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  if command -v xprop >/dev/null; then
    for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
  else
    sleep 1
  fi
  "$@"
  status=$?
  kill "$wm" 2>/dev/null
  exit $status' desktop "$program" >"$work/run.log" 2>&1 || status=$?
if ((status != 0)); then
  echo "notes: the run FAILED" >&2
  grep -v -i 'token' "$work/run.log" >&2 || true
  exit 1
fi
for shot in {board_empty,editor,board_with_note}_{narrowest,widest}; do
  [[ -s $shots/$shot.png ]] || { echo "notes: screenshot $shot was not saved" >&2; exit 1; }
done
echo "notes: passed (a note written, pinned and shared with all, then shown on the board); screenshots in ${shots#"$repo"/}"
