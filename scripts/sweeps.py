"""What the sweeps over the sample scripts share: a script split into the
commands it types, and drawings compared by their DXF groups.

A command is what the script types at the host's idle prompt, itself or
through a window it clicks (every line cadhost echoes as "命令: ..."): it
starts at the script's entry during which the host echoed it (with the answer
lines, @answer, @file ..., right before that entry) and runs up to the next
command's start (its answers, the windows it drives). A run of the script
with a marker line before every entry (marked()) tells which entry the host
echoed each command in.

Drawings are compared by their DXF groups, every object as a whole and in any
order within its section, the header's variables with them, the handles left
out (a failed and undone command uses handles), and so the handle seed, and
the header's dates.

Run as a program it serves the locked-layer sweep (tests/LockedLayers_test.cpp):

    sweeps.py mark SCRIPT MARKED
        writes SCRIPT with the panel's dump before every entry and at its end
    sweeps.py refused SCRIPT OUTPUT TEXT
        for each command of SCRIPT's marked run (OUTPUT) that printed TEXT
        after its echo, prints its first line and the line after its end
        (0-based lines of SCRIPT), one command a line
    sweeps.py same A B
        exits 0 when drawings A and B hold the same header, entities,
        records, dictionaries and objects; else prints what differs and
        exits 1 (2 when one is missing)
"""
import os
import re
import sys

ANSWERS = ("@answer", "@file", "@folder", "@popup", "@color", "@font")
ECHO = r"^命令: (.*)$"

# The marker of the locked-layer sweep: the panel is open in every run and no
# sample dumps it.
PANEL_MARK = ("@dlg Ctamberdlg dump", r"^\[window\] Ctamberdlg ")


def block_starts(lines):
    """The lines a marker may stand before: every entry but comments, answer
    lines' entries (the marker goes before their answers, which belong to the
    line after them) and @break (taken only while it waits next)."""
    starts, i = [], 0
    while i < len(lines):
        j = i
        while j < len(lines) and lines[j].strip().startswith(ANSWERS + (";",)):
            j += 1
        if j < len(lines) and not lines[j].strip().startswith("@break"):
            starts.append(i)
        i = j + 1
    return starts


def marked(lines, marker):
    """The script with the marker line before every block and at its end."""
    starts = set(block_starts(lines))
    out = []
    for i, line in enumerate(lines):
        if i in starts:
            out.append(marker)
        out.append(line)
    out.append(marker)
    return out


def commands_of(lines, out, mark):
    """The commands of a marked run of the script, whose output is out and
    whose marker prints a line matching mark (a group 1 in it: a count, added
    to the command): each block in whose output the host echoed a typed command
    ("命令: ...", a line of the script or one a window typed) starts a command,
    which runs to the next. [(start, end, label, count, the line of its entry,
    the block where it starts)]; None when the run did not reach every marker."""
    starts = block_starts(lines)
    marks = list(re.finditer(mark, out, re.M))
    if len(marks) != len(starts) + 1:
        return None
    commands = []
    for b, at in enumerate(starts):
        segment = out[marks[b].end():marks[b + 1].start()]
        typed = [t.strip() for t in re.findall(ECHO, segment, re.M)]
        count = int(marks[b + 1].group(1)) if marks[b + 1].re.groups else 0
        if typed:
            entry = at
            while lines[entry].strip().startswith(ANSWERS + (";",)):
                entry += 1
            commands.append([at, None, " + ".join(typed), count, entry, b])
        elif commands:
            commands[-1][3] += count
    for k, c in enumerate(commands):
        c[1] = commands[k + 1][0] if k + 1 < len(commands) else len(lines)
    return [tuple(c) for c in commands]


def refused_commands(lines, out, mark, text):
    """The commands of a marked run that printed text: for each place it was
    printed, the command of the last echo before it (in its order, once)."""
    commands = commands_of(lines, out, mark)
    if commands is None:
        raise ValueError("the run did not reach every marker")
    marks = [m.start() for m in re.finditer(mark, out, re.M)]
    echoes = [m.start() for m in re.finditer(ECHO, out, re.M)]
    by_block = {c[5]: c for c in commands}
    found = []
    for m in re.finditer(re.escape(text), out):
        echo = [e for e in echoes if e < m.start()]
        if not echo:
            raise ValueError("no command echoed before " + text)
        block = sum(1 for k in marks if k < echo[-1]) - 1
        command = by_block.get(block)
        if command is None:
            raise ValueError("the echo before %s is in no block of the script" % text)
        if command not in found:
            found.append(command)
    return found


HANDLE_CODES = set([5, 105, 1005] + list(range(320, 370)) + list(range(390, 400)) + [480, 481])
# Header variables that differ between two runs of the same acts: the handle
# seed (handles are not given back) and the dates.
UNJUDGED_HEADER = {b"$HANDSEED", b"$TDCREATE", b"$TDUCREATE", b"$TDUPDATE", b"$TDUUPDATE", b"$TDINDWG",
                   b"$TDUSRTIMER"}


def drawing_key(path):
    """The drawing's groups: per section, the multiset of its objects, each
    object's groups without handles."""
    if not path:
        return None
    with open(path, "rb") as f:
        raw = f.read().splitlines()
    sections = {}
    section, obj, objects = None, [], None
    unjudged = False  # inside a header variable left out
    for i in range(0, len(raw) - 1, 2):
        code = int(raw[i].strip() or b"0")
        value = raw[i + 1].rstrip()
        if section == b"HEADER" and code == 9:
            unjudged = value in UNJUDGED_HEADER
        elif code == 0:
            unjudged = False
        if unjudged or code in HANDLE_CODES:
            continue
        if code == 0:
            if objects is not None and obj:
                objects.append(tuple(obj))
            obj = []
            if value == b"SECTION":
                objects = None
            elif value == b"ENDSEC":
                objects = None
                section = None
                continue
        if code == 2 and objects is None and section is None and obj == [(0, b"SECTION")]:
            section = value
            objects = sections.setdefault(section, [])
            obj = []
            continue
        obj.append((code, value))
    return {k: sorted(v) for k, v in sections.items()}


def drawing_difference(a, b):
    """What differs between two drawings' groups: the sections, the header's
    variables by name."""
    parts = []
    for section in sorted(set(a or {}) | set(b or {})):
        x, y = (a or {}).get(section, []), (b or {}).get(section, [])
        if x == y:
            continue
        if section == b"HEADER" and len(x) == len(y) == 1:
            names = lambda groups: {groups[i][1]: groups[i + 1:i + 2] for i in range(len(groups))
                                    if groups[i][0] == 9}
            nx, ny = names(x[0]), names(y[0])
            parts.append("HEADER " + " ".join(sorted(n.decode() for n in set(nx) | set(ny)
                                                     if nx.get(n) != ny.get(n))))
        else:
            parts.append("%s %+d objects" % (section.decode(), len(x) - len(y)) if len(x) != len(y)
                         else section.decode())
    return ", ".join(parts)


def judged(key):
    """A drawing's groups as compared: all of them (the header's handle seed
    and dates are left out when read)."""
    return dict(key or {})


def main(args):
    if len(args) == 3 and args[0] == "mark":
        with open(args[1], encoding="utf-8") as f:
            lines = f.read().splitlines()
        with open(args[2], "w", encoding="utf-8") as f:
            f.write("\n".join(marked(lines, PANEL_MARK[0])) + "\n")
        return 0
    if len(args) == 4 and args[0] == "refused":
        with open(args[1], encoding="utf-8") as f:
            lines = f.read().splitlines()
        with open(args[2], encoding="utf-8", errors="replace") as f:
            out = f.read()
        try:
            for c in refused_commands(lines, out, PANEL_MARK[1], args[3]):
                print(c[0], c[1], c[2])
        except ValueError as e:
            print("sweeps.py refused: %s" % e)
            return 2
        return 0
    if len(args) == 3 and args[0] == "same":
        missing = [p for p in args[1:] if not os.path.isfile(p)]
        if missing:
            print("sweeps.py same: no drawing %s" % ", ".join(missing))
            return 2
        a, b = drawing_key(args[1]), drawing_key(args[2])
        if judged(a) == judged(b):
            return 0
        print(drawing_difference(judged(a), judged(b)))
        for section in sorted(set(judged(a)) | set(judged(b))):
            x, y = judged(a).get(section, []), judged(b).get(section, [])
            for mine, other, side in ((x, y, "A"), (y, x, "B")):
                for obj in [o for o in mine if o not in other][:3]:
                    text = " ".join("%d=%s" % (c, v.decode("gbk", "replace")) for c, v in obj)
                    print("only in %s: %s %s" % (side, section.decode(), text[:400]))
        return 1
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
