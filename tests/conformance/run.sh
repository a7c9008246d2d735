#!/usr/bin/env bash
# Conformance of the local stack with the official JavaScript client. Needs a running stack
# ($KORVAN_STACK_DIR) and installs the pinned client from npm on first use and whenever the pin changes.
# The pinned release declares Node 22 or later; it runs on Debian's Node 20 and says so in one warning line.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
installed() {
  node -e 'const fs = require("fs");
    const wanted = require("./package.json").dependencies;
    const ok = Object.entries(wanted).every(([name, version]) => {
      try { return JSON.parse(fs.readFileSync(`node_modules/${name}/package.json`, "utf8")).version === version; }
      catch { return false; }
    });
    process.exit(ok ? 0 : 1);'
}
if ! installed; then
  npm install --no-audit --no-fund --no-package-lock --loglevel=error >/dev/null
fi
exec node --test --test-reporter=spec conformance.test.mjs
