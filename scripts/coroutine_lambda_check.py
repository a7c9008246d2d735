#!/usr/bin/env python3
"""Lists every coroutine lambda that captures: a lambda whose own body (not a lambda nested in it) awaits or
returns with co_await, co_return or co_yield, and whose capture list is not empty. Such a closure is the
caller's, not the coroutine's: whoever held the lambda may have dropped it while the coroutine waited, and a
read of a capture after the await then reads freed memory. A coroutine lambda takes what it uses as parameters.

Prints "path:line: coroutine lambda captures [...]" for each and exits with 1 when there is any."""

import re
import sys
from pathlib import Path

COROUTINE_WORD = re.compile(r"\bco_(await|return|yield)\b")
# What may stand between a lambda's parameters and its body: specifiers, then a trailing return type.
SPECIFIERS = re.compile(r"\s*((mutable|constexpr|consteval|noexcept)\b|->|$)")
# The characters after which a '[' opens a lambda rather than indexes or subscripts.
LAMBDA_BEFORE = set("(,={};:?!&|<>+-*/%^~") | {""}


def blank_comments_and_strings(text):
    """The text with comments, character and string literals (raw ones too) turned to spaces, newlines kept."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == '"' and re.search(r"(?:\bu8|\bu|\bU|\bL)?R$", text[max(0, i - 3):i]) and (
                i < 1 or text[i - 1] == "R"):
            match = re.match(r'"([^()\\\s]{0,16})\(', text[i:])
            if not match:
                out.append(c)
                i += 1
                continue
            closing = ")" + match.group(1) + '"'
            end = text.find(closing, i + match.end())
            end = n if end < 0 else end + len(closing)
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:end]))
            i = end
        elif c in "\"'":
            if c == "'" and re.search(r"\b\d\w*$", text[max(0, i - 64):i]):
                # A digit separator (1'000, 0xFF'FF), not a character literal (u'(' is one).
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            end = min(j + 1, n)
            out.append(c + " " * (end - i - 2) + c if end - i >= 2 else text[i:end])
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def matching(text, start, opening, closing):
    """The index just past the bracket that closes the one at start."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == opening:
            depth += 1
        elif text[i] == closing:
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def previous_token(text, index):
    j = index - 1
    while j >= 0 and text[j].isspace():
        j -= 1
    if j < 0:
        return ""
    if text[j].isalnum() or text[j] == "_":
        k = j
        while k >= 0 and (text[k].isalnum() or text[k] == "_"):
            k -= 1
        return text[k + 1:j + 1]
    return text[j]


def lambda_at(text, index):
    """(captures, body start, body end) of the lambda whose introducer opens at index, or None."""
    if text.startswith("[[", index) or index > 0 and text[index - 1] == "[":
        return None
    before = previous_token(text, index)
    if before not in LAMBDA_BEFORE and before not in ("return", "co_return", "co_await", "co_yield"):
        return None
    introducer_end = matching(text, index, "[", "]")
    captures = text[index + 1:introducer_end - 1]
    i = introducer_end
    while i < len(text) and text[i].isspace():
        i += 1
    if text.startswith("<", i):
        i = matching(text, i, "<", ">")
        while i < len(text) and text[i].isspace():
            i += 1
    if text.startswith("(", i):
        i = matching(text, i, "(", ")")
    if not text.startswith("{", i) and not SPECIFIERS.match(text, i):
        return None
    # Up to the body, past brackets and parentheses of a noexcept or a return type.
    depth = 0
    while i < len(text):
        c = text[i]
        if c in "(<":
            depth += 1
        elif c in ")>" and text[i - 1] != "-":
            depth -= 1
            if depth < 0:
                return None
        elif depth == 0 and c in ";,=":
            return None
        elif depth == 0 and c == "{":
            return captures, i, matching(text, i, "{", "}")
        i += 1
    return None


def check(text):
    """(offset, captures) of each coroutine lambda with captures in the blanked text."""
    found = []

    def walk(start, end):
        """Whether the text between start and end, lambdas nested in it left out, is a coroutine's; records the
        lambdas met on the way."""
        own = False
        i = start
        while i < end:
            if text[i] == "[":
                met = lambda_at(text, i)
                if met:
                    captures, body_start, body_end = met
                    if walk(body_start + 1, body_end - 1) and captures.strip():
                        found.append((i, " ".join(captures.split())))
                    i = body_end
                    continue
            match = COROUTINE_WORD.match(text, i) if text[i] == "c" else None
            if match and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
                own = True
                i = match.end()
                continue
            i += 1
        return own

    walk(0, len(text))
    return found


def report(paths, findings):
    """Prints "path:line: message" for each (offset, message) that findings gives for a file's blanked text;
    answers the exit status, 1 when there is any."""
    failures = 0
    for path in paths:
        text = blank_comments_and_strings(Path(path).read_text(encoding="utf-8", errors="replace"))
        for offset, message in findings(text):
            print(f"{path}:{text.count(chr(10), 0, offset) + 1}: {message}")
            failures += 1
    return 1 if failures else 0


def main(paths):
    return report(paths, lambda text: [(offset, f"coroutine lambda captures [{captures}]")
                                       for offset, captures in check(text)])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
