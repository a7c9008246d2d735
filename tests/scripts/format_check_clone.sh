# shellcheck shell=bash
# Sourced by the tests of the format check: enters a throwaway clone of the current commit, so the developer's own
# tree is never touched, and makes the clone's own commit the base, so only the lines changed here are checked.
# Sourced, never run.
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git clone -q --shared "$repo" "$work/clone"
cd "$work/clone"
export KORVAN_FORMAT_BASE
KORVAN_FORMAT_BASE="$(git rev-parse HEAD)"
