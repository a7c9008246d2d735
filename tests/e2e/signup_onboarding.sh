#!/usr/bin/env bash
# End to end: starts the korvan program under Xvfb against the local stack, creates an account,
# goes through the three onboarding pages and saves a screenshot of the application shell in
# artifacts/. The program is driven from inside by its test driver (KORVAN_E2E_SCRIPT).
# KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the stack and the build, as for the other scripts.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
stack_dir="${KORVAN_STACK_DIR:-$repo/.stack}"
build_dir="${KORVAN_BUILD_DIR:-$repo/build}"
program="$build_dir/host/korvan"

if ! command -v xvfb-run >/dev/null; then
  echo "signup_onboarding: skipped, xvfb-run is not installed"
  exit 0
fi
if [[ ! -f $stack_dir/app.env ]] || ! curl -fsS -o /dev/null "$(sed -n 's/^SUPABASE_URL=//p' "$stack_dir/app.env")/health"; then
  echo "signup_onboarding: skipped, the local stack is not running ($stack_dir)"
  exit 0
fi
[[ -x $program ]] || { echo "signup_onboarding: $program is not built" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$repo/artifacts"
shot="$repo/artifacts/signup_onboarding_shell.png"
rm -f "$shot"
email="e2e-$(date +%s%N)@example.com"

E2E_EMAIL="$email" E2E_SHOT="$shot" python3 - >"$work/steps.json" <<'PY'
import json, os
steps = [
    {"waitFor": "emailField"},
    {"click": "toggleModeButton"},
    {"set": "emailField", "text": os.environ["E2E_EMAIL"]},
    {"set": "passwordField", "text": "korvan-e2e-1"},
    {"click": "submitButton"},
    {"waitRoute": "/onboarding"},
    {"set": "companyNameField", "text": "Telefonia Rossi"},
    {"click": "saveCompanyButton"},
    {"waitGone": "onboardingLoadingLayer"},
    {"set": "storeNameField", "text": "Negozio Centro"},
    {"set": "storeAddressField", "text": "Via Roma 1"},
    {"set": "storeZipField", "text": "20100"},
    {"set": "storeCityField", "text": "Milano"},
    {"set": "storeProvinceField", "text": "mi"},
    {"click": "saveStoreButton"},
    {"waitGone": "onboardingLoadingLayer"},
    {"set": "staffNameField", "text": "Mario Rossi"},
    {"set": "staffJobTitleField", "text": "Titolare"},
    {"click": "saveStaffButton"},
    {"waitRoute": "/"},
    {"waitFor": "sideMenu"},
    {"waitGone": "snackBar"},
    {"screenshot": os.environ["E2E_SHOT"]},
    {"quit": True},
]
print(json.dumps({"steps": steps}))
PY

# A fresh configuration folder: no remembered session or preferences from another run.
status=0
XDG_CONFIG_HOME="$work/config" HOME="$work" KORVAN_ENV_FILE="$stack_dir/app.env" \
  KORVAN_E2E_SCRIPT="$work/steps.json" \
  timeout 180 xvfb-run -a -s "-screen 0 1280x800x24" "$program" >"$work/program.log" 2>&1 || status=$?
if ((status != 0)) || [[ ! -s $shot ]]; then
  echo "signup_onboarding: FAILED (status $status)" >&2
  grep -v -i 'token' "$work/program.log" >&2 || true
  exit 1
fi
echo "signup_onboarding: passed, screenshot in ${shot#"$repo"/}"
