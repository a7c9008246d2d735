#!/usr/bin/env bash
# Makes a korvan program the current desktop user's handler of korvanapp:// links (the password and
# upload links of the mails): a desktop entry in the user's applications folder and the user's
# default for the scheme, with the program's icon. Usage: link_handler.sh <program> [env file the program is to read].
set -euo pipefail
program="$(realpath "$1")"
env_file="${2:-}"
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
entry="$applications/korvanapp.desktop"
icons="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/scalable/apps"

# Desktop entries quote arguments in double quotes, with \, ", ` and $ escaped inside; plain ones
# stay bare, since xdg-open's own reader of the entry does not take quotes off.
quoted() {
  local text=$1
  if [[ $text =~ ^[A-Za-z0-9_./=:+,@-]+$ ]]; then
    printf '%s' "$text"
    return
  fi
  text=${text//\\/\\\\}
  text=${text//\"/\\\"}
  text=${text//\`/\\\`}
  text=${text//\$/\\\$}
  printf '"%s"' "$text"
}

exec_line="$(quoted "$program") %u"
if [[ -n $env_file ]]; then
  exec_line="env $(quoted "KORVAN_ENV_FILE=$(realpath "$env_file")") $exec_line"
fi
mkdir -p "$applications" "$icons"
cp "$(dirname "${BASH_SOURCE[0]}")/../host/resources/korvan.svg" "$icons/korvan.svg"
cat >"$entry" <<DESKTOP
[Desktop Entry]
Type=Application
Name=KORVAN Gestionale
Comment=Gestionale per negozi di telefonia
Exec=$exec_line
Icon=korvan
Terminal=false
Categories=Office;
MimeType=x-scheme-handler/korvanapp;
NoDisplay=true
DESKTOP

if command -v xdg-mime >/dev/null; then
  xdg-mime default korvanapp.desktop x-scheme-handler/korvanapp
else
  echo "korvan: xdg-mime not found (package xdg-utils): korvanapp:// links will not open the program" >&2
fi
if command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$applications" || true
fi
