#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test, the program plus its
# script driver) under Xvfb with the openbox window manager against the local stack, three times:
#   1. switches the desktop to its dark colour scheme at sign-in, creates an account, goes through the
#      three onboarding pages, clicks every entry of the menu (each opens its page or the not-found
#      page, whose button leads back), switches the desktop to light and does it again, then back to
#      dark; every screenshot is checked to show the program in the desktop's theme with every text
#      readable (a window or a text left in the other theme fails the run);
#   2. asks for a password-reset link, follows the mailed link (from the stack's outbox) to the
#      program's own korvanapp:// link and opens that with xdg-open while the program runs, as a
#      click in a mail would: the desktop hands it to the registered handler, whose second start
#      passes it to the running program, where a new password is set;
#   3. opens the same link again, now used: set-password offers the way back to sign-in, where the
#      new password signs in;
#   4. signs in again, opens the master-data hub from the dashboard and walks every card: each register
#      (a record created and edited in each, under the dark desktop) and back to the hub, then the same
#      pages under a light desktop.
# Screenshots of the screen go to artifacts/e2e/: sign-in, shell, not-found page and products page (a
# brand and a model named on the first visit), the settings page and the reminder, appearance,
# company settings and staff pages it opens (a reminder rule added on the first visit), the hub and every
# register in both themes at the narrowest and the widest window, the brand dialog and the new reminder
# rule dialog. At the narrowest window, company settings are checked to show every text and every field's value
# whole and nothing past the page's right edge. KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the
# stack and the build, as for the other scripts; KORVAN_E2E_KEEP=1 keeps the work folder (logs, steps).
# Links carry tokens: they are never printed.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_name=signup_onboarding
# shellcheck source=tests/e2e/e2e_lib.sh
source "$repo/tests/e2e/e2e_lib.sh"
command -v xdg-open >/dev/null || e2e_skip "xdg-open is not installed (xdg-utils)"
key="$(sed -n 's/^SUPABASE_PUBLISHABLE_KEY=//p' "$stack_dir/app.env")"

work="$(mktemp -d)"
trap '[[ -n ${KORVAN_E2E_KEEP:-} ]] || rm -rf "$work"' EXIT
shots="$repo/artifacts/e2e"
rm -rf "$shots"
mkdir -p "$shots"
email="e2e-$(date +%s%N)@example.com"
new_password="korvan-e2e-nuova"

# Writes the steps of one run as JSON: steps <run> <file>.
steps() {
  E2E_RUN="$1" E2E_EMAIL="$email" E2E_SHOTS="$shots" E2E_NEW="$new_password" PYTHONPATH="$repo/tests/e2e" \
    python3 - >"$2" <<'PY'
import json, os
from e2e_steps import MENU, sign_up_and_onboard
email, new, shots = os.environ["E2E_EMAIL"], os.environ["E2E_NEW"], os.environ["E2E_SHOTS"]

def at_both_widths(theme, page, fits=None):
    """Screenshots of what is shown, at the narrowest and the widest window, each checked for the theme;
    with fits, the page of that name is checked at the narrowest to read whole within its width, every field's
    value shown whole too."""
    taken = []
    for width in ("narrowest", "widest"):
        taken += [{"window": width}, {"screenshot": f"{shots}/{theme}_{page}_{width}.png", "theme": theme}]
        if fits and width == "narrowest":
            taken.append({"fits": fits, "whole": True})
    return taken + [{"window": "start"}]

def products_visit(theme):
    """The first visit names a brand and a model; the brand stays chosen, so later visits show its models."""
    visit = []
    if theme == "dark":
        visit += [
            {"click": "newBrandButton"},
            {"waitFor": "catalogueNameField"},
            {"set": "catalogueNameField", "text": " APPLE "},
            {"screenshot": f"{shots}/dark_products_brand_dialog.png", "theme": theme},
            {"click": "catalogueNameSave"},
            {"waitFor": "newModelButton"},
            {"click": "newModelButton"},
            {"waitFor": "catalogueNameField"},
            {"set": "catalogueNameField", "text": "iphone 15 pro"},
            {"click": "catalogueNameSave"},
        ]
    return visit + [{"waitFor": "modelRow"}] + at_both_widths(theme, "products")

COMPANY_FIELDS = [("vatIdField", "01234567890"), ("fiscalCodeField", "RSSMRA80A01F205X"), ("sdiField", "M5UXCR1"),
                  ("addressField", "Via Garibaldi 5"), ("cityField", "Milano"), ("provinceField", "MI"),
                  ("zipCodeField", "20121"), ("phoneField", "0212345678"), ("emailField", "titolare@example.com")]

def settings_visit(theme):
    """The settings page and each page it opens, and back; the first visit adds a reminder rule."""
    visit = at_both_widths(theme, "settings") + [
        {"click": "reminder-settingsEntry"},
        {"waitFor": "reminderSettingsScreen"},
    ]
    if theme == "dark":
        visit += [
            {"click": "addReminderButton"},
            {"waitFor": "addRuleButton"},
            {"screenshot": f"{shots}/dark_reminder_dialog.png", "theme": theme},
            {"click": "addRuleButton"},
            {"waitGone": "addRuleButton"},
        ]
    visit += [{"waitFor": "reminderCard"}] + at_both_widths(theme, "reminder_settings") + [{"click": "pageBackButton"}]
    for entry, page, name in (("themeSettingsEntry", "themeSettingsView", "theme_settings"),
                              ("company-settingsEntry", "companySettingsScreen", "company_settings"),
                              ("staffEntry", "staffScreen", "settings_staff")):
        visit += [{"waitFor": "settingsScreen"}, {"click": entry}, {"waitFor": page}]
        # Company settings stack their rows of fields at 360 px, every value whole: the first visit stores a
        # full set of legal data, seat and contacts.
        fits = page if page == "companySettingsScreen" else None
        if fits and theme == "dark":
            visit += [{"set": field, "text": text} for field, text in COMPANY_FIELDS] + [
                {"click": "saveSettingsButton"}, {"waitFor": "snackBar"}, {"waitGone": "snackBar"}]
        visit += at_both_widths(theme, name, fits) + [{"click": "pageBackButton"}]
    return visit + [{"waitFor": "settingsScreen"}, {"click": "menu_home"}, {"waitFor": "homePage"}]

def menu_tour(theme):
    tour = []
    # Each page keeps the frame with its group open.
    open_group = None
    for group, entry, page in MENU:
        tour.append({"waitFor": "sideMenu"})
        if group and group != open_group:
            tour.append({"click": group})
        open_group = group
        tour += [{"click": entry}, {"waitFor": page}]
        if page == "productsScreen":
            tour += products_visit(theme)
        if page == "customersListScreen":
            tour += at_both_widths(theme, "customers")
        if page == "ticketListScreen":
            tour += at_both_widths(theme, "tickets")
        if page == "operationListScreen":
            tour += at_both_widths(theme, "operations")
        if page == "settingsScreen":
            tour += settings_visit(theme)
    return tour + [{"waitFor": "sideMenu"}, {"screenshot": f"{shots}/{theme}_shell.png", "theme": theme}] + \
        at_both_widths(theme, "shell")

# The master-data walk: each card of the hub, the page it opens, what is done there (under the dark
# desktop: a record created and then edited) and how the page leads back to the hub.
def named(dialog, field, text, save):
    return [{"waitFor": dialog}, {"set": field, "text": text}, {"click": save}, {"waitGone": dialog}]

def catalogue_name(button, text):
    return [{"waitFor": button}, {"click": button}] + \
        named("catalogueNameDialog", "catalogueNameField", text, "catalogueNameSave")

PRODUCTS_WORK = catalogue_name("newBrandButton", "SAMSUNG") + catalogue_name("newModelButton", "galaxy s24") + \
    [{"waitFor": "modelRow"}] + catalogue_name("editModelButton", "Galaxy S24 Ultra") + \
    catalogue_name("editBrandButton", "SAMSUNG ITALIA")

STAFF_WORK = [
    {"click": "staffAddButton"},
    {"waitFor": "staffFormDialog"},
    {"set": "staffFormNameField", "text": "Giulia Bianchi"},
    {"set": "staffFormEmailField", "text": f"e2e-staff-{email}"},
    {"set": "staffFormJobTitleField", "text": "Commessa"},
    {"click": "staffFormSubmit"},
    {"waitGone": "staffFormDialog"},
    {"waitGone": "snackBar"},
    # The first card in the order of names: the new member's.
    {"tap": "staffCards", "row": 0, "x": 24, "y": 24},
    {"waitFor": "staffFormDialog"},
    {"set": "staffFormJobTitleField", "text": "Responsabile vendite"},
    {"click": "staffFormSubmit"},
    {"waitGone": "staffFormDialog"},
]

STORE_FIELDS = [("Indirizzo", "Via Garibaldi 5"), ("CAP", "20121"), ("Comune", "Milano"), ("Prov", "mi")]
STORES_WORK = [
    {"click": "storesNewStore"},
    {"waitFor": "storeForm"},
    {"set": "Nome Negozio (es. Korvan Milano)", "text": "Negozio Duomo"},
] + [{"set": label, "text": text} for label, text in STORE_FIELDS] + [
    {"click": "storeFormSave"},
    {"waitGone": "storeForm"},
    # The first card is the store made at onboarding; its name is at the top left.
    {"tap": "storeCard", "x": 40, "y": 30},
    {"waitFor": "storeForm"},
    {"set": "Nome Negozio (es. Korvan Milano)", "text": "Negozio Centro Storico"},
    {"click": "storeFormSave"},
    {"waitGone": "storeForm"},
]

PROVIDERS_WORK = [
    {"click": "newProviderButton"},
    {"waitFor": "providerFormScreen"},
    {"set": "providerNameField", "text": "Fibra Veloce"},
    # Offered in the current store (the one made at onboarding, renamed above), so that its list shows it.
    {"click": "providerStoreSwitch_*", "text": "Negozio Centro Storico"},
    {"click": "providerSaveButton"},
    {"waitFor": "providerListScreen"},
    {"tap": "providerList", "row": 0},
    {"waitFor": "providerFormScreen"},
    {"set": "providerNameField", "text": "Fibra Veloce Italia"},
    {"click": "providerSaveButton"},
    {"waitFor": "providerListScreen"},
]

def back_to_hub(button):
    return [{"click": button}, {"waitRoute": "/master-data"}]

# The provider list has no back button of its own: the dashboard leads to the hub again.
HUB_CARDS = [
    ("products", "productsScreen", PRODUCTS_WORK, back_to_hub("pageBackButton")),
    ("customers", "customersListScreen", [], back_to_hub("pageBackButton")),
    ("staff", "staffScreen", STAFF_WORK, back_to_hub("pageBackButton")),
    ("stores", "storesScreen", STORES_WORK, back_to_hub("pageBackButton")),
    ("providers", "providerListScreen", PROVIDERS_WORK, [{"click": "menu_home"}, {"waitRoute": "/"}]),
]

def to_hub():
    return [{"waitFor": "sideMenu"}, {"waitFor": "openMasterDataButton"}, {"click": "openMasterDataButton"},
            {"waitRoute": "/master-data"}, {"waitFor": "masterDataHubScreen"}]

def hub_walk(theme, with_records):
    """From the hub, every card and back; it ends on the hub."""
    # A snack bar's white on green is below the contrast the check asks: the pictures wait for it to go.
    walk = [{"waitFor": "masterDataHubScreen"}, {"waitGone": "snackBar"}] + at_both_widths(theme, "hub")
    for name, page, work, back in HUB_CARDS:
        walk += [{"click": f"hubCard_{name}"}, {"waitFor": page}]
        if with_records:
            walk += work
        walk += [{"waitGone": "snackBar"}] + at_both_widths(theme, f"hub_{name}") + back
        walk += [{"waitFor": "masterDataHubScreen"}] if back[-1] == {"waitRoute": "/master-data"} else to_hub()
    return walk

def onboarding_shot(page):
    return [{"screenshot": f"{shots}/dark_onboarding_{page}.png", "theme": "dark"}]

runs = {
    # Signs in and goes through onboarding under a dark desktop, so that every page after sign-in is
    # built in the dark theme, then switches the desktop to light and back while the shell is shown.
    "signup": [
        {"waitFor": "emailField"},
        {"screenshot": f"{shots}/sign_in.png", "theme": "light"},
    ] + at_both_widths("light", "sign_in") + [{"desktopTheme": "dark"}, {"waitFor": "emailField"}] +
    at_both_widths("dark", "sign_in") + [
    ] + sign_up_and_onboard(email, "Telefonia Rossi", onboarding_shot) + [
        {"waitGone": "snackBar"},
    ] + menu_tour("dark") + [{"desktopTheme": "light"}] + menu_tour("light") + [
        {"desktopTheme": "dark"},
        {"waitFor": "sideMenu"},
        {"screenshot": f"{shots}/dark_shell_again.png", "theme": "dark"},
        {"quit": True},
    ],
    "set-password": [
        {"waitFor": "emailField"},
        {"waitRoute": "/set-password"},
        {"waitProperty": "setPasswordScreen", "property": "sessionReady", "value": True},
        {"waitRoute": "/set-password"},
        {"screenshot": f"{shots}/set_password.png", "theme": "light"},
        {"set": "newPasswordField", "text": new},
        {"set": "confirmPasswordField", "text": new},
        {"click": "setPasswordButton"},
        {"waitRoute": "/"},
        {"waitFor": "sideMenu"},
        {"quit": True},
    ],
    # Signs in again and walks the master-data hub and every register, creating and editing a record in
    # each, under a dark and then a light desktop.
    "master-data": [
        {"waitFor": "emailField"},
        {"desktopTheme": "dark"},
        {"waitFor": "emailField"},
        {"set": "emailField", "text": email},
        {"set": "passwordField", "text": new},
        {"click": "submitButton"},
        {"waitRoute": "/"},
    ] + to_hub() + hub_walk("dark", True) + [{"desktopTheme": "light"}] + hub_walk("light", False) + [{"quit": True}],
    # Started again by the same, now used link: set-password leads back to sign-in.
    "sign-in": [
        {"waitRoute": "/set-password"},
        {"waitFor": "backToSignInButton"},
        {"screenshot": f"{shots}/used_link.png", "theme": "light"},
        {"click": "backToSignInButton"},
        {"waitRoute": "/login"},
        {"waitFor": "emailField"},
        {"set": "emailField", "text": email},
        {"set": "passwordField", "text": new},
        {"click": "submitButton"},
        {"waitRoute": "/"},
        {"waitFor": "sideMenu"},
        {"quit": True},
    ],
}
print(json.dumps({"steps": runs[os.environ["E2E_RUN"]]}))
PY
}

# Each run has a user of its own: configuration, home folder (with its link handler) and steps.
prepare() {
  local name=$1
  steps "$name" "$work/$name.json"
  export XDG_CONFIG_HOME="$work/config-$name" HOME="$work/home-$name" KORVAN_ENV_FILE="$stack_dir/app.env" \
    XDG_DATA_HOME="$work/home-$name/.local/share"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME"
}

# run <name> [program arguments...]: a failed run ends the script.
run() {
  local name=$1
  shift
  (prepare "$name" && e2e_run "$work/$name.json" "$work/$name.log" "$@") || exit 1
}

# The program runs; the link arrives through the desktop's handler while it waits on sign-in:
# open_link_while_running <program> <link> <file for what xdg-open printed> (a script of its own, since
# xvfb-run does not pass shell functions on).
cat >"$work/open_link_while_running.sh" <<'SH'
program=$1 link=$2 notice=$3
"$program" &
pid=$!
for _ in $(seq 300); do
  grep -q 'E2E: step 1 done' "$KORVAN_E2E_LOG" 2>/dev/null && break
  sleep 0.1
done
xdg-open "$link" >"$notice" 2>&1
wait "$pid"
SH

run signup
for shot in sign_in {light,dark}_{sign_in,shell}_{narrowest,widest} {light,dark}_shell \
  {light,dark}_{settings,reminder_settings,theme_settings,company_settings,settings_staff,operations}_{narrowest,widest} \
  dark_reminder_dialog; do
  [[ -s $shots/$shot.png ]] || { echo "signup_onboarding: screenshot $shot was not saved" >&2; exit 1; }
done

curl -fsS -o /dev/null -X POST "$url/functions/v1/reset_password" -H "apikey: $key" -H "Authorization: Bearer $key" \
  -H 'Content-Type: application/json' -d "{\"email\": \"$email\"}"
# The link is written just after the answer, so the outbox is asked again for a few seconds.
mail_link=""
for _ in {1..50}; do
  mail_link="$(KORVAN_STACK_DIR="$stack_dir" bash "$repo/scripts/outbox.sh" --to "$email" --last 1 |
    grep -o 'https\?://[^ ]*/auth/v1/verify[^ +]*' | tail -n 1)" || true
  [[ -n $mail_link ]] && break
  sleep 0.1
done
[[ -n $mail_link ]] || { echo "signup_onboarding: no reset mail in the outbox" >&2; exit 1; }
program_link="$(curl -sS -o /dev/null -w '%{redirect_url}' "$mail_link")"
[[ $program_link == korvanapp://*access_token=* ]] || { echo "signup_onboarding: the link did not lead to the program" >&2; exit 1; }

(
  prepare set-password
  bash "$repo/scripts/link_handler.sh" "$program" "$KORVAN_ENV_FILE"
  export KORVAN_E2E_LOG="$work/set-password.log" KORVAN_E2E_SCRIPT="$work/set-password.json"
  e2e_on_desktop "$work/set-password.log" bash "$work/open_link_while_running.sh" "$program" "$program_link" \
    "$work/xdg-open.log"
) || e2e_failed "the set-password run" "$work/set-password.log"
grep -q 'il link è stato passato' "$work/xdg-open.log" ||
  { echo "signup_onboarding: the second start did not say it handed the link over" >&2; exit 1; }

run sign-in "$program_link"
run master-data
for shot in {light,dark}_hub{,_products,_customers,_staff,_stores,_providers}_{narrowest,widest}; do
  [[ -s $shots/$shot.png ]] || { echo "signup_onboarding: screenshot $shot was not saved" >&2; exit 1; }
done
echo "signup_onboarding: passed (sign-up, onboarding, every menu entry under a dark and a light desktop, password link through xdg-open, used link back to sign-in, the master-data hub and its registers); screenshots in ${shots#"$repo"/}"
