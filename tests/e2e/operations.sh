#!/usr/bin/env bash
# End to end: runs the test build of the korvan program (build/host/korvan-test) under Xvfb with the
# openbox window manager against the local stack: signs up, goes through onboarding, opens a new operation
# from the dashboard's "Operazione" quick action as the shop's staff member, picks a customer registered before
# with every contact, writes a reference, adds a mobile line and an energy line with a six-month expiry, waits
# until the editor says "Salvato HH:mm", attaches a photo through the file dialog and selects it, leaves with
# opens it in the viewer (turned, and asked to rename and to delete it, each left unchanged), leaves with
# "Salva e chiudi" back to the dashboard, then finds the operation in the list filtered by energy lines and
# opens it again from its card. Screenshots go to artifacts/e2e-operations/: the editor with its lines, light
# and dark, at the narrowest and the widest window, the line sheet (with the sub-types of a contents line and a
# call-back line, light and dark), the provider picker, the status sheet, the question on leaving with an edit not
# yet written and the filter sheet (light and dark) and
# the filtered list, and the viewer with its turned photo and its rename and delete questions (light and dark,
# the viewer dark in both); at the narrowest window the editor shows every text whole within the page's width (its files
# card too, shown scrolled down in both themes).
# KORVAN_STACK_DIR and KORVAN_BUILD_DIR select the stack and the build; KORVAN_E2E_KEEP=1 keeps the work folder
# (log, steps).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_name=operations
# shellcheck source=tests/e2e/e2e_lib.sh
source "$repo/tests/e2e/e2e_lib.sh"

e2e_work_and_shots e2e-operations

E2E_EMAIL="operations-e2e-$(date +%s%N)@example.com" E2E_SHOTS="$shots" E2E_WORK="$work" PYTHONPATH="$repo/tests/e2e" \
  python3 - >"$work/steps.json" <<'PY'
import json, os, struct, zlib
import e2e_steps
from e2e_steps import sign_up_and_onboard
email, shots, work = os.environ["E2E_EMAIL"], os.environ["E2E_SHOTS"], os.environ["E2E_WORK"]

# The photo of a signed contract the clerk attaches: a small blue PNG.
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\x00" + b"\x20\x60\xc0" * 64 for _ in range(48))
with open(f"{work}/contratto_firmato.png", "wb") as photo:
    photo.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 48, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

steps = sign_up_and_onboard(email, "Telefonia Verdi") + [
    # A customer with every contact the card shows, registered first as at the counter.
    {"waitGone": "snackBar"},
    {"click": "menuGroup_Anagrafiche"},
    {"click": "menu_customers"},
    {"waitFor": "customersListScreen"},
    {"click": "customersNew"},
    {"waitFor": "customerFormScreen"},
    {"set": "Nome Completo", "text": "Maria Antonietta Verdi Bonaccorsi"},
    {"set": "Telefono Principale", "text": "3471234567"},
    {"set": "Recapito Alternativo", "text": "0612345678"},
    {"set": "Email", "text": "maria.antonietta.verdi.bonaccorsi@example.com"},
    {"set": "Partita IVA / Codice Fiscale", "text": "VRDMNT80A41H501X"},
    {"click": "customerSave"},
    {"waitFor": "customersListScreen"},
    {"click": "menu_home"},
    {"waitRoute": "/"},
] + e2e_steps.new_operation_from_home() + [
    {"tap": "customerSelector"},
    {"waitFor": "pickerList"},
    {"tap": "pickerList", "row": 0},
    {"waitGone": "pickerDialog"},
    {"set": "operationReference", "text": "Pratica fibra Verdi"},
    {"click": "addDetailButton"},
    {"waitFor": "operationDetailSheet"},
    {"click": "lineConfirm"},
    {"waitGone": "operationDetailSheet"},
    {"click": "addDetailButton"},
    {"waitFor": "operationDetailSheet"},
    # The sub-type chips of a contents line and of a call-back line, and the provider picker, in both themes.
    {"click": "lineType_Entertainment"},
    {"screenshot": f"{shots}/light_line_sheet_contents.png", "theme": "light"},
    {"click": "lineType_Ricontatto"},
    {"click": "lineProviderRow"},
    {"waitFor": "providerPicker"},
    {"screenshot": f"{shots}/light_provider_picker.png", "theme": "light"},
    {"desktopTheme": "dark"},
    {"screenshot": f"{shots}/dark_provider_picker.png", "theme": "dark"},
    {"press": "providerPicker", "key": "Escape"},
    {"waitGone": "providerPicker"},
    {"screenshot": f"{shots}/dark_line_sheet_callback.png", "theme": "dark"},
    {"click": "lineType_Entertainment"},
    {"screenshot": f"{shots}/dark_line_sheet_contents.png", "theme": "dark"},
    {"desktopTheme": "light"},
    {"click": "lineType_Energy"},
    {"click": "lineQuickMonths_6"},
    {"screenshot": f"{shots}/line_sheet.png"},
    {"click": "lineConfirm"},
    {"waitGone": "operationDetailSheet"},
    {"waitProperty": "autoSaveIndicator", "property": "autoSaveState", "value": "saved"},
    # A file attached through the system's file dialog, kept on the computer, and selected: the files card then
    # shows its selection's actions.
    {"click": "addFiles"},
    {"waitFor": "fileNameEdit"},
    {"set": "fileNameEdit", "text": f"{work}/contratto_firmato.png"},
    {"press": "fileNameEdit", "key": "Return"},
    {"waitFor": "quickRenameDialog"},
    {"click": "renameConfirm"},
    {"waitFor": "confirmDialog"},
    {"click": "confirmCancel"},
    {"waitGone": "confirmDialog"},
    {"waitFor": "attachmentTile"},
    {"click": "selectAll"},
    {"waitFor": "copyToCustomer"},
] + e2e_steps.in_both_themes(shots, "editor") + [
    # The photo in the viewer, turned and not yet stored, then its rename and delete questions, in both themes;
    # each is left without a change.
    {"tap": "attachmentTile"},
    {"waitFor": "attachmentViewer"},
    {"click": "viewerRotate"},
    {"waitFor": "viewerSaveRotation"},
] + e2e_steps.as_shown_in_both_themes(shots, "viewer_turned") + [
    {"click": "viewerRename"},
    {"waitFor": "quickRenameDialog"},
] + e2e_steps.as_shown_in_both_themes(shots, "viewer_rename") + [
    {"click": "renameSkip"},
    {"waitGone": "quickRenameDialog"},
    {"click": "viewerDelete"},
    {"waitFor": "confirmDialog"},
] + e2e_steps.as_shown_in_both_themes(shots, "viewer_delete") + [
    {"click": "confirmCancel"},
    {"waitGone": "confirmDialog"},
    {"click": "viewerClose"},
    {"waitGone": "attachmentViewer"},
    # The status sheet, closed from its header.
    {"click": "operationStatusChip"},
    {"waitFor": "operationStatusSheet"},
] + e2e_steps.as_shown_in_both_themes(shots, "status_sheet") + [
    {"click": "dialogClose"},
    {"waitGone": "operationStatusSheet"},
    # At the narrowest window no text of the editor is cut and nothing passes the page's right edge, the
    # customer's contacts, the lines and the files card with its selection's actions among them.
    {"window": "narrowest"},
    {"fits": "operationFormScreen"},
] + [{"press": "operationEditorScroll", "key": "PgDown"}] * 8 + e2e_steps.as_shown_in_both_themes(
    shots, "editor_files_narrowest") + [
    {"window": "start"},
    # Leaving with an edit not yet written asks first; the question reads in both themes.
    {"set": "operationNote", "text": "ICCID 8939 0100 0000 0000 001"},
    {"click": "pageBackButton"},
    {"waitFor": "unsavedChangesDialog"},
] + e2e_steps.as_shown_in_both_themes(shots, "leave_question") + [
    {"click": "leaveCancel"},
    {"waitGone": "unsavedChangesDialog"},
    {"click": "operationSaveAndClose"},
    {"waitRoute": "/"},
    {"waitFor": "homePage"},
    {"click": "menuGroup_Operatività"},
    {"click": "menu_operations"},
    {"waitRoute": "/operations"},
    {"window": "widest"},
    {"waitFor": "operationGridArea"},
    {"click": "operationFilterButton"},
    {"waitFor": "filterApplyButton"},
    # The filter sheet with the contents' sub-types, then with the staff and the periods in view, in both themes;
    # the sub-types push the periods past the sheet's scrolled edge, where a cut chip cannot be read.
    {"click": "filterTypeChip_Entertainment"},
    {"screenshot": f"{shots}/light_filter_sheet_contents.png"},
    {"click": "filterTypeChip_all"},
    {"screenshot": f"{shots}/light_filter_sheet.png", "theme": "light"},
    {"desktopTheme": "dark"},
    {"screenshot": f"{shots}/dark_filter_sheet.png", "theme": "dark"},
    {"click": "filterTypeChip_Entertainment"},
    {"screenshot": f"{shots}/dark_filter_sheet_contents.png"},
    {"desktopTheme": "light"},
    {"click": "filterTypeChip_Energy"},
    {"click": "filterApplyButton"},
    {"waitGone": "operationFilterSheet"},
    {"waitFor": "operationFilterChip_type"},
    {"waitFor": "operationGridArea"},
] + e2e_steps.at_both_widths(shots, "light", "list_filtered") + [
    {"window": "widest"},
    {"tap": "operationGridArea", "row": 0, "x": 60, "y": 30},
    {"waitFor": "operationFormScreen"},
    {"click": "pageBackButton"},
    {"waitRoute": "/operations"},
    {"quit": True},
]
print(json.dumps({"steps": steps}))
PY

export XDG_CONFIG_HOME="$work/config" HOME="$work/home" KORVAN_ENV_FILE="$stack_dir/app.env" \
  XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
e2e_run "$work/steps.json" "$work/run.log"
for theme in light dark; do
  for width in narrowest widest; do
    [[ -s $shots/${theme}_editor_$width.png ]] || { echo "operations: screenshot ${theme}_editor_$width was not saved" >&2; exit 1; }
  done
done
for width in narrowest widest; do
  [[ -s $shots/light_list_filtered_$width.png ]] || { echo "operations: screenshot light_list_filtered_$width was not saved" >&2; exit 1; }
done
for shot in light_viewer_turned dark_viewer_turned light_viewer_rename dark_viewer_rename light_viewer_delete \
  dark_viewer_delete light_editor_files_narrowest dark_editor_files_narrowest light_leave_question dark_leave_question line_sheet light_line_sheet_contents dark_line_sheet_contents dark_line_sheet_callback light_provider_picker \
  dark_provider_picker light_status_sheet dark_status_sheet light_filter_sheet dark_filter_sheet light_filter_sheet_contents \
  dark_filter_sheet_contents; do
  [[ -s $shots/$shot.png ]] || { echo "operations: screenshot $shot was not saved" >&2; exit 1; }
done
echo "operations: passed (a new operation with two lines saved by itself, saved and closed, found in the filtered list); screenshots in ${shots#"$repo"/}"
