"""The texts of the program's boxes for the Python suites, read from box_texts.h beside this
file, so that every suite expects exactly the same texts.

    import box_texts
    box_texts.TEXTS["trash_welcome_text"]
    box_texts.summary_text(["Empty folders removed"])
"""

import os
import re

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "box_texts.h")

_ESCAPES = {"r": "\r", "n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'", "0": "\0"}


def _unescape(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        e = body[i + 1]
        if e == "u":
            out.append(chr(int(body[i + 2:i + 6], 16)))
            i += 6
        elif e == "U":
            out.append(chr(int(body[i + 2:i + 10], 16)))
            i += 10
        else:
            out.append(_ESCAPES[e])
            i += 2
    return "".join(out)


def load(path=HEADER):
    """{name: text} for every `inline constexpr std::u16string_view NAME = u"..." u"...";`."""
    with open(path, encoding="utf-8") as f:
        source = f.read()
    texts = {}
    for m in re.finditer(r"std::u16string_view\s+(\w+)\s*=\s*((?:\s*u\"(?:[^\"\\]|\\.)*\")+)\s*;", source):
        parts = re.findall(r"u\"((?:[^\"\\]|\\.)*)\"", m.group(2))
        texts[m.group(1)] = "".join(_unescape(p) for p in parts)
    return texts


TEXTS = load()


def summary_text(lines):
    """The summary box's text for the lines in the order the box lists them."""
    if not lines:
        return TEXTS["nothing_done_text"]
    return TEXTS["summary_head"] + "".join(f"- {line}\r\n" for line in lines) + TEXTS["summary_end"]
