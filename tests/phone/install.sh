#!/usr/bin/env bash
# Installs the pinned driver of the phone-page tests (puppeteer-core, which drives Debian's chromium and
# downloads no browser of its own); the CTest test that uses it skips or fails without it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../support/npm_pinned.sh"
npm_install_pinned "$here"
