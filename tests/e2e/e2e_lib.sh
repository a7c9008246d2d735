# Sourced by the end-to-end scripts that drive the test build of the program under Xvfb. Before sourcing,
# set e2e_name (the script's name in its messages) and repo. Reads KORVAN_STACK_DIR and KORVAN_BUILD_DIR;
# leaves stack_dir, build_dir, program and url set, or ends the script with a skip when a display tool or
# the stack is missing. Under KORVAN_REQUIRE_STACK=1 (the test command) a missing stack fails the script
# instead: a stack that died under the run must not turn every script into a pass.
stack_dir="${KORVAN_STACK_DIR:-$repo/.stack}"
build_dir="${KORVAN_BUILD_DIR:-$repo/build}"
program="$build_dir/host/korvan-test"

e2e_skip() {
  echo "$e2e_name: skipped, $*"
  exit 0
}
# Skips, or fails when the test command requires the stack: e2e_stack_missing <why>.
e2e_stack_missing() {
  if [[ ${KORVAN_REQUIRE_STACK:-} == 1 ]]; then
    echo "$e2e_name: FAILED, $* (KORVAN_REQUIRE_STACK=1)" >&2
    exit 1
  fi
  e2e_skip "$*"
}
command -v xvfb-run >/dev/null || e2e_skip "xvfb-run is not installed"
command -v openbox >/dev/null || e2e_skip "openbox is not installed"
url="$(sed -n 's/^SUPABASE_URL=//p' "$stack_dir/app.env" 2>/dev/null || true)"
if [[ -z $url ]] || ! curl -fsS -o /dev/null "$url/health"; then
  e2e_stack_missing "the local stack is not running ($stack_dir)"
fi
[[ -x $program ]] || { echo "$e2e_name: $program is not built" >&2; exit 1; }

# Runs a command on a display of its own, with the window manager up before the first window is mapped;
# its output goes to the log: e2e_on_desktop <log-file> <command> [arguments...]. Answers its status.
e2e_on_desktop() {
  local log=$1
  shift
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
    exit $status' desktop "$@" >"$log" 2>&1
}

# Ends the script on a failed run, showing its log with the tokens left out: e2e_failed <what> <log-file>.
e2e_failed() {
  echo "$e2e_name: $1 FAILED" >&2
  grep -v -i 'token' "$2" >&2 || true
  exit 1
}

# Runs the program with the steps in the file and the given arguments; a failed run ends the script:
# e2e_run <steps-file> <log-file> [program arguments...].
e2e_run() {
  local steps=$1 log=$2
  shift 2
  (export KORVAN_E2E_SCRIPT="$steps" && e2e_on_desktop "$log" "$program" "$@") || e2e_failed "the $(basename "$steps" .json) run" "$log"
}

# The id of the first row of the JSON rows read on standard input.
e2e_first_id() {
  python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["id"])'
}

# The id of the company a sign-up named: e2e_company_id <company-name>.
e2e_company_id() {
  e2e_rest GET "companies?select=id&name=eq.$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$1")" |
    e2e_first_id
}

# A home and configuration of the run's own under the work folder, with the stack's program settings, so
# the runs of one script share what the program remembers and nothing of the user's: e2e_program_home <work>.
e2e_program_home() {
  export XDG_CONFIG_HOME="$1/config" HOME="$1/home" KORVAN_ENV_FILE="$stack_dir/app.env" \
    XDG_DATA_HOME="$1/home/.local/share"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME"
}

# Reads the stack's service key into service_key, for the rows a script writes beside the program; ends the
# script as a missing stack does when the stack's secrets are not readable.
e2e_need_service_key() {
  service_key="$(sed -n 's/^SUPABASE_SERVICE_KEY=//p' "$stack_dir/secrets.env" 2>/dev/null || true)"
  [[ -n $service_key ]] || e2e_stack_missing "the stack's service key is not readable ($stack_dir)"
}

# A work folder of the run's own, removed at the end unless KORVAN_E2E_KEEP is set, and an emptied folder
# for the screenshots under artifacts/: e2e_work_and_shots <artifacts-folder>. Leaves work and shots set.
e2e_work_and_shots() {
  work="$(mktemp -d)"
  trap '[[ -n ${KORVAN_E2E_KEEP:-} ]] || rm -rf "$work"' EXIT
  shots="$repo/artifacts/$1"
  rm -rf "$shots"
  mkdir -p "$shots"
}

# The stack's REST API as the service: e2e_rest method path [body] prints the rows as JSON. Reads the
# service key when a script first asks.
e2e_rest() {
  [[ -n ${service_key:-} ]] || e2e_need_service_key
  curl -fsS -X "$1" "$url/rest/v1/$2" -H "apikey: $service_key" -H "Authorization: Bearer $service_key" \
    -H "Content-Type: application/json" -H "Prefer: return=representation" ${3:+--data "$3"}
}

# Adds staff members to the company's first store: e2e_add_colleagues company-id "Name|Job title"...
e2e_add_colleagues() {
  local company_id="$1" store_id staff_id colleague
  shift
  store_id="$(e2e_rest GET "stores?select=id&company_id=eq.$company_id" | e2e_first_id)"
  for colleague in "$@"; do
    staff_id="$(e2e_rest POST staff_members "{\"company_id\":\"$company_id\",\"name\":\"${colleague%|*}\",\"job_title\":\"${colleague#*|}\"}" |
      e2e_first_id)"
    e2e_rest POST staff_in_stores "{\"staff_member_id\":\"$staff_id\",\"store_id\":\"$store_id\"}" >/dev/null
  done
}
