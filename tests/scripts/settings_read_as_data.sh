#!/usr/bin/env bash
# stack.env is data to every stack script, read by the gateway's rule: each line of tests/scripts/settings_lines.txt
# (the table gateway_unit_tests holds the gateway to) gives the scripts' reader what the table says, and, written below
# the mark of a running stack's stack.env, is taken by `start`, `env` and `status` or refused by each of them naming its
# line, nothing in it ever run. A value of 1 MB is no setting any program the scripts start inherits. Last, a gateway
# started over every line the table takes comes up with them.
set -euo pipefail
# shellcheck source=own_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/own_stack.sh"
export KORVAN_STACK_FIXTURES=1

# Prints a case of the table as the bytes it stands for: its \t, \r, \\ and \0, the NUL no shell variable can hold.
printed() {
  local text=$1
  while [[ $text == *\\* ]]; do
    printf '%s' "${text%%\\*}"
    text=${text#*\\}
    case ${text:0:1} in
      t) printf '\t' ;;
      r) printf '\r' ;;
      0) printf '\0' ;;
      \\) printf '%s' "\\" ;;
      *) fail "unknown escape in the table: \\$text" ;;
    esac
    text=${text:1}
  done
  printf '%s' "$text"
}

# Case i's line, ended, as a file holds it.
case_line() {
  printed "${lines[$1]}"
  printf '\n'
}

# What the scripts' reader makes of a file: its settings as KEY=VALUE lines, or its refusal on standard error.
read_as_scripts_do() {
  (
    # shellcheck source=../../scripts/common.sh
    . "$KORVAN_REPO/scripts/common.sh"
    declare -A read_back
    korvan_read_env_file "$1" read_back
    for key in "${!read_back[@]}"; do
      printf '%s=%s\n' "$key" "${read_back[$key]}"
    done
  )
}

# What each case gives, and its line as the table writes it.
givens=()
lines=()
while IFS= read -r row; do
  [[ -z $row || $row == '#'* ]] && continue
  givens+=("$(printed "${row%%$'\t'*}")")
  lines+=("${row#*$'\t'}")
done <"$KORVAN_REPO/tests/scripts/settings_lines.txt"
((${#lines[@]} > 0)) || fail "the table holds no case"

# The commands run in a folder of their own, open to the cluster's owner as well, where a command run from a line
# would leave its file.
here="$(mktemp -d)"
chmod 755 "$here"
trap 'rm -rf "$here"; remove_own_stack' EXIT
cd "$here"
for i in "${!lines[@]}"; do
  {
    printf '# the case is on line 2\n'
    case_line "$i"
  } >case.env
  if read_as_scripts_do case.env >read.out 2>read.err; then
    case ${givens[i]} in
      nothing) expected='' ;;
      'set '*) expected=${givens[i]#set } ;;
      *) expected="refused" ;;
    esac
    [[ $(<read.out) == "$expected" ]] || fail "'${lines[i]}' was read as '$(<read.out)', not as '$expected'"
  else
    [[ ${givens[i]} == refused ]] || fail "'${lines[i]}' was refused: $(<read.err)"
    grep -qF "korvan: case.env, line 2: not a setting" read.err || fail "the refusal of '${lines[i]}' does not name its line: $(<read.err)"
  fi
done

start_or_fail || exit 1
cp "$dir/stack.env" "$work/started.env"
line_number=$(($(wc -l <"$work/started.env") + 1))
for i in "${!lines[@]}"; do
  for command in env status start; do
    cp "$work/started.env" "$dir/stack.env"
    case_line "$i" >>"$dir/stack.env"
    if stack "$command" >command.log 2>&1; then
      [[ ${givens[i]} != refused ]] || fail "'stack.sh $command' took '${lines[i]}'"
      ! grep -qF "stack.env" command.log || fail "'stack.sh $command' took '${lines[i]}' with a word: $(<command.log)"
    elif [[ ${givens[i]} != refused ]]; then
      fail "'stack.sh $command' refused '${lines[i]}': $(<command.log)"
    elif ! grep -qF "$dir/stack.env, line $line_number: not a setting" command.log; then
      fail "'stack.sh $command' refused '${lines[i]}' without naming its line: $(<command.log)"
    fi
  done
  if [[ ${givens[i]} == 'set '* && $(tail -n 1 "$dir/stack.env") != "$(printed "${lines[i]}")" ]]; then
    fail "the start did not keep '${lines[i]}': $(tail -n 3 "$dir/stack.env")"
  fi
done
[[ ! -e ran ]] || fail "a line of stack.env was run"

# Exported, as the scripts did, a value this long was past what the kernel passes to a program: every one they started
# after reading it failed to start.
cp "$work/started.env" "$dir/stack.env"
printf 'KORVAN_NOTE=%s\n' "$(head -c 1048576 /dev/zero | tr '\0' x)" >>"$dir/stack.env"
for i in "${!lines[@]}"; do
  [[ ${givens[i]} == 'set '* ]] && case_line "$i" >>"$dir/stack.env"
done
stack stop >/dev/null
for command in start status env; do
  stack "$command" >command.log 2>&1 || fail "'stack.sh $command' failed over every line taken and 1 MB: $(tail -c 2000 command.log)"
done
[[ ! -e ran ]] || fail "a line of stack.env was run"

finish "each line of the table was read alike by the scripts and the gateway, and refused naming its line or never run"
