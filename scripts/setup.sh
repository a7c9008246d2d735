#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt (one a line, '#' starts a comment).
# Does nothing when they are all installed; needs root to install.
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mapfile -t wanted < <(sed 's/#.*//' "$KORVAN_REPO/scripts/packages.txt" | tr -s ' \t' '\n' | sed '/^$/d')
# Installed packages and what they provide (a Node.js build that bundles npm satisfies "npm").
declare -A present=()
while read -r name; do
  present[$name]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev}|${Package}|${Provides}\n' |
  awk -F'|' '$1 ~ /^ii/ { print $2; n = split($3, p, ","); for (i = 1; i <= n; i++) { sub(/\(.*/, "", p[i]); gsub(/ /, "", p[i]); if (p[i] != "") print p[i] } }')
missing=()
for package in "${wanted[@]}"; do
  [[ -n ${present[$package]:-} ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#wanted[@]} packages installed"
  exit 0
fi
if [[ $EUID -ne 0 ]]; then
  korvan_note "missing packages (install them as root): ${missing[*]}"
  exit 0
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
