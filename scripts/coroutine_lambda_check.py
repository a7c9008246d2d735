#!/usr/bin/env python3
"""Lists every coroutine lambda that captures: a lambda whose own body (not a lambda nested in it) awaits or
returns with co_await, co_return or co_yield, and whose capture list is not empty. Such a closure is the
caller's, not the coroutine's: whoever held the lambda may have dropped it while the coroutine waited, and a
read of a capture after the await then reads freed memory. A coroutine lambda takes what it uses as parameters.

Lists as well every braced initialiser in what a co_await awaits (an argument or a temporary, `{...}` or
`T{...}`, designated or not): GCC 12 may destroy such a temporary twice, so it is a named local before the await.
The bodies of lambdas written there are their own functions and are left out.

Prints "path:line: coroutine lambda captures [...]" or "path:line: braced temporary awaited [...]" for each and
exits with 1 when there is any."""

import re
import sys

from cpp_reader import matching, previous_token, report

COROUTINE_WORD = re.compile(r"\bco_(await|return|yield)\b")
# What may stand between a lambda's parameters and its body: specifiers, then a trailing return type.
SPECIFIERS = re.compile(r"\s*((mutable|constexpr|consteval|noexcept)\b|->|$)")
# The characters after which a '[' opens a lambda rather than indexes or subscripts.
LAMBDA_BEFORE = set("(,={};:?!&|<>+-*/%^~") | {""}
AWAIT = re.compile(r"\bco_await\b")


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
        while i < len(text) and text[i].isspace():
            i += 1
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


def braced_temporaries(text):
    """(offset, braces) of each braced initialiser in the operand of a co_await of the blanked text: up to the
    end of its expression (a ';', ',', '?' or ':' outside brackets, or the bracket that closes around it)."""
    found = []
    for match in AWAIT.finditer(text):
        depth = 0
        i = match.end()
        while i < len(text):
            c = text[i]
            if c == "[" and (met := lambda_at(text, i)):
                i = met[2]
                continue
            if c == "{":
                end = matching(text, i, "{", "}")
                found.append((i, " ".join(text[i:end].split())))
                i = end
                continue
            if c in "([":
                depth += 1
            elif c in ")]}":
                depth -= 1
                if depth < 0:
                    break
            elif depth == 0 and (c in ";,?" or c == ":" and not text.startswith("::", i - 1) and
                                 not text.startswith("::", i)):
                break
            i += 1
    return found


def findings(text):
    return sorted([(offset, f"coroutine lambda captures [{captures}]") for offset, captures in check(text)] +
                  [(offset, f"braced temporary awaited {braces}: name it before the co_await")
                   for offset, braces in braced_temporaries(text)])


def main(paths):
    return report(paths, findings)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
