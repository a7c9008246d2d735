#!/usr/bin/env python3
"""Lists every dialog that a function makes itself and runs with exec(): one on the stack, held by reference, or
made with new and held by a raw pointer, and every static dialog of Qt opened over a parent, which runs one on the
stack. A page can close while such a dialog waits in its own loop (its save
ended, a remote change closed it); the page then deletes the dialog with its other children, and the stack frame
(or the delete after exec) frees it a second time. A page asks a question or opens a modal sheet through an
OwnedDialog (app/core/widgets/dialogs/owned_dialog.h), which lets its dialog go with the page.

A dialog is Qt's QDialog or one of its kinds, or a class of the files given that derives from one (any name in
its list of bases counts, which may take a class for a dialog that is none, never the other way). Prints
"path:line: dialog 'name' runs with exec() outside an OwnedDialog" for each (Qt's static dialogs over a parent,
QFileDialog::getOpenFileName and the like, count as such a dialog) and exits with 1 when there is any."""

import re
import sys
from pathlib import Path

from coroutine_lambda_check import blank_comments_and_strings

QT_DIALOGS = {
    "QDialog", "QAbstractPrintDialog", "QColorDialog", "QErrorMessage", "QFileDialog", "QFontDialog",
    "QInputDialog", "QMessageBox", "QPageSetupDialog", "QPrintDialog", "QPrintPreviewDialog", "QProgressDialog",
    "QWizard",
}
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*:([^{;]*)\{")


def dialog_classes(texts):
    """Qt's dialogs and every class of the texts that derives from one, however deep."""
    bases = {}
    for text in texts:
        for match in CLASS_HEAD.finditer(text):
            bases.setdefault(match.group(1), set()).update(re.findall(r"\w+", match.group(2)))
    found = set(QT_DIALOGS)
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


def check(text, dialogs):
    """(offset, name) of each dialog variable of the blanked text run with exec() in its scope."""
    kinds = "|".join(sorted(dialogs, key=len, reverse=True))
    # A variable of a dialog kind, by value, by reference or by raw pointer; not a name inside the type's own
    # scope (ConfirmDialog::ask). A function of that type names no variable run with exec() after it.
    declaration = re.compile(r"(?<![\w:])(?:\w+::)*(?:" + kinds + r")\s*(&&|&|\*)?\s*(\w+)\s*(?=[({;=]|\[)")
    # Qt's static dialogs over a parent run a dialog of their own on the stack; over no parent they can lose none.
    static = re.compile(r"\b(?:QFileDialog::get\w+|QMessageBox::(?:question|information|warning|critical|about\w*))"
                        r"\s*\(\s*(?!nullptr\b)(\w*)")
    made = re.compile(r"\bauto\s*(\*)\s*(\w+)\s*=\s*new\s+(?:\w+::)*(?:" + kinds + r")\b")
    found = []
    for match in [*declaration.finditer(text), *made.finditer(text)]:
        name = match.group(2)
        end = scope_end(text, match.end())
        arrow = r"->" if match.group(1) == "*" else r"\."
        run = re.compile(r"(?<![\w.>])" + re.escape(name) + r"\s*" + arrow + r"\s*exec\s*\(")
        if run.search(text, match.end(), end):
            found.append((match.start(), name))
    found.extend((match.start(), match.group(0).split("(")[0].strip()) for match in static.finditer(text))
    return sorted(found)


def main(paths):
    texts = {path: blank_comments_and_strings(Path(path).read_text(encoding="utf-8", errors="replace"))
             for path in paths}
    dialogs = dialog_classes(texts.values())
    failures = 0
    for path, text in texts.items():
        for offset, name in check(text, dialogs):
            line = text.count("\n", 0, offset) + 1
            print(f"{path}:{line}: dialog '{name}' runs with exec() outside an OwnedDialog")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    # The paths as arguments, or NUL-separated on the standard input (git ls-files -z): the kinds of dialog are
    # learnt from all the files at once, which a split list would not give.
    sys.exit(main(sys.argv[1:] or [path for path in sys.stdin.read().split("\0") if path]))
