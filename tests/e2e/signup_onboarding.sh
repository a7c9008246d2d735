#!/usr/bin/env bash
# End to end: runs the korvan program under Xvfb against the local stack, three times:
#   1. creates an account, goes through the three onboarding pages and saves a screenshot of the
#      application shell in artifacts/;
#   2. asks for a password-reset link, follows the mailed link (from the stack's outbox) to the
#      program's own korvanapp:// link and opens the program with it, where a new password is set;
#   3. signs in with the new password.
# The program is driven from inside by its test driver (KORVAN_E2E_SCRIPT). KORVAN_STACK_DIR and
# KORVAN_BUILD_DIR select the stack and the build, as for the other scripts. Links carry tokens:
# they are never printed.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
stack_dir="${KORVAN_STACK_DIR:-$repo/.stack}"
build_dir="${KORVAN_BUILD_DIR:-$repo/build}"
program="$build_dir/host/korvan"

if ! command -v xvfb-run >/dev/null; then
  echo "signup_onboarding: skipped, xvfb-run is not installed"
  exit 0
fi
url="$(sed -n 's/^SUPABASE_URL=//p' "$stack_dir/app.env" 2>/dev/null || true)"
if [[ -z $url ]] || ! curl -fsS -o /dev/null "$url/health"; then
  echo "signup_onboarding: skipped, the local stack is not running ($stack_dir)"
  exit 0
fi
[[ -x $program ]] || { echo "signup_onboarding: $program is not built" >&2; exit 1; }
key="$(sed -n 's/^SUPABASE_PUBLISHABLE_KEY=//p' "$stack_dir/app.env")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$repo/artifacts"
shot="$repo/artifacts/signup_onboarding_shell.png"
rm -f "$shot"
email="e2e-$(date +%s%N)@example.com"
new_password="korvan-e2e-nuova"

# Writes the steps of one run as JSON: steps <run> <file>.
steps() {
  E2E_RUN="$1" E2E_EMAIL="$email" E2E_SHOT="$shot" E2E_NEW="$new_password" python3 - >"$2" <<'PY'
import json, os
email, new = os.environ["E2E_EMAIL"], os.environ["E2E_NEW"]
runs = {
    "signup": [
        {"waitFor": "emailField"},
        {"click": "toggleModeButton"},
        {"set": "emailField", "text": email},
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
    ],
    "set-password": [
        {"waitRoute": "/set-password"},
        {"waitProperty": "setPasswordScreen", "property": "sessionReady", "value": True},
        {"waitRoute": "/set-password"},
        {"set": "newPasswordField", "text": new},
        {"set": "confirmPasswordField", "text": new},
        {"click": "setPasswordButton"},
        {"waitRoute": "/"},
        {"waitFor": "sideMenu"},
        {"quit": True},
    ],
    "sign-in": [
        {"waitFor": "emailField"},
        {"set": "emailField", "text": email},
        {"set": "passwordField", "text": new},
        {"click": "submitButton"},
        {"waitRoute": "/"},
        {"waitFor": "sideMenu"},
        {"quit": True},
    ],
}
print(json.dumps({"steps": runs[os.environ["E2E_RUN"]]}))
PY
}

# Runs the program once with a fresh configuration folder: run <name> [program arguments...].
run() {
  local name=$1
  shift
  steps "$name" "$work/$name.json"
  local status=0
  XDG_CONFIG_HOME="$work/config-$name" HOME="$work/home-$name" KORVAN_ENV_FILE="$stack_dir/app.env" \
    KORVAN_E2E_SCRIPT="$work/$name.json" \
    timeout 180 xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$@" >"$work/$name.log" 2>&1 || status=$?
  if ((status != 0)); then
    echo "signup_onboarding: the $name run FAILED (status $status)" >&2
    grep -v -i 'token' "$work/$name.log" >&2 || true
    exit 1
  fi
}

run signup
[[ -s $shot ]] || { echo "signup_onboarding: no screenshot was saved" >&2; exit 1; }

curl -fsS -o /dev/null -X POST "$url/functions/v1/reset_password" -H "apikey: $key" -H "Authorization: Bearer $key" \
  -H 'Content-Type: application/json' -d "{\"email\": \"$email\"}"
mail_link="$(KORVAN_STACK_DIR="$stack_dir" bash "$repo/scripts/outbox.sh" --to "$email" --last 1 |
  grep -o 'https\?://[^ ]*/auth/v1/verify[^ +]*' | tail -n 1)"
[[ -n $mail_link ]] || { echo "signup_onboarding: no reset mail in the outbox" >&2; exit 1; }
program_link="$(curl -sS -o /dev/null -w '%{redirect_url}' "$mail_link")"
[[ $program_link == korvanapp://*access_token=* ]] || { echo "signup_onboarding: the link did not lead to the program" >&2; exit 1; }

run set-password "$program_link"
run sign-in
echo "signup_onboarding: passed (sign-up, onboarding, password link, sign-in); screenshot in ${shot#"$repo"/}"
