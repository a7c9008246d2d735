#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test) under Xvfb with the
# openbox window manager against the local stack, twice. The first run signs up and goes through
# onboarding. The second, signed in already, switches the workstation to single-user mode, opens
# "Ordini Clienti", registers a customer, finds it in the register and opens its page, takes a new order for them
# (notice on WhatsApp), marks it arrived from the list with code and price (the arrival notice goes out), prints its
# QR label to a file and opens the order's form. Screenshots of the customer form with ten lines of notes, the
# register, the customer's page, the customer picker, the list (before and after the arrival), the arrival sheet
# and the form (and, at the start width, the new form with the contact on the other WhatsApp number), light and dark, at the narrowest and the widest window, go to artifacts/e2e-customer-orders/; at
# the narrowest the order form, new and arrived, must fit. KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the stack
# and the build; KORVAN_E2E_KEEP=1 keeps the work folder.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_name=customer_orders
# shellcheck source=tests/e2e/e2e_lib.sh
source "$repo/tests/e2e/e2e_lib.sh"
e2e_need_service_key

e2e_work_and_shots e2e-customer-orders
stamp="$(date +%s%N)"
company="Telefonia Ordini $stamp"
phone="347$(printf '%07d' $((stamp / 1000 % 10000000)))"

E2E_EMAIL="orders-e2e-$stamp@example.com" E2E_COMPANY="$company" E2E_WORK="$work" E2E_SHOTS="$shots" \
E2E_PHONE="$phone" PYTHONPATH="$repo/tests/e2e" python3 - <<'PY'
import json, os
from e2e_steps import as_shown_in_both_themes, in_both_themes, sign_up_and_onboard
email, company, work, shots, phone = (os.environ[k] for k in ("E2E_EMAIL", "E2E_COMPANY", "E2E_WORK", "E2E_SHOTS", "E2E_PHONE"))

signup = sign_up_and_onboard(email, company) + [{"quit": True}]

order = [
    {"waitFor": "sideMenu"},
    {"waitGone": "snackBar"},
    # One person at the counter: a new order does not ask who is acting.
    {"click": "menu_settings"},
    {"waitFor": "settingsScreen"},
    {"click": "singleUserBox"},
    # The customer is registered first, as at the counter.
    {"click": "menuGroup_Anagrafiche"},
    {"click": "menu_customers"},
    {"waitFor": "customersListScreen"},
    {"click": "customersNew"},
    {"waitFor": "customerFormScreen"},
    {"set": "Nome Completo", "text": "Anna Bianchi"},
    {"set": "Telefono Principale", "text": phone},
    # An address longer than the customer's page is wide at the narrowest window: it ends in "…" there.
    {"set": "Email", "text": "anna.bianchi.ufficio.acquisti@example.com"},
    # Ten lines of notes: the field grows to show them all.
    {"set": "Note", "text": "\n".join(f"Nota {line}" for line in range(1, 11))},
    {"window": "narrowest"},
    {"fits": "customerFormScreen"},
    {"window": "start"},
] + in_both_themes(shots, "customer_form") + [
    {"click": "customerSave"},
    {"waitFor": "customersListScreen"},
    # The register keeps its list after a creation: a search finds the new customer, whose page opens on one click.
    {"set": "customersSearch", "text": "Anna"},
    {"waitFor": "customersList"},
] + in_both_themes(shots, "customers") + [
    {"tap": "customersList", "row": 0, "x": 60, "y": 20},
    {"waitFor": "customerDetailScreen"},
    {"waitFor": "customerDocumentsEmpty"},
    {"window": "narrowest"},
    {"fits": "customerDetailScreen"},
    {"window": "start"},
] + in_both_themes(shots, "customer_detail") + [
    {"click": "pageBackButton"},
    {"waitFor": "customersListScreen"},
    # The customer just seen stays selected in the register: its row reads in both themes.
] + in_both_themes(shots, "customers_selected") + [
    {"click": "menuGroup_Operatività"},
    {"click": "menu_customer-orders"},
    {"waitRoute": "/orders"},
    {"waitFor": "customerOrderListScreen"},
    {"click": "newOrderButton"},
    {"waitRoute": "/orders/form/new"},
    {"waitFor": "customerOrderFormScreen"},
    {"tap": "customerSelector"},
    {"waitFor": "pickerDialog"},
    {"waitFor": "pickerList"},
] + in_both_themes(shots, "picker") + [
    {"tap": "pickerList", "row": 0},
    {"waitGone": "pickerDialog"},
    {"set": "orderProductField", "text": "Cover MagSafe iPhone 15 Nera"},
    {"set": "orderDepositField", "text": "10"},
    # Phone-wide, the form keeps within the window, every text whole.
    {"window": "narrowest"},
    {"fits": "customerOrderFormScreen"},
    {"window": "start"},
] + in_both_themes(shots, "form_new") + [
    # The contact button of the customer's other WhatsApp number, in both themes, before going back to the first.
    {"click": "contactChip_whatsapp_alternative"},
    {"waitProperty": "orderContactNow", "property": "text", "value": "Contatta ora su WA Alternativo"},
] + [{"press": "orderFormScroll", "key": "PgDown"}] * 3 + as_shown_in_both_themes(shots, "form_whatsapp_alternative") + [
    {"click": "contactChip_whatsapp_primary"},
    {"click": "orderCreateButton"},
    {"waitRoute": "/orders"},
    {"waitFor": "customerOrderList"},
    {"waitGone": "snackBar"},
] + in_both_themes(shots, "list_awaited") + [
    {"tap": "customerOrderList", "row": 0, "button": "orderCardArrived"},
    {"waitFor": "markOrderArrivedSheet"},
    {"set": "arrivalCode", "text": "COD-123"},
    {"set": "arrivalPrice", "text": "29,90"},
] + in_both_themes(shots, "arrival") + [
    {"click": "arrivalConfirm"},
    {"waitFor": "arrivalDoneTitle"},
    {"waitProperty": "arrivalOutcomeTitle", "property": "text", "value": "Avviso WhatsApp inviato con successo"},
] + in_both_themes(shots, "arrival_done") + [
    {"click": "arrivalPrint"},
    {"click": "arrivalClose"},
    {"waitGone": "markOrderArrivedSheet"},
    {"waitGone": "snackBar"},
] + in_both_themes(shots, "list") + [
    # On the card's product, away from its buttons.
    {"tap": "customerOrderList", "row": 0, "x": 40, "y": 50},
    {"waitFor": "orderCheckoutBanner"},
    {"window": "narrowest"},
    {"fits": "customerOrderFormScreen"},
    {"window": "start"},
] + in_both_themes(shots, "form_arrived") + [{"quit": True}]

for name, steps in (("signup", signup), ("order", order)):
    with open(f"{work}/{name}.json", "w") as out:
        json.dump({"steps": steps}, out)
PY

e2e_program_home "$work"
export KORVAN_LABEL_PRINT_FILE="$work/label.pdf"

rest() { # method path
  curl -fsS -X "$1" "$url/rest/v1/$2" -H "apikey: $service_key" -H "Authorization: Bearer $service_key"
}

e2e_run "$work/signup.json" "$work/signup.log"
e2e_run "$work/order.json" "$work/order.log"

company_id="$(rest GET "companies?select=id&name=eq.$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$company")" |
  python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["id"])')"
rest GET "customer_orders?select=status,external_code,price,deposit,customer_notified,contact_preference&company_id=eq.$company_id" |
  python3 -c '
import json, sys
rows = json.load(sys.stdin)
assert len(rows) == 1, rows
row = rows[0]
assert row["status"] == "arrived" and row["external_code"] == "COD-123", row
assert float(row["price"]) == 29.9 and float(row["deposit"]) == 10, row
assert row["customer_notified"] is True and row["contact_preference"] == "whatsapp_primary", row
' || { echo "customer_orders: the stored order is not the one taken and marked arrived" >&2; exit 1; }

[[ -s $work/label.pdf ]] || { echo "customer_orders: the QR label was not printed to its file" >&2; exit 1; }
if command -v pdfinfo >/dev/null; then
  pdfinfo "$work/label.pdf" | grep -Eq "Page size: +113(\.[0-9]+)? x 85(\.[0-9]+)? pts" ||
    { echo "customer_orders: the label is not 40 x 30 mm" >&2; pdfinfo "$work/label.pdf" >&2; exit 1; }
fi
cp "$work/label.pdf" "$shots/label.pdf"

for theme_page in {light,dark}_{customer_form,customers,customer_detail,picker,form_new,list_awaited,arrival,arrival_done,list,form_arrived}; do
  for width in narrowest widest; do
    [[ -s $shots/${theme_page}_$width.png ]] || { echo "customer_orders: screenshot ${theme_page}_$width was not saved" >&2; exit 1; }
  done
done
for shot in {light,dark}_form_whatsapp_alternative; do
  [[ -s $shots/$shot.png ]] || { echo "customer_orders: screenshot $shot was not saved" >&2; exit 1; }
done
echo "customer_orders: passed (a customer registered, the order taken on WhatsApp, marked arrived with the notice sent, its label printed to a file); screenshots in ${shots#"$repo"/}"
