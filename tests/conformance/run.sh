#!/usr/bin/env bash
# Conformance of the local stack with the official JavaScript client. Needs a running stack
# ($KORVAN_STACK_DIR) and installs the pinned client from npm on first use and whenever the pin changes.
# The pinned release declares Node 22 or later; it runs on Debian's Node 20 and says so in one warning line.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
source "$here/../support/npm_pinned.sh"
npm_install_pinned "$here"
exec node --test --test-reporter=spec conformance.test.mjs
