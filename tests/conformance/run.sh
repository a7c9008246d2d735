#!/usr/bin/env bash
# Conformance of the local stack with the official JavaScript client. Needs a running stack
# ($KORVAN_STACK_DIR) and installs the client from npm on first use.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
if [ ! -d node_modules/@supabase/supabase-js ] || [ ! -d node_modules/ws ]; then
  npm install --no-audit --no-fund --no-package-lock --loglevel=error >/dev/null
fi
exec node --test --test-reporter=spec conformance.test.mjs
