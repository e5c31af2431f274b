"""The texts of the program's boxes, read from tests/support/box_texts.h, so that this suite
expects exactly what the other suites expect."""

import os
import re

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "box_texts.h")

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
