#!/usr/bin/env python3
"""Writes tools/tavrin-run.order, the order in which the linker lays out the functions of
tavrin-run (see TAVRIN_LEAN_RUN in the top-level CMakeLists.txt).

The kernel maps a program's code in blocks of several pages around each page it touches, so
what a run keeps resident depends on how scattered its code is: the functions that start the
host, compile and run a script lie all over the 4 MB of code, and with them most of it became
resident. Laid out one after the other they fill a few hundred KB.

The script runs tavrin-run (a build with TAVRIN_LEAN_RUN, whose functions have their own
sections) under valgrind's callgrind on an empty script and on the language tour
examples/hello.kvps and lists the functions of the program that ran: first those of the empty
script (the start-up every run pays), then those the tour adds, each group sorted by name.
Run it again when start-up or the interpreter changes much; a stale list costs memory, never
correctness (the linker skips names it does not find).

Usage: tools/update_run_order.py BUILD/tools/tavrin-run   (needs valgrind)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ORDER = os.path.join(ROOT, "tools", "tavrin-run.order")
HEADER = """\
# The order of tavrin-run's functions for the linker (lld --symbol-ordering-file): the
# functions an empty script runs, then those the language tour examples/hello.kvps adds.
# Written by tools/update_run_order.py; do not edit by hand.
"""


def executed_functions(program, arguments):
    """Mangled names of the functions of `program` that ran, from a callgrind profile."""
    with tempfile.TemporaryDirectory() as work:
        profile = os.path.join(work, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + profile,
                        program] + arguments, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        target = os.path.realpath(program)
        names, objects = {}, {}
        functions, current = set(), None
        with open(profile) as lines:
            for line in lines:
                # Names are given once, with their number, and later by number alone.
                match = re.match(r"(c?ob|c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
                if not match:
                    continue
                kind, number, name = match.groups()
                table = objects if kind.endswith("ob") else names
                if name is not None:
                    table[number] = name
                if kind == "ob":
                    current = os.path.realpath(objects[number])
                elif kind == "fn" and current == target:
                    # A recursive call's own entry is marked with a quote and its depth; code
                    # outside any symbol is named by its address or "(below main)".
                    name = re.sub(r"'\d+$", "", names[number])
                    if re.fullmatch(r"[A-Za-z_][\w.$]*", name):
                        functions.add(name)
        return functions


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if not shutil.which("valgrind"):
        sys.exit("update_run_order: needs valgrind (apt-get install valgrind)")
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        empty = os.path.join(work, "empty.kvps")
        with open(empty, "w") as f:
            f.write("begin end.\n")
        start = executed_functions(program, [empty])
    tour = executed_functions(program, ["--show-output", os.path.join(ROOT, "examples", "hello.kvps")])
    with open(ORDER, "w") as out:
        out.write(HEADER)
        for name in sorted(start) + sorted(tour - start):
            out.write(name + "\n")
    print(f"{ORDER}: {len(start)} start-up functions, {len(tour - start)} more from the tour")


if __name__ == "__main__":
    main()
