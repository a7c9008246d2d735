#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test) under Xvfb with the
# openbox window manager against the local stack, twice. The first run signs up and goes through
# onboarding; two open tickets are then added to the new store with the service key. The second run,
# signed in already, opens "Assistenza", selects both tickets, presses "Spedisci", makes a repair centre on
# the spot beside the shop's two, types a weight and generates the transport document, which is printed to a
# file; the list then shows both tickets "In attesa di ritorno" and a card's PDF button opens the stored
# document in the viewer.
# Screenshots of the selection, the sheet, the list after shipping and the viewer go to
# artifacts/e2e-ticket-shipping/ (sheet and list light and dark, at the narrowest and widest window; the
# list's and the sheet's open list of repair centres checked for their theme).
# KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the stack and the build; KORVAN_E2E_KEEP=1 keeps the work folder.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_name=ticket_shipping
# shellcheck source=tests/e2e/e2e_lib.sh
source "$repo/tests/e2e/e2e_lib.sh"
e2e_need_service_key

e2e_work_and_shots e2e-ticket-shipping
stamp="$(date +%s%N)"
company="Telefonia Spedizioni $stamp"

E2E_EMAIL="shipping-e2e-$stamp@example.com" E2E_COMPANY="$company" E2E_WORK="$work" E2E_SHOTS="$shots" \
PYTHONPATH="$repo/tests/e2e" python3 - <<'PY'
import json, os
from e2e_steps import in_both_themes, sign_up_and_onboard

# The sheet stands over the list: the theme check reads the screen's pixels under every window's widgets,
# so the list's texts hidden by the sheet would be judged on the sheet's colours. Plain pictures here, but for
# the repair centres' open list, checked as a window of its own.
def sheet_pictures():
    taken = []
    for theme in ("light", "dark"):
        taken.append({"desktopTheme": theme})
        for width in ("narrowest", "widest"):
            taken += [{"window": width}, {"screenshot": f"{shots}/{theme}_sheet_{width}.png"}]
        taken += [{"openList": "providerChoice"}, {"screenshot": f"{shots}/{theme}_centre_list.png", "theme": theme},
                  {"closeList": "providerChoice"}]
    return taken + [{"desktopTheme": "light"}, {"window": "start"}]
email, company, work, shots = (os.environ[k] for k in ("E2E_EMAIL", "E2E_COMPANY", "E2E_WORK", "E2E_SHOTS"))

signup = sign_up_and_onboard(email, company) + [{"quit": True}]

ship = [
    {"waitFor": "sideMenu"},
    {"waitGone": "snackBar"},
    {"click": "menuGroup_Operatività"},
    {"click": "menu_tickets"},
    {"waitRoute": "/tickets"},
    {"waitFor": "ticketCards"},
    # A wide window shows a checkbox on every card.
    {"window": "widest"},
    {"tap": "ticketCards", "row": 0, "button": "ticketSelectBox"},
    {"tap": "ticketCards", "row": 1, "button": "ticketSelectBox"},
    {"waitProperty": "selectedCountLabel", "property": "text", "value": "2 selezionati"},
    {"screenshot": f"{shots}/selection_widest.png"},
    {"click": "shipTicketsButton"},
    {"waitFor": "ticketShippingModal"},
    {"waitProperty": "ticketCount", "property": "text", "value": "2 ticket pronti per il laboratorio"},
    {"click": "addCentre"},
    {"waitFor": "quickProviderDialog"},
    {"set": "centreName", "text": "Laboratorio Centrale"},
    {"set": "centreAddress", "text": "Via Roma 15"},
    {"set": "centreCity", "text": "Milano"},
    {"set": "centreZip", "text": "20100"},
    {"set": "centreProvince", "text": "mi"},
    {"click": "saveCentre"},
    {"waitGone": "quickProviderDialog"},
    {"waitProperty": "providerChoice", "property": "currentText", "value": "Laboratorio Centrale"},
    {"waitProperty": "locationChoice", "property": "currentText", "value": "Sede Principale"},
    {"set": "weight", "text": "2,5"},
    {"set": "notes", "text": "Scatola"},
] + sheet_pictures() + [
    {"click": "shipButton"},
    {"waitGone": "ticketShippingModal"},
    # The list, emptied when the sheet closed, shows the shipped tickets again.
    {"waitFor": "ticketCards"},
    {"waitGone": "ticketSelectionBar"},
    {"waitGone": "snackBar"},
] + in_both_themes(shots, "list_shipped") + [
    {"tap": "ticketCards", "row": 0, "button": "ticketDocumentButton"},
    {"waitFor": "attachmentViewer"},
    {"screenshot": f"{shots}/viewer.png"},
    {"quit": True},
]

for name, steps in (("signup", signup), ("ship", ship)):
    with open(f"{work}/{name}.json", "w") as out:
        json.dump({"steps": steps}, out)
PY

export XDG_CONFIG_HOME="$work/config" HOME="$work/home" KORVAN_ENV_FILE="$stack_dir/app.env" \
  XDG_DATA_HOME="$work/home/.local/share" KORVAN_DDT_PRINT_FILE="$work/ddt.pdf"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

rest() { # method path [body]
  curl -fsS -X "$1" "$url/rest/v1/$2" -H "apikey: $service_key" -H "Authorization: Bearer $service_key" \
    -H "Content-Type: application/json" -H "Prefer: return=representation" ${3:+--data "$3"}
}
first_id() { python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["id"])'; }

e2e_run "$work/signup.json" "$work/signup.log"
company_id="$(rest GET "companies?select=id&name=eq.$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$company")" | first_id)"
store_id="$(rest GET "stores?select=id&company_id=eq.$company_id" | first_id)"
for request in "Schermo rotto" "Batteria gonfia"; do
  rest POST tickets "{\"company_id\":\"$company_id\",\"store_id\":\"$store_id\",\"request\":\"$request\"}" >/dev/null
done
# Two repair centres of the shop already, so that the open list of centres shows entries on its own surface beside
# the chosen one.
for centre in "Officina Nord" "Assistenza Sud"; do
  centre_id="$(rest POST providers "{\"company_id\":\"$company_id\",\"name\":\"$centre\",\"is_active\":true,\"roles\":[\"repairCenter\"]}" | first_id)"
  rest POST provider_locations "{\"provider_id\":\"$centre_id\",\"company_id\":\"$company_id\",\"name\":\"Sede Principale\",\"address\":\"Via Verdi 1\",\"is_main\":true}" >/dev/null
done
e2e_run "$work/ship.json" "$work/ship.log"

rest GET "tickets?select=ticket_status,shipping_document_id&company_id=eq.$company_id" | python3 -c '
import json, sys
rows = json.load(sys.stdin)
assert len(rows) == 2, rows
assert all(r["ticket_status"] == "waiting_for_return" for r in rows), rows
assert len({r["shipping_document_id"] for r in rows}) == 1 and rows[0]["shipping_document_id"], rows
' || { echo "ticket_shipping: the tickets were not shipped under one document" >&2; exit 1; }
document_id="$(rest GET "shipping_documents?select=id,weight&company_id=eq.$company_id" | python3 -c '
import json, sys
rows = json.load(sys.stdin)
assert len(rows) == 1 and rows[0]["weight"] == 2.5, rows
print(rows[0]["id"])')" || { echo "ticket_shipping: not one document with the weight typed" >&2; exit 1; }
[[ "$(rest GET "attachments?select=id&shipping_document_id=eq.$document_id" | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))')" == 1 ]] ||
  { echo "ticket_shipping: the document has not exactly one stored PDF" >&2; exit 1; }

[[ -s $work/ddt.pdf ]] || { echo "ticket_shipping: the DDT was not printed to its file" >&2; exit 1; }
if command -v pdftotext >/dev/null; then
  text="$(pdftotext "$work/ddt.pdf" - | tr '\n' ' ')"
  for piece in "DOCUMENTO DI TRASPORTO (D.D.T.)" "Laboratorio Centrale" "Peso: 2.5 Kg" "Pagina 1 di 1"; do
    [[ $text == *"$piece"* ]] || { echo "ticket_shipping: the printed DDT lacks \"$piece\"" >&2; exit 1; }
  done
fi
cp "$work/ddt.pdf" "$shots/ddt.pdf"

for shot in selection_widest viewer {light,dark}_{sheet,list_shipped}_{narrowest,widest} {light,dark}_centre_list; do
  [[ -s $shots/$shot.png ]] || { echo "ticket_shipping: screenshot $shot was not saved" >&2; exit 1; }
done
echo "ticket_shipping: passed (two tickets shipped to a repair centre made on the spot, the DDT printed to a file, the list showing them waiting for return and the card opening the stored PDF); screenshots in ${shots#"$repo"/}"
