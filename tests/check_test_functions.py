#!/usr/bin/env python3
"""Checks that no test function is lost.

A test function that moc does not see (a raw string it misreads, a slot
outside the slots section) is not in its program's -functions list, and
nothing runs it: its program passes without it. Each data function foo_data()
in a test program's sources needs foo() in that program's list (so a helper
that adds the rows of several data functions is not named like one); a data
function in a source of no test program is lost with its file. For a program
whose runs are CTest parts (movra_add_test_part), each of its functions, or
each row of it, needs its place in one of the parts.

Usage: check_test_functions.py <programs file> <tests source folder>
The programs file is written by tests/CMakeLists.txt, one tab-separated
record a line: "program <name> <path>", "source <name> <path>" and
"part <name> <function[:row]>".
"""

import concurrent.futures
import os
import re
import signal
import subprocess
import sys
import tempfile

DATA_FUNCTION = re.compile(r"\bvoid\s+(?:[A-Za-z_]\w*\s*::\s*)?([A-Za-z_]\w*)_data\s*\(\s*\)")
LISTED_FUNCTION = re.compile(r"^([A-Za-z_]\w*)\(\)$")
# Global data rows, not a test function's.
GLOBAL_DATA = {"initTestCase"}
LIST_TIMEOUT_S = 60


def without_comments(text):
    """The source with its comments blanked; string and character literals stay."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            out.append(" ")
        elif c == "R" and text.startswith('"', i + 1) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2 : open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append(text[i:end])
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def data_functions(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        return set(DATA_FUNCTION.findall(without_comments(source.read()))) - GLOBAL_DATA


def read_programs(path):
    programs = {}
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3:
                continue
            kind, name, value = fields
            program = programs.setdefault(name, {"path": None, "sources": [], "parts": []})
            if kind == "program":
                program["path"] = value
            elif kind == "source":
                program["sources"].append(value)
            elif kind == "part":
                program["parts"].append(value)
    return programs


def run_listing(path, option):
    """The program's output for -functions or -datatags, or an error text."""
    # Files, not pipes: a process that the program leaves behind (an X
    # server, say) cannot hold the listing up.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        try:
            child = subprocess.Popen([path, option], stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                     start_new_session=True)
        except OSError as error:
            return None, str(error)
        try:
            code = child.wait(timeout=LIST_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()
            return None, "no answer within %d s" % LIST_TIMEOUT_S
        out.seek(0)
        err.seek(0)
        stdout = out.read().decode("utf-8", "replace")
        stderr = err.read().decode("utf-8", "replace")
    if code != 0:
        return None, "exit code %d: %s" % (code, (stdout + stderr).strip()[-2000:])
    return stdout, None


def check_program(name, program):
    problems = []
    if not program["path"]:
        return ["%s: no program path" % name]
    wanted = {}
    for source in program["sources"]:
        if not os.path.isfile(source):
            problems.append("%s: source %s not found" % (name, source))
            continue
        for function in data_functions(source):
            wanted.setdefault(function, source)
    output, error = run_listing(program["path"], "-functions")
    if error:
        return problems + ["%s: %s -functions failed: %s" % (name, program["path"], error)]
    listed = [m.group(1) for m in map(LISTED_FUNCTION.match, output.splitlines()) if m]
    if not listed:
        problems.append("%s: %s -functions lists no test function" % (name, program["path"]))
    for function, source in sorted(wanted.items()):
        if function not in listed:
            problems.append(
                "%s: %s_data() in %s has no %s() in the program's -functions list: moc did not see it as a "
                "slot, and it never runs" % (name, function, source, function)
            )
    if program["parts"]:
        problems += check_parts(name, program, listed)
    return problems


def check_parts(name, program, listed):
    """Each function of a program run in parts is run by a part, whole or row by row."""
    whole = {part for part in program["parts"] if ":" not in part}
    rows = {}
    for part in program["parts"]:
        if ":" in part:
            function, row = part.split(":", 1)
            rows.setdefault(function, set()).add(row)
    problems = []
    for function in sorted(whole | set(rows)):
        if function not in listed:
            problems.append("%s: a CTest part runs %s, which is not in the program's -functions list" % (name, function))
    missing = [function for function in listed if function not in whole and function not in rows]
    for function in missing:
        problems.append("%s: %s() is in no CTest part (movra_add_test_part): it never runs" % (name, function))
    partial = [function for function in rows if function not in whole and function in listed]
    if partial:
        output, error = run_listing(program["path"], "-datatags")
        if error:
            return problems + ["%s: %s -datatags failed: %s" % (name, program["path"], error)]
        tags = {}
        for line in output.splitlines():
            fields = line.split(" ", 2)
            if len(fields) == 3:
                tags.setdefault(fields[1], set()).add(fields[2])
        for function in sorted(partial):
            for row in sorted(tags.get(function, set()) - rows[function]):
                problems.append("%s: row \"%s\" of %s() is in no CTest part: it never runs" % (name, row, function))
    return problems


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    programs = read_programs(sys.argv[1])
    tests_folder = os.path.realpath(sys.argv[2])
    problems = []

    # A data function in a source of no test program.
    known = {os.path.realpath(source) for program in programs.values() for source in program["sources"]}
    for folder, _, files in os.walk(tests_folder):
        for file in sorted(files):
            path = os.path.realpath(os.path.join(folder, file))
            if file.endswith((".cpp", ".h")) and path not in known and data_functions(path):
                problems.append("%s has data functions but is a source of no test program" % path)

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(4, os.cpu_count() or 1)) as pool:
        results = pool.map(lambda item: check_program(*item), sorted(programs.items()))
        for found in results:
            problems += found

    for problem in problems:
        print("LOST: " + problem)
    print("%d test programs checked: %s" % (len(programs), "%d problems" % len(problems) if problems else "no test function lost"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
