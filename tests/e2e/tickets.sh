#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test) under Xvfb with the
# openbox window manager against the local stack, twice. The first run signs up and goes through
# onboarding. The second, signed in already, switches the workstation to single-user mode, opens
# "Assistenza & Riparazioni" and takes in a new ticket: the customer and the device model made on the spot
# from their pickers, an unlock code, the defect and the price "1.234,50". "Salva ed Esci" gives the success
# sheet, whose A4 receipt is printed to a file; the ticket, opened again from the list, is taken in charge,
# and the workbench "Banco di Lavoro" completes it through the completion dialog. The stored row and its
# timeline are then read over REST, and the receipt checked with pdftotext and zbarimg. Screenshots of the
# form, the workbench and the list, light and dark at the narrowest and the widest window (each checked for
# its theme), go to artifacts/e2e-tickets/ with the printed receipt.
# KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the stack and the build; KORVAN_E2E_KEEP=1 keeps the work folder.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_name=tickets
# shellcheck source=tests/e2e/e2e_lib.sh
source "$repo/tests/e2e/e2e_lib.sh"
e2e_need_service_key

e2e_work_and_shots e2e-tickets
stamp="$(date +%s%N)"
company="Telefonia Assistenza $stamp"
phone="348$(printf '%07d' $((stamp / 1000 % 10000000)))"
unlock_code="KV$((stamp / 1000 % 1000000))"

E2E_EMAIL="tickets-e2e-$stamp@example.com" E2E_COMPANY="$company" E2E_WORK="$work" E2E_SHOTS="$shots" \
E2E_PHONE="$phone" E2E_UNLOCK="$unlock_code" PYTHONPATH="$repo/tests/e2e" python3 - <<'PY'
import json, os
from e2e_steps import in_both_themes, sign_up_and_onboard
email, company, work, shots, phone, unlock = (
    os.environ[k] for k in ("E2E_EMAIL", "E2E_COMPANY", "E2E_WORK", "E2E_SHOTS", "E2E_PHONE", "E2E_UNLOCK"))

signup = sign_up_and_onboard(email, company) + [{"quit": True}]

open_list = [
    {"click": "menuGroup_Operatività"},
    {"click": "menu_tickets"},
    {"waitRoute": "/tickets"},
    {"waitFor": "ticketListScreen"},
]

ticket = [
    {"waitFor": "sideMenu"},
    {"waitGone": "snackBar"},
    # One person at the counter: taking a ticket in charge does not ask who is acting.
    {"click": "menu_settings"},
    {"waitFor": "settingsScreen"},
    {"click": "singleUserBox"},
] + open_list + [
    {"click": "newTicketButton"},
    {"waitFor": "ticketFormScreen"},
    # The customer is new: made from the picker's own action.
    {"tap": "customerSelector"},
    {"waitFor": "pickerDialog"},
    {"set": "pickerSearch", "text": "Giulia Verdi"},
    {"click": "pickerAction"},
    {"waitFor": "quickCustomerDialog"},
    {"set": "Telefono Principale", "text": phone},
    {"click": "*", "text": "Salva e Usa"},
    {"waitGone": "quickCustomerDialog"},
    {"waitGone": "pickerDialog"},
    # So is the device model.
    {"tap": "sharedModelSection"},
    {"waitFor": "pickerDialog"},
    {"click": "pickerAction"},
    {"waitFor": "quickProductDialog"},
    {"set": "quickBrandField", "text": "Apple"},
    {"set": "quickModelField", "text": "iPhone 13"},
    {"click": "quickProductCreate"},
    {"waitGone": "quickProductDialog"},
    {"waitGone": "pickerDialog"},
    {"waitProperty": "modelSectionSubtitle", "property": "text", "value": "Apple iPhone 13"},
    {"set": "PIN / Password", "text": unlock},
    {"set": "Difetto dichiarato o Richiesta del cliente", "text": "Schermo rotto, touch non risponde"},
    {"set": "Preventivo Cliente (€)", "text": "1.234,50"},
] + in_both_themes(shots, "form_new") + [
    {"click": "ticketSave"},
    {"waitFor": "ticketSuccessSheet"},
    {"screenshot": f"{shots}/success_sheet.png"},
    {"click": "successTile", "text": "Ricevuta A4"},
    {"click": "successTile", "text": "Chiudi"},
    {"waitGone": "ticketSuccessSheet"},
    {"waitFor": "ticketListScreen"},
    {"waitFor": "ticketCards"},
    {"waitGone": "snackBar"},
    {"tap": "ticketCards", "row": 0, "x": 120, "y": 30},
    {"waitFor": "ticketFormScreen"},
    {"waitFor": "takeInCharge"},
] + in_both_themes(shots, "form_stored") + [
    {"click": "takeInCharge"},
    {"waitFor": "ticketWorkspaceScreen"},
    {"waitProperty": "workspaceModelName", "property": "text", "value": "Apple iPhone 13"},
] + in_both_themes(shots, "workspace") + [
    {"click": "completeWorkButton"},
    {"waitFor": "completionTicketDialog"},
    {"set": "finalPriceField", "text": "1.234,50"},
    {"screenshot": f"{shots}/completion_dialog.png"},
    {"click": "confirmCompletionButton"},
    {"waitGone": "completionTicketDialog"},
    {"waitRoute": "/"},
    {"waitGone": "snackBar"},
    # The menu's group is open from the first visit.
    {"click": "menu_tickets"},
    {"waitRoute": "/tickets"},
    {"waitFor": "ticketListScreen"},
    # The cards show once the list, emptied when the ticket was completed, holds it again.
    {"waitFor": "ticketCards"},
] + in_both_themes(shots, "list") + [{"quit": True}]

for name, steps in (("signup", signup), ("ticket", ticket)):
    with open(f"{work}/{name}.json", "w") as out:
        json.dump({"steps": steps}, out)
PY

e2e_program_home "$work"
export KORVAN_TICKET_PRINT_FILE="$work/receipt.pdf"

e2e_run "$work/signup.json" "$work/signup.log"
e2e_run "$work/ticket.json" "$work/ticket.log"

company_id="$(e2e_company_id "$company")"
ticket_id="$(e2e_rest GET "tickets?select=id,ticket_status,ticket_result,customer_price,request,assigned_to_id,target_password,customer:customers!ticket_customer_id_fkey(name),target_model:models!ticket_model_id_1_fkey(name_with_brand)&company_id=eq.$company_id" |
  E2E_UNLOCK="$unlock_code" python3 -c '
import json, os, sys
rows = json.load(sys.stdin)
assert len(rows) == 1, rows
row = rows[0]
assert row["ticket_status"] == "ready" and row["ticket_result"] == "success", row
assert float(row["customer_price"]) == 1234.5, row
assert row["request"] == "Schermo rotto, touch non risponde" and row["assigned_to_id"], row
assert row["target_password"] == os.environ["E2E_UNLOCK"], "the unlock code was not stored"
# Customer and model names are compared in lower case, as they are stored.
assert row["customer"]["name"].lower() == "giulia verdi", row["customer"]
assert row["target_model"]["name_with_brand"].lower() == "apple iphone 13", row["target_model"]
print(row["id"])')" || { echo "tickets: the stored ticket is not the one taken in and completed" >&2; exit 1; }
e2e_rest GET "trackings?select=message,staff_id&parent_id=eq.$ticket_id&order=created_at.asc" | python3 -c '
import json, sys
messages = [r["message"] for r in json.load(sys.stdin)]
assert "Ticket preso in carico. Inizio lavorazione." in messages, messages
done = "Lavorazione completata. Esito: Riparato con successo. Il dispositivo è pronto per il ritiro."
assert messages and messages[-1] == done, messages
' || { echo "tickets: the timeline lacks taking in charge or the completion" >&2; exit 1; }

[[ -s $work/receipt.pdf ]] || { echo "tickets: the receipt was not printed to its file" >&2; exit 1; }
if command -v pdftotext >/dev/null; then
  text="$(pdftotext "$work/receipt.pdf" - | tr '\n' ' ')"
  for piece in "RICEVUTA CLIENTE" "COPIA INTERNA NEGOZIO"; do
    [[ $text == *"$piece"* ]] || { echo "tickets: the printed receipt lacks \"$piece\"" >&2; exit 1; }
  done
  for piece in "giulia verdi" "schermo rotto, touch non risponde"; do
    [[ ${text,,} == *"$piece"* ]] || { echo "tickets: the printed receipt lacks \"$piece\"" >&2; exit 1; }
  done
  [[ $text != *"$unlock_code"* ]] || { echo "tickets: the printed receipt shows the unlock code" >&2; exit 1; }
fi
if command -v pdftoppm >/dev/null && command -v zbarimg >/dev/null; then
  pdftoppm -r 200 -png -f 1 -l 1 "$work/receipt.pdf" "$work/receipt"
  codes="$(zbarimg --raw -q "$work"/receipt*.png 2>/dev/null || true)"
  [[ -n $codes ]] || { echo "tickets: no QR code read on the receipt" >&2; exit 1; }
  while read -r code; do
    [[ $code == *"$ticket_id"* ]] || { echo "tickets: a receipt QR reads \"$code\", not the ticket" >&2; exit 1; }
  done <<<"$codes"
fi
cp "$work/receipt.pdf" "$shots/receipt.pdf"

for page in form_new form_stored workspace list; do
  for shot in {light,dark}_${page}_{narrowest,widest}; do
    [[ -s $shots/$shot.png ]] || { echo "tickets: screenshot $shot was not saved" >&2; exit 1; }
  done
done
echo "tickets: passed (a ticket taken in with a customer and a model made on the spot, its receipt printed to a file, taken in charge and completed on the workbench, stored with its timeline); screenshots in ${shots#"$repo"/}"
