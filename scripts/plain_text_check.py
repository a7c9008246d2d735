#!/usr/bin/env python3
"""Lists every place of the program (app/ and host/, their tests left out) where a text may be read as markup
instead of shown as typed. Qt's QLabel, a tooltip, QMessageBox and a rich text document read a text that looks like
a tag as markup: a stored "<Rossi>" vanishes, "<b>x</b>" turns bold, and an "<img src=…>" is read from disk, a
device's endless file included, which stops the program. The program makes its labels through the kit
(app/core/widgets/plain_label.h): a PlainLabel shows its text as typed, a MarkupLabel takes the program's own markup
with the data in it escaped, and plainToolTip() makes any text a tooltip that shows as typed.

Refused outside the kit, each printed as "path:line: <what> <why>":
- a QLabel made (with new, by value, as a temporary or by make_unique/make_shared) or derived from;
- a text format other than Qt::PlainText set on anything (a MarkupLabel sets its own);
- a tooltip (setToolTip, QToolTip::showText, what an item model returns for Qt::ToolTipRole) of anything but the
  program's own literals, unless it is passed through plainToolTip();
- Qt's ready-made dialogs that show their text on the automatic format (QMessageBox, QInputDialog,
  QProgressDialog, QErrorMessage), a QTextEdit or QTextBrowser (which read a set text as markup), a QStaticText (read
  as markup on its default format) and the calls that read markup outright (setHtml, insertHtml, fromHtml).
Exits with 1 when there is any."""

import re
import sys

from cpp_reader import arguments, report, top_level_split

KIT = {"app/core/widgets/plain_label.h", "app/core/widgets/plain_label.cpp"}
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+\w+(?:\s+final)?\s*:([^{;]*)\{")
LABEL = re.compile(r"\bQLabel\b")
# A label made: with new, by make_unique or make_shared, or by value (a variable, a temporary, a base's
# initialiser); not a pointer, a reference, a forward declaration or a name in its scope.
MADE_LABEL = re.compile(r"\bnew\s+QLabel\b|\bmake_(?:unique|shared)\s*<\s*QLabel\s*>|"
                        r"(?<!class )(?<!new )\bQLabel(?:\s+\w+\s*[({;=]|\s*\()")
FORMAT = re.compile(r"\bsetTextFormat\s*\(")
TOOLTIP = re.compile(r"\bsetToolTip\s*\(|\bQToolTip\s*::\s*showText\s*\(")
# An item model's tooltip: what the case of the role returns.
TOOLTIP_ROLE = re.compile(r"\bcase\s+Qt\s*::\s*ToolTipRole\s*:[^;]*?\breturn\b\s*([^;]*);")
MARKUP_READERS = re.compile(r"\b(QMessageBox|QInputDialog|QProgressDialog|QErrorMessage|QTextEdit|QTextBrowser|"
                            r"QStaticText)\b|\b(setHtml|insertHtml|fromHtml)\s*\(")
# A string literal of the blanked text, with its prefix and a user-defined suffix, or the ways of writing one.
LITERAL = re.compile(r'(?:\b(?:u8|u|U|L))?"[^"\n]*"(?:_\w+)?')
LITERAL_CALL = re.compile(r"\b(?:QStringLiteral|QLatin1String|QLatin1StringView|tr|QObject\s*::\s*tr)\s*\(\s*\)")
EMPTY_TEXT = re.compile(r"\bQString\s*\(\s*\)|\{\s*\}")


def programs_own(argument):
    """Whether the argument is made of the program's literals alone: a literal, or literals chosen by a
    condition (cond ? "a" : "b"); any other value (a record's field, .arg() of one) may come from the data."""
    branches = top_level_split(argument, "?")
    choices = [branches[0]] if len(branches) == 1 else [part for branch in branches[1:]
                                                         for part in top_level_split(branch, ":")]
    for choice in choices:
        rest = LITERAL.sub("", choice)
        previous = None
        while previous != rest:
            previous = rest
            rest = EMPTY_TEXT.sub("", LITERAL_CALL.sub("", rest))
        if re.sub(r"[\s()]", "", rest):
            return False
    return True


def check(text):
    """(offset, message) of each place of the blanked text where a text may be read as markup."""
    found = []
    for match in CLASS_HEAD.finditer(text):
        for base in LABEL.finditer(match.group(1)):
            found.append((match.start(1) + base.start(), "class derives from QLabel, which reads its text as markup:"
                                                         " derive from PlainLabel"))
    for match in MADE_LABEL.finditer(text):
        found.append((match.start(), "QLabel made outside the kit reads its text as markup: make a PlainLabel (a"
                                      " MarkupLabel for the program's own markup)"))
    for match in FORMAT.finditer(text):
        ((value, _),) = arguments(text, match.end() - 1)[:1] or (("", 0),)
        if value.strip() != "Qt::PlainText":
            found.append((match.start(), "text format other than Qt::PlainText: show data as typed (a MarkupLabel"
                                          " for the program's own markup)"))
    for match in TOOLTIP.finditer(text):
        given = arguments(text, match.end() - 1)
        index = 1 if "showText" in match.group(0) else 0
        value = given[index][0] if index < len(given) else ""
        if not value.strip().startswith("plainToolTip(") and not programs_own(value):
            found.append((match.start(), "tooltip of a text that may come from the data: pass it through"
                                          " plainToolTip()"))
    for match in TOOLTIP_ROLE.finditer(text):
        value = match.group(1)
        if not value.strip().startswith("plainToolTip(") and not programs_own(value):
            found.append((match.start(), "tooltip of an item that may come from the data: return it through"
                                          " plainToolTip()"))
    for match in MARKUP_READERS.finditer(text):
        line_start = text.rfind("\n", 0, match.start()) + 1
        if text[line_start:match.start()].lstrip().startswith("#include"):
            continue
        what = match.group(1) or match.group(2)
        found.append((match.start(), f"{what} reads its text as markup: show the data in a PlainLabel, a kit dialog"
                                      " or a QPlainTextEdit"))
    return sorted(found)


def in_program(path):
    return path.startswith(("app/", "host/")) and "/tests/" not in path and path not in KIT


def main(paths):
    return report(filter(in_program, paths), check)


if __name__ == "__main__":
    # The paths as arguments, or NUL-separated on the standard input (git ls-files -z).
    sys.exit(main(sys.argv[1:] or [path for path in sys.stdin.read().split("\0") if path]))
