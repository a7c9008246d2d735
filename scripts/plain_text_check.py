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
- a tooltip or a what's-this text (setToolTip, QToolTip::showText, setTabToolTip, setItemToolTip, setWhatsThis, an
  item's setData or setItemData for Qt::ToolTipRole or Qt::WhatsThisRole, what an item model returns in the case of
  either role or in a branch on it) of anything but the program's own literals, unless it is passed through
  plainToolTip();
- a form layout's row (QFormLayout::addRow) of a text other than the program's own literals, which Qt shows in a
  label of its own (a label the program made passes);
- a MarkupLabel's markup (made with it, or set on a name the file binds to one) that puts in a value neither the
  program's own, nor passed through toHtmlEscaped() or made by QString::number(); handed over whole, the markup is in
  a name that says so (markup, view.markup, markupLines.join(…));
- Qt's ready-made dialogs that show their text on the automatic format (QMessageBox, QInputDialog,
  QProgressDialog, QErrorMessage), a QTextEdit or QTextBrowser (which read a set text as markup), a QStaticText (read
  as markup on its default format) and the calls that read markup or markdown outright (setHtml, insertHtml,
  appendHtml, fromHtml, setMarkdown, insertMarkdown).
Exits with 1 when there is any."""

import re
import sys

from cpp_reader import arguments, matching, report, top_level_split

KIT = {"app/core/widgets/plain_label.h", "app/core/widgets/plain_label.cpp"}
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+\w+(?:\s+final)?\s*:([^{;]*)\{")
LABEL = re.compile(r"\bQLabel\b")
# A label made: with new, by make_unique or make_shared, or by value (a variable, a temporary, a base's
# initialiser); not a pointer, a reference, a forward declaration or a name in its scope.
MADE_LABEL = re.compile(r"\bnew\s+QLabel\b|\bmake_(?:unique|shared)\s*<\s*QLabel\s*>|"
                        r"(?<!class )(?<!new )\bQLabel(?:\s+\w+\s*[({;=]|\s*\()")
FORMAT = re.compile(r"\bsetTextFormat\s*\(")
# The calls that set a tooltip or a what's-this text (Qt reads both as markup when they look like it), each with the
# place of the text among its arguments (-1 the last: an item's column or a tab's index may come before it).
TOOLTIPS = {
    re.compile(r"\bsetToolTip\s*\("): (-1, "tooltip"),
    re.compile(r"\bQToolTip\s*::\s*showText\s*\("): (1, "tooltip"),
    re.compile(r"\b(?:setTabToolTip|setItemToolTip)\s*\("): (-1, "tooltip"),
    re.compile(r"\bsetWhatsThis\s*\("): (-1, "what's-this text"),
}
TIP_ROLE = r"Qt\s*::\s*(?:ToolTip|WhatsThis)Role\b"
# An item's data set for one of those roles: the model's, a combo box's or an item's setData (its role first or
# last), a combo box's setItemData.
ROLE_DATA = re.compile(r"\b(setData|setItemData)\s*\(")
# An item model's tooltip: what it returns in the case of the role, or in a branch on it.
TOOLTIP_ROLE = re.compile(r"\bcase\s+" + TIP_ROLE + r"\s*:[^;]*?\breturn\b\s*([^;]*);|"
                          r"\bif\s*\(\s*(?:\w+\s*==\s*" + TIP_ROLE + r"|" + TIP_ROLE + r"\s*==\s*\w+)\s*\)[\s{]*"
                          r"return\b\s*([^;]*);|"
                          r"(?:\w+\s*==\s*" + TIP_ROLE + r"|" + TIP_ROLE + r"\s*==\s*\w+)\s*\)?\s*\?([^;:]*):")
# A form layout's row of a text makes a label of Qt's, which reads it as markup.
FORM_ROW = re.compile(r"\baddRow\s*\(")
MARKUP_READERS = re.compile(r"\b(QMessageBox|QInputDialog|QProgressDialog|QErrorMessage|QTextEdit|QTextBrowser|"
                            r"QStaticText)\b|\b(setHtml|insertHtml|appendHtml|fromHtml|setMarkdown|insertMarkdown)\s*\(")
# A MarkupLabel made (its text comes before its parent), and one bound to a name whose setText sets its markup.
MARKUP_LABEL = re.compile(r"\bMarkupLabel\s*>?\s*(?:\w+\s*)?\(")
MARKUP_LABEL_NAME = re.compile(r"\b(\w+)\s*=\s*(?:\w+\s*\(\s*)*new\s+MarkupLabel\b")
# A string literal of the blanked text, with its prefix and a user-defined suffix, or the ways of writing one.
LITERAL = re.compile(r'(?:\b(?:u8|u|U|L))?"[^"\n]*"(?:_\w+)?')
LITERAL_CALL = re.compile(r"\b(?:QStringLiteral|QLatin1String|QLatin1StringView|tr|QObject\s*::\s*tr)\s*\(\s*\)")
EMPTY_TEXT = re.compile(r"\bQString\s*\(\s*\)|\{\s*\}")
NUMBER = re.compile(r"[-+]?\b\d[\w.']*")
# Where markup takes values in: a literal's arg() of them, and the escape that keeps a value as typed.
ARG = re.compile(r"\.\s*arg\s*\(")
ESCAPED = re.compile(r"\.\s*toHtmlEscaped\s*\(\s*\)$")
NUMBER_TEXT = re.compile(r"QString\s*::\s*number\s*\(")
# Markup made elsewhere, handed over whole in a name that says so (a variable, a member, the pieces of a list
# joined): markup, summaryMarkup, view.markup, markupLines.join(…).
WHOLE_MARKUP = re.compile(r"^(?:\w+\s*(?:\.|->)\s*)*\w*[mM]arkup\w*(?:\s*\.\s*join\s*\([^()]*\))?$")


def programs_own(argument):
    """Whether the argument is made of the program's literals alone: a literal (a number's too), or literals chosen by
    a condition (cond ? "a" : "b"); any other value (a record's field, .arg() of one) may come from the data."""
    branches = top_level_split(argument, "?")
    choices = [branches[0]] if len(branches) == 1 else [part for branch in branches[1:]
                                                         for part in top_level_split(branch, ":")]
    for choice in choices:
        rest = LITERAL.sub("", choice)
        previous = None
        while previous != rest:
            previous = rest
            rest = EMPTY_TEXT.sub("", LITERAL_CALL.sub("", rest))
        if re.sub(r"[\s()]", "", NUMBER.sub("", rest)):
            return False
    return True


def unwrapped(expression):
    """The expression without the blanks and the parentheses around the whole of it."""
    expression = expression.strip()
    while expression.startswith("(") and matching(expression, 0, "(", ")") == len(expression):
        expression = expression[1:-1].strip()
    return expression


def escaped_markup(markup, whole=True):
    """Whether a MarkupLabel's text puts in only escaped values: each arg() of its literals and each piece joined to
    them with + is the program's own, passed through toHtmlEscaped() or a number's QString::number(), or again such
    markup. The text handed over whole may be markup made elsewhere, in a name that says it is markup, whose
    making is not seen here; any other value may come from the data."""
    markup = unwrapped(markup)
    branches = top_level_split(markup, "?")
    if len(branches) > 1:
        return all(escaped_markup(choice, whole) for branch in branches[1:]
                   for choice in top_level_split(branch, ":"))
    pieces = top_level_split(markup, "+")
    if len(pieces) > 1:
        return all(escaped_markup(piece, False) for piece in pieces)
    number = NUMBER_TEXT.match(markup)
    if number and matching(markup, number.end() - 1, "(", ")") == len(markup):
        return True
    if ESCAPED.search(markup) or programs_own(markup) or whole and WHOLE_MARKUP.match(markup):
        return True
    calls = list(ARG.finditer(markup))
    for call in calls:
        if not all(escaped_markup(value, False) for value, _ in arguments(markup, call.end() - 1)):
            return False
    return bool(calls) and programs_own(markup[:calls[0].start()]) and \
        matching(markup, calls[-1].end() - 1, "(", ")") == len(markup)


def role_data_value(call, given):
    """The value that a setData or setItemData call sets for a tooltip's or a what's-this role, or None for
    another role."""
    roles = [index for index, (value, _) in enumerate(given) if re.search(TIP_ROLE, value)]
    if not roles:
        return None
    if call == "setItemData" or len(given) > 2:
        return given[1][0]
    return given[1 - roles[0]][0] if len(given) == 2 else ""


def plain_tip(value):
    return value.strip().startswith("plainToolTip(") or programs_own(value)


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
    for pattern, (index, what) in TOOLTIPS.items():
        for match in pattern.finditer(text):
            given = arguments(text, match.end() - 1)
            value = given[index][0] if -len(given) <= index < len(given) else ""
            if not plain_tip(value):
                found.append((match.start(), f"{what} of a text that may come from the data: pass it through"
                                              " plainToolTip()"))
    for match in ROLE_DATA.finditer(text):
        value = role_data_value(match.group(1), arguments(text, match.end() - 1))
        if value is not None and not plain_tip(value):
            found.append((match.start(), "tooltip of an item that may come from the data: set it through"
                                          " plainToolTip()"))
    for match in TOOLTIP_ROLE.finditer(text):
        value = next(group for group in match.groups() if group is not None)
        if not plain_tip(value):
            found.append((match.start(), "tooltip of an item that may come from the data: return it through"
                                          " plainToolTip()"))
    for match in FORM_ROW.finditer(text):
        given = arguments(text, match.end() - 1)
        label = given[0][0].strip()
        pointer = re.compile(r"\*\s*" + re.escape(label) + r"\s*[=;,)]") if re.fullmatch(r"\w+", label) else None
        if len(given) > 1 and not programs_own(label) and not label.startswith("new ") and \
                not (pointer and pointer.search(text)):
            found.append((match.start(), "form row of a text that may come from the data makes a label that reads"
                                          " it as markup: give the row a PlainLabel"))
    for match in MARKUP_LABEL.finditer(text):
        given = arguments(text, match.end() - 1)
        if len(given) > 1 and not escaped_markup(given[0][0]):
            found.append((match.start(), "MarkupLabel of a value that may come from the data: put it in with"
                                          " toHtmlEscaped()"))
    for name in set(MARKUP_LABEL_NAME.findall(text)):
        for match in re.finditer(r"(?<![\w.>])" + name + r"\s*(?:->|\.)\s*setText\s*\(", text):
            if not escaped_markup(arguments(text, match.end() - 1)[0][0]):
                found.append((match.start(), "MarkupLabel of a value that may come from the data: put it in with"
                                              " toHtmlEscaped()"))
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
