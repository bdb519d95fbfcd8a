#!/usr/bin/env python3
"""Checks that the Windows read-me's table of messages holds every message the program can show.

usage: scripts/check_messages.py [READ-ME [TEXTS-HEADER [SOURCE-FOLDER]]]
       (defaults: docs/release-readme.txt, src/core/texts.h, src)

The messages are read from the code each time, so a new one is caught:
  - every text of the texts header, except the few that are no message (NOT_MESSAGES);
  - the program's own English texts in the code (a wide literal handed to an error or a box, or
    any wide literal that reads like a sentence): what reaches the user when a window cannot be
    made or a failure has no text of ours;
  - the system's texts (FormatMessage) for the error codes the program asks Windows to word, in
    the words of an English Windows (SYSTEM_TEXTS): a code without its words here fails.

A message is found when its words stand, in order, in the read-me's "Messages" section, with
line breaks and indents counted as one space, each %s as a <placeholder>, a text cut short where
the code adds to it as a <placeholder> after it, and the full stop the error box adds
(core/error_text: one is added when the last character is greater than '.').
"""
import pathlib
import re
import sys

# Texts of the header that are not messages: the boxes' caption, the version label's parts, the
# names screen readers give the text fields.
NOT_MESSAGES = {"kTitle", "kVersionUnknown", "kVersionLabel", "kNoteName", "kInformationName"}

# What FormatMessage gives for the codes the program has worded by the system, on an English
# Windows (the error box shows them in the language of the system).
SYSTEM_TEXTS = {
    "ERROR_NOT_ENOUGH_MEMORY": "Not enough memory resources are available to process this command.",
    "ERROR_INTERNAL_ERROR": "An internal error occurred.",
}

STRING = r'"(?:[^"\\\n]|\\.)*"'


def c_string(literals):
    """The bytes of adjacent C string literals, escapes resolved, as UTF-8 text."""
    simple = {"n": b"\n", "r": b"\r", "t": b"\t", "\\": b"\\", '"': b'"', "'": b"'", "0": b"\0"}
    out = bytearray()
    for lit in re.findall(STRING, literals):
        body = lit[1:-1]
        i = 0
        while i < len(body):
            if body[i] != "\\":
                out += body[i].encode()
                i += 1
            elif body[i + 1] == "x":
                digits = re.match(r"[0-9A-Fa-f]+", body[i + 2:]).group(0)
                out.append(int(digits, 16))
                i += 2 + len(digits)
            else:
                out += simple[body[i + 1]]
                i += 2
    return out.decode("utf-8")


def header_texts(path):
    text = path.read_text(encoding="utf-8")
    found = []
    for m in re.finditer(r"inline\s+constexpr\s+(?:char|wchar_t)\s+(k\w+)\[\]\s*=\s*((?:L?" + STRING + r"\s*)+);",
                         text):
        if m.group(1) not in NOT_MESSAGES:
            found.append((f"{path}: {m.group(1)}", c_string(m.group(2).replace('L"', '"'))))
    if not found:
        sys.exit(f"check_messages: no texts found in {path}")
    return found


def code_texts(folder):
    """The program's own wide literals that reach the user, and the system texts it asks for."""
    found, failures = [], []
    sentence = re.compile(r'L(' + STRING + r')(\s*\+)?')
    for path in sorted(pathlib.Path(folder).rglob("*")):
        if path.suffix not in (".cpp", ".h") or path.name in ("texts.h", "contract.h"):
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if line.lstrip().startswith("//"):
                continue
            shown = re.search(r"\b(Error|ShowError|ShowNotice|ShowBox|MessageBoxW)\s*\(", line)
            for m in sentence.finditer(line):
                words = c_string(m.group(1))
                if shown or re.match(r"[A-Z][a-z]+ ", words):
                    found.append((f"{path}:{number}", words + ("%s" if m.group(2) else "")))
            for code in re.findall(r"\bSystemMessage\s*\(\s*(\w+)\s*\)", line):
                if code in SYSTEM_TEXTS:
                    found.append((f"{path}:{number}: FormatMessage({code})", SYSTEM_TEXTS[code]))
                else:
                    failures.append(f"{path}:{number}: the system's words for {code} are not known to "
                                    "scripts/check_messages.py (SYSTEM_TEXTS)")
    return found, failures


def messages_section(path):
    """The "Messages" section: from its heading to the next heading (a line of dashes below)."""
    lines = path.read_text(encoding="utf-8-sig").splitlines()
    heads = [i - 1 for i in range(1, len(lines)) if re.fullmatch(r"-{3,}", lines[i]) and lines[i - 1].strip()]
    starts = [i for i in heads if lines[i].strip() == "Messages"]
    if not starts:
        sys.exit(f"check_messages: {path} has no section \"Messages\"")
    later = [i for i in heads if i > starts[0]]
    body = lines[starts[0] + 2:later[0] if later else len(lines)]
    return " ".join(" ".join(body).split())


def pattern(text):
    """The message as the box shows it, as a pattern over the whitespace-normalised section."""
    shown = text + "." if text and ord(text[-1]) > ord(".") and not text.endswith("%s") else text
    parts = [re.escape(" ".join(p.split(" "))) for p in shown.split("%s")]
    placeholder = r"<[^<>]+>"
    tail = r"\.?" if text.endswith("%s") else ""  # what the code adds ends in a full stop then
    return re.compile(placeholder.join(parts) + tail)


def main(argv):
    readme = pathlib.Path(argv[1] if len(argv) > 1 else "docs/release-readme.txt")
    header = pathlib.Path(argv[2] if len(argv) > 2 else "src/core/texts.h")
    folder = pathlib.Path(argv[3] if len(argv) > 3 else "src")
    section = messages_section(readme)
    texts = header_texts(header)
    more, failures = code_texts(folder)
    texts += more
    for where, text in texts:
        if not pattern(text).search(section):
            shown = pattern(text).pattern.replace("\\", "")
            failures.append(f"{where}: not in the table of {readme}: {text!r} (looked for: {shown})")
    for f in failures:
        print(f"check_messages: {f}", file=sys.stderr)
    if failures:
        return 1
    print(f"check_messages: all {len(texts)} messages are in the table of {readme}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
