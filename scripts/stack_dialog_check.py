#!/usr/bin/env python3
"""Lists every dialog or menu that a function makes itself and runs with exec(): one on the stack, held by
reference, by a raw or a smart pointer, or made with new (into a variable, a member or a temporary), and every static
dialog or menu of Qt opened over a parent, which runs one on the stack. A page can close while such a dialog waits
in its own loop (its save ended, a remote change closed it); the page then deletes the dialog with its other
children, and the stack frame (or the holder, or the delete after exec) frees it a second time, or the code after
exec goes on with a page that is gone. A page asks a question or opens a modal sheet through an OwnedDialog
(app/core/widgets/dialogs/owned_dialog.h), which lets its dialog go with the page, and opens a menu with popup().

A dialog is Qt's QDialog or one of its kinds, or a class of the files given that derives from one (any name in
its list of bases counts, which may take a class for a dialog that is none, never the other way); a menu is QMenu
or a class deriving from it. Prints "path:line: dialog 'name' runs with exec() outside an OwnedDialog" for each
(Qt's static dialogs and menus over a parent, QFileDialog::getOpenFileName, QInputDialog::getText,
QColorDialog::getColor, QFontDialog::getFont, QMenu::exec and the like, count as such a dialog) and exits with 1
when there is any.

A sheet opened without waiting that deletes itself once closed (Qt::WA_DeleteOnClose) would be deleted inside the
loop of a question that something within it still waits on (a viewer's "Elimina" over a form whose save just ended
and closed it), and the question's caller would go on with a widget that is gone. Such a sheet deletes itself
through deleteOnClose (app/core/widgets/dialogs/sheet_lifetime.h), which holds the deletion until no dialog waits: the
attribute set anywhere else prints "path:line: sheet 'name' deletes itself on close outside deleteOnClose"."""

import re
import sys
from pathlib import Path

from cpp_reader import arguments, blank_comments_and_strings, matching

QT_DIALOGS = {
    "QDialog", "QAbstractPrintDialog", "QColorDialog", "QErrorMessage", "QFileDialog", "QFontDialog",
    "QInputDialog", "QMessageBox", "QPageSetupDialog", "QPrintDialog", "QPrintPreviewDialog", "QProgressDialog",
    "QWizard", "QMenu",
}
# Qt's static dialogs and menus, each with the places its parent may take among its arguments: one of them
# holding nullptr, or the arguments ending before the first, opens it over no parent.
STATIC_DIALOGS = {
    r"QFileDialog::get\w+": (0,),
    r"QMessageBox::(?:question|information|warning|critical|about\w*)": (0,),
    r"QInputDialog::get\w+": (0,),
    r"QColorDialog::getColor": (1,),
    r"QFontDialog::getFont": (1, 2),
    r"QMenu::exec": (3,),
}
SMART_POINTERS = r"(?:std::)?(?:unique_ptr|shared_ptr)|QScopedPointer|QSharedPointer|QPointer"
# The attribute turned on (alone, or with anything but false) on a receiver, or on the widget itself.
DELETE_ON_CLOSE = re.compile(r"(?:(?P<name>\w+)\s*(?:->|\.)\s*)?\bsetAttribute\s*\(\s*(?:Qt::)?(?:WidgetAttribute::)?"
                             r"WA_DeleteOnClose\s*(?:,\s*(?P<on>[^()]*?)\s*)?\)")
# The one place a sheet's deletion on close is set, held until no dialog waits.
DELETE_ON_CLOSE_KIT = "app/core/widgets/dialogs/dialog_waits.cpp"
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*:([^{;]*)\{")


def derived_classes(texts, roots):
    """The roots and every class of the texts that derives from one of them, however deep."""
    bases = {}
    for text in texts:
        for match in CLASS_HEAD.finditer(text):
            bases.setdefault(match.group(1), set()).update(re.findall(r"\w+", match.group(2)))
    found = set(roots)
    grown = True
    while grown:
        grown = False
        for name, parents in bases.items():
            if name not in found and parents & found:
                found.add(name)
                grown = True
    return found


def scope_end(text, start):
    """The index of the brace that closes the block the text at start stands in."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth < 0:
                return i
    return len(text)


def call_arguments(text, start):
    """The arguments of the call whose parenthesis opens at start, stripped; none for an empty call."""
    found = [argument.strip() for argument, _ in arguments(text, start)]
    return [] if found == [""] else found


def over_no_parent(args, places):
    """Whether a static dialog's arguments open it over no parent."""
    return len(args) <= places[0] or any(place < len(args) and args[place] == "nullptr" for place in places)


def run_after(text, name, arrow, start, end):
    """Whether the variable is run with exec() between start and end."""
    run = re.compile(r"(?<![\w.>])" + re.escape(name) + r"\s*" + arrow + r"\s*exec\s*\(")
    return run.search(text, start, end) is not None


def check(text, dialogs):
    """(offset, name, kind) of each dialog of the blanked text run with exec() where it is held; the kind of a
    static dialog is its class."""
    kinds = "(?:" + "|".join(sorted(dialogs, key=len, reverse=True)) + ")"
    kind = r"(?:\w+::)*(?P<kind>" + kinds + r")\b"
    # A variable of a dialog kind, by value, by reference or by raw pointer; not a name inside the type's own
    # scope (ConfirmDialog::ask). A function of that type names no variable run with exec() after it.
    declaration = re.compile(r"(?<![\w:<])" + kind + r"\s*(?P<held>&&|&|\*)?\s*(?P<name>\w+)\s*(?=[({;=]|\[)")
    # Held by a smart pointer: declared as one, or made by make_unique, make_shared or create.
    smart = re.compile(r"(?<![\w:])(?:" + SMART_POINTERS + r")\s*<\s*" + kind + r"\s*>\s*(?P<name>\w+)\s*(?=[({;=])")
    made_smart = re.compile(r"\bauto\s*(?P<name>\w+)\s*=\s*(?:std::make_(?:unique|shared)|" + SMART_POINTERS +
                            r")\s*<\s*" + kind + r"\s*>\s*(?:::\s*create\s*)?\(")
    # Made with new into a variable, a member or an element, declared or not.
    made = re.compile(r"(?P<auto>\bauto\s*\*?\s*)?(?P<name>(?:\w+\s*(?:\.|->)\s*)*\w+)\s*=\s*new\s+" + kind)
    # Made and run at once.
    temporary = re.compile(r"(?:\bnew\s+|\bstd::make_(?:unique|shared)\s*<\s*)" + kind)
    static = re.compile(r"\b(?P<call>" + "|".join(STATIC_DIALOGS) + r")\s*(?=\()")
    found = []
    for match in declaration.finditer(text):
        arrow = r"->" if match["held"] == "*" else r"\."
        if run_after(text, match["name"], arrow, match.end(), scope_end(text, match.end())):
            found.append((match.start(), match["name"], match["kind"]))
    for match in [*smart.finditer(text), *made_smart.finditer(text)]:
        if run_after(text, match["name"], r"->", match.end(), scope_end(text, match.end())):
            found.append((match.start(), match["name"], match["kind"]))
    for match in made.finditer(text):
        # A local declared here is run after it in its scope; a member or an element anywhere in the file.
        name = re.sub(r"\s+", "", match["name"])
        start, end = (match.end(), scope_end(text, match.end())) if match["auto"] else (0, len(text))
        if not any(held == name and offset <= match.start() for offset, held, _ in found) and \
                run_after(text, re.split(r"\.|->", name)[-1], r"->", start, end):
            found.append((match.start(), name, match["kind"]))
    for match in temporary.finditer(text):
        opening = text.find("(", match.end())
        if opening < 0 or text[match.end():opening].strip() not in ("", ">"):
            continue
        if re.match(r"\s*\)?\s*->\s*exec\s*\(", text[matching(text, opening, "(", ")"):]):
            found.append((match.start(), match["kind"], match["kind"]))
    for match in static.finditer(text):
        call = match["call"]
        places = next(value for pattern, value in STATIC_DIALOGS.items() if re.fullmatch(pattern, call))
        if not over_no_parent(call_arguments(text, match.end()), places):
            found.append((match.start(), call, call.split("::")[0]))
    return sorted(set(found))


def deleting_on_close(text):
    """(offset, name) of each sheet of the blanked text that turns on its own deletion on close."""
    return [(match.start(), match["name"] or "this") for match in DELETE_ON_CLOSE.finditer(text)
            if match["on"] in (None, "true")]


def main(paths):
    texts = {path: blank_comments_and_strings(Path(path).read_text(encoding="utf-8", errors="replace"))
             for path in paths}
    dialogs = derived_classes(texts.values(), QT_DIALOGS)
    menus = derived_classes(texts.values(), {"QMenu"})
    failures = 0
    for path, text in texts.items():
        for offset, name, kind in check(text, dialogs):
            line = text.count("\n", 0, offset) + 1
            if kind in menus:
                print(f"{path}:{line}: menu '{name}' runs with exec(): a page opens its menu with popup()")
            else:
                print(f"{path}:{line}: dialog '{name}' runs with exec() outside an OwnedDialog")
            failures += 1
        if Path(path).as_posix().endswith(DELETE_ON_CLOSE_KIT):
            continue
        for offset, name in deleting_on_close(text):
            line = text.count("\n", 0, offset) + 1
            print(f"{path}:{line}: sheet '{name}' deletes itself on close outside deleteOnClose")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    # The paths as arguments, or NUL-separated on the standard input (git ls-files -z): the kinds of dialog are
    # learnt from all the files at once, which a split list would not give.
    sys.exit(main(sys.argv[1:] or [path for path in sys.stdin.read().split("\0") if path]))
