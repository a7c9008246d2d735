"""The reading of C++ that the format step's checks share: the text with its comments and literals blanked (so that
a comment or a string spelling code counts for nothing, offsets and lines kept), its brackets matched, a call's
arguments split, and the findings of a check printed as "path:line: message"."""

import re
from pathlib import Path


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


def arguments(text, open_paren):
    """The top-level arguments of the call whose parenthesis opens at open_paren, and the offset of each."""
    end = matching(text, open_paren, "(", ")") - 1
    found, depth, start = [], 0, open_paren + 1
    for i in range(open_paren + 1, end):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            found.append((text[start:i], start))
            start = i + 1
    found.append((text[start:end], start))
    return found


def top_level_split(text, separator):
    """The text cut at each separator outside brackets."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == separator and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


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
