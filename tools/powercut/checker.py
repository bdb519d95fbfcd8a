#!/usr/bin/env python3
"""Builds every crash state of a recorded trace (see recorder.c) under two models of a power cut
and checks that every text that existed before the save is whole in some file after every cut.

Models:
  a  metadata (create, rename, link, unlink, truncate) is durable in the order it was made; a
     file's bytes are durable only up to its last fsync: each write after it is there, lost, or
     zeros over the size the metadata gave.
  b  as a, and a new directory entry (create, rename target, link) is durable only once its
     folder has been fsynced after it: until then each may be there or not, in any combination.

Texts that must survive, taken at the trace's mark (the driver's lookup of ".pcmark-LABEL"):
  - the note (NOTE, default /Pinslate.txt): where it exists, it holds its content then or a newer
    version that was made whole (what a file held when it was renamed onto the note); where it
    is gone, its content then is whole in some other file;
  - with --keep, the note's content at the mark must itself be whole in some file (another
    program's version, a cleared text, an unread note that the save must keep beside the note).
A crash state whose note name still leads to the file it led to at the mark is what the other
writers alone left: a text missing there was lost by its writer, not by the save.

  checker.py TRACE [--mark LABEL] [--keep] [--note NAME] [--name SCENARIO] [--expect pass|fail]
Prints one row per model; exits 1 when any state lost a text (0 with --expect fail when the
trace lost one under some model, as a planted saver must).
"""
import argparse
import hashlib
import itertools
import os
import re
import sys

MAX_VARIANTS = 1 << 14


def unescape(name):
    return re.sub(r"%([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def parse(path):
    ops = []
    with open(path, encoding="ascii", errors="replace") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 3 or not parts[0].isdigit():
                continue
            who, kind, args = parts[1], parts[2], parts[3:]
            op = {"who": who, "kind": kind}
            if kind == "init":
                op.update(ino=int(args[0]), name=unescape(args[1]),
                          data=None if args[2] == "-" else bytes.fromhex(args[2]) if len(args) > 2 else b"")
            elif kind == "create" or kind == "mkdir":
                op.update(ino=int(args[0]), name=unescape(args[1]))
            elif kind == "write":
                op.update(ino=int(args[0]), off=int(args[1]), data=bytes.fromhex(args[3]))
            elif kind == "trunc":
                op.update(ino=int(args[0]), size=int(args[1]))
            elif kind == "fsync":
                op.update(ino=int(args[0]))
            elif kind == "fsyncdir":
                op.update(name=unescape(args[0]))
            elif kind == "rename":
                op.update(ino=int(args[0]), src=unescape(args[1]), name=unescape(args[2]))
            elif kind == "link":
                op.update(ino=int(args[0]), src=unescape(args[1]), name=unescape(args[2]))
            elif kind == "unlink":
                op.update(ino=int(args[0]), name=unescape(args[1]))
            elif kind in ("mark", "rmdir"):
                op.update(name=unescape(args[0]))
            elif kind == "setattr":
                pass
            else:
                raise SystemExit(f"{path}: unknown operation {kind!r}")
            ops.append(op)
    return ops


def parent(name):
    d = os.path.dirname(name)
    return d if d else "/"


NAMESPACE = ("create", "rename", "link", "unlink", "mkdir", "rmdir")
NEW_ENTRY = ("create", "rename", "link")


def names_after(ops, k, dropped):
    """The folder's names (name -> inode) after ops[:k], without the new entries in dropped."""
    names = {}
    for i in range(k):
        op = ops[i]
        kind = op["kind"]
        if kind == "init":
            names[op["name"]] = op["ino"]
        elif kind not in NAMESPACE or i in dropped:
            continue
        elif kind in ("create", "mkdir"):
            names[op["name"]] = op["ino"]
        elif kind == "rename":
            if names.get(op["src"]) == op["ino"]:
                del names[op["src"]]
                names[op["name"]] = op["ino"]
        elif kind == "link":
            if names.get(op["src"]) == op["ino"]:
                names[op["name"]] = op["ino"]
        elif kind in ("unlink", "rmdir"):
            names.pop(op["name"], None)
    return names


def content(ops, k, ino, variant):
    """The bytes of inode ino after ops[:k]: variant 'all' has every write, 'lost' only those up
    to its last fsync, 'zeros' the later ones as zeros."""
    last_sync = -1
    for i in range(k):
        if ops[i]["kind"] == "fsync" and ops[i]["ino"] == ino:
            last_sync = i
    data = bytearray()
    for i in range(k):
        op = ops[i]
        if op.get("ino") != ino:
            continue
        if op["kind"] == "init":
            data = bytearray(op["data"] or b"")
        elif op["kind"] == "trunc":
            del data[op["size"]:]
            data.extend(bytes(max(0, op["size"] - len(data))))
        elif op["kind"] == "write":
            if i > last_sync and variant == "lost":
                continue
            chunk = op["data"] if i < last_sync or variant == "all" else bytes(len(op["data"]))
            end = op["off"] + len(chunk)
            if len(data) < end:
                data.extend(bytes(end - len(data)))
            data[op["off"]:end] = chunk
    return bytes(data)


def pending(ops, k):
    """Inodes with writes after their last fsync within ops[:k]."""
    last_sync, last_write = {}, {}
    for i in range(k):
        op = ops[i]
        if op["kind"] == "fsync":
            last_sync[op["ino"]] = i
        elif op["kind"] == "write":
            last_write[op["ino"]] = i
    return sorted(ino for ino, w in last_write.items() if w > last_sync.get(ino, -1))


def undecided(ops, k):
    """Indexes of new entries within ops[:k] whose folder was not fsynced after them."""
    out = []
    for i in range(k):
        if ops[i]["kind"] in NEW_ENTRY:
            folder = parent(ops[i]["name"])
            if not any(ops[j]["kind"] == "fsyncdir" and ops[j]["name"] in (folder, folder.rstrip("/") or "/")
                       for j in range(i + 1, k)):
                out.append(i)
    return out


def subsets(items):
    if len(items) <= 14:
        for r in range(len(items) + 1):
            yield from itertools.combinations(items, r)
    else:
        # Too many to try all: none, each alone, each but one, all.
        yield ()
        for x in items:
            yield (x,)
            yield tuple(y for y in items if y != x)
        yield tuple(items)


def check(ops, args):
    marks = [i for i, op in enumerate(ops) if op["kind"] == "mark" and op["name"] == args.mark]
    if not marks:
        raise SystemExit(f"{args.trace}: no mark {args.mark!r}")
    start = marks[0]
    note = args.note
    at_mark = names_after(ops, start, ())
    note_ino = at_mark.get(note)
    note_text = content(ops, start, note_ino, "all") if note_ino is not None else None
    # Newer versions of the note made whole by the save: what a file held when it was renamed
    # onto the note's name.
    versions = set()
    if note_text is not None:
        versions.add(note_text)
    for i in range(start, len(ops)):
        if ops[i]["kind"] == "rename" and ops[i]["name"] == note:
            versions.add(content(ops, i, ops[i]["ino"], "all"))
    if args.keep and note_text is None:
        raise SystemExit(f"{args.trace}: --keep, but there was no note at the mark")

    rows = []
    for model in ("a", "b"):
        states = violations = 0
        first = None
        for k in range(start, len(ops) + 1):
            if ops[k - 1]["kind"] == "mark" and k - 1 != start:
                continue
            inos = pending(ops, k)
            cache = {}

            def bytes_of(ino, variant):
                if (ino, variant) not in cache:
                    cache[(ino, variant)] = content(ops, k, ino, variant)
                return cache[(ino, variant)]

            drops = list(subsets(undecided(ops, k))) if model == "b" else [()]
            seen = set()
            for dropped in drops:
                names = names_after(ops, k, set(dropped))
                live = [ino for ino in inos if ino in names.values()]
                for choice in itertools.islice(itertools.product(("all", "lost", "zeros"), repeat=len(live)),
                                               MAX_VARIANTS):
                    pick = dict(zip(live, choice))
                    files = {n: bytes_of(ino, pick.get(ino, "all")) for n, ino in names.items()}
                    key = hashlib.sha256(repr(sorted(files.items())).encode()).digest()
                    if key in seen:
                        continue
                    seen.add(key)
                    states += 1
                    if names.get(note) == note_ino:
                        continue  # nothing the save did is visible under the note's name
                    held = set(files.values())
                    lost = None
                    if note in files:
                        if files[note] not in versions:
                            lost = f"the note is torn ({len(files[note])} bytes, no version it had)"
                    elif note_text is not None and note_text not in held:
                        lost = f"the note is gone and its text ({len(note_text)} bytes) in no file"
                    if lost is None and args.keep and note_text not in held:
                        lost = f"the kept text ({len(note_text)} bytes) in no file"
                    if lost:
                        violations += 1
                        if first is None:
                            first = (f"cut after op {k} ({describe(ops[k - 1])}): {lost}; files: " +
                                     ", ".join(f"{n} {len(b)} bytes" for n, b in sorted(files.items())
                                               if not n.lower().endswith(".exe")))
        rows.append((model, len(ops) + 1 - start, states, violations, first))
    return rows


def describe(op):
    return " ".join(str(op[k]) for k in ("who", "kind", "src", "name") if k in op)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("trace")
    p.add_argument("--mark", default="save")
    p.add_argument("--keep", action="store_true")
    p.add_argument("--note", default="/Pinslate.txt")
    p.add_argument("--name", default=None)
    p.add_argument("--expect", choices=("pass", "fail"), default="pass")
    args = p.parse_args()
    ops = parse(args.trace)
    rows = check(ops, args)
    name = args.name or os.path.basename(args.trace)
    lost = False
    for model, cuts, states, violations, first in rows:
        print(f"| {name} | {model} | {cuts} | {states} | {violations} |")
        if first:
            print(f"  model {model}, first: {first}", file=sys.stderr)
        lost = lost or violations > 0
    if args.expect == "fail":
        if not lost:
            print(f"{name}: a planted saver lost nothing under either model", file=sys.stderr)
        return 0 if lost else 1
    return 1 if lost else 0


if __name__ == "__main__":
    sys.exit(main())
