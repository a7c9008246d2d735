#!/usr/bin/env bash
# A gateway that ends says why, and a pipe that breaks under its log ends nothing. Stopped by a signal, it leaves the
# signal and its sender in gateway.log; a start whose gateway ends after saying it listens prints how it ended with the
# log lines of that start only (never an earlier run's); and a launch that is not yet the gateway when the script first
# looks (the shell's child before it has started the program, as on a busy machine) is waited for instead of taken for
# a gateway that exited.
set -euo pipefail
# shellcheck source=own_stack.sh
. "$(dirname "${BASH_SOURCE[0]}")/own_stack.sh"
unset KORVAN_STACK_FIXTURES

start_or_fail || exit 1

# A second gateway beside the stack's whose log goes into a pipe nobody reads any more, as one run through a pipe into a
# reader that has ended: the write of its first line fails, and it goes on serving.
exec {unread}> >(:)
wait $!
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
KORVAN_GATEWAY_PORT=$port "$KORVAN_GATEWAY_BIN" --stack-dir "$dir" >&"$unread" 2>&1 &
beside=$!
exec {unread}>&-
while kill -0 "$beside" 2>/dev/null; do
  curl -fsS -o /dev/null "http://127.0.0.1:$port/health" 2>/dev/null && break
  sleep 0.1
done
if kill -0 "$beside" 2>/dev/null; then
  kill -TERM "$beside"
  wait "$beside" || true
else
  status=0
  wait "$beside" || status=$?
  fail "a gateway whose log nobody reads ended (status $status$( ((status > 128)) && echo ", SIG$(kill -l $((status - 128)))"))"
fi

pid="$(<"$dir/gateway.pid")"
kill -USR1 "$pid"
while kill -0 "$pid" 2>/dev/null; do
  sleep 0.1
done
grep -qx "korvan-gateway: stopped by SIGUSR1, sent by process $$" "$dir/gateway.log" ||
  fail "gateway.log does not say which signal from whom ended it: $(tail -n 3 "$dir/gateway.log")"

start_or_fail || exit 1
stack stop >/dev/null
grep -q '^korvan-gateway: stopped by SIGTERM, sent by process [0-9]*$' "$dir/gateway.log" ||
  fail "gateway.log does not say that the stop ended it: $(tail -n 3 "$dir/gateway.log")"

# Ends, killed, right after it says it listens: nothing of its own could say so.
mkdir "$work/dies"
cat >"$work/dies/korvan-gateway" <<'SH'
#!/bin/sh
echo "korvan-gateway listening on http://127.0.0.1:1 with 1 serving threads"
kill -KILL $$
SH
chmod +x "$work/dies/korvan-gateway"
if KORVAN_GATEWAY_BIN="$work/dies/korvan-gateway" stack start >"$work/dies.log" 2>&1; then
  fail "a start whose gateway was killed succeeded"
fi
grep -q 'the gateway was ended by signal SIGKILL' "$work/dies.log" ||
  fail "the start did not say how its gateway ended: $(cat "$work/dies.log")"
grep -q '^korvan-gateway listening on http://127.0.0.1:1 ' "$work/dies.log" ||
  fail "the start did not print its gateway's log: $(cat "$work/dies.log")"
if grep -q 'stopped by SIGTERM' "$work/dies.log"; then
  fail "the start printed an earlier run's lines as its own: $(cat "$work/dies.log")"
fi

# Becomes the gateway only after a while, under a name of its own.
mkdir "$work/slow"
cat >"$work/slow/start-later" <<SH
#!/bin/sh
sleep 1
exec "$KORVAN_GATEWAY_BIN" "\$@"
SH
chmod +x "$work/slow/start-later"
if ! KORVAN_GATEWAY_BIN="$work/slow/start-later" stack start >"$work/slow.log" 2>&1; then
  fail "a start whose gateway came up a while after its launch failed: $(cat "$work/slow.log")"
fi
stack status >/dev/null || fail "the slowly started gateway does not run: $(stack status 2>&1 | tr '\n' ' ')"
stack stop >/dev/null

finish "every end of the gateway was said, in its log and by the start that saw it"
