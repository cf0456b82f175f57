#!/usr/bin/env python3
"""The xlsx workload: open a workbook of 1,000,000 cells, write 10,000 cells, save.

The workbook (make_workbook.py, made by openpyxl) has one sheet of 100,000 rows by 10 columns of
numbers and texts. Each run copies it, opens the copy, reads two cells, writes 10,000 cells
spread over the sheet (numbers and texts in turn) and saves it in place: ours through the
built-in server behind "Excel.Application" (the C++ driver xlsx_bench.cpp, as a script run does
through DOCUMENT), Python with openpyxl. Both print the two cells read and the number of cells
written. There is no Lua program.

openpyxl is installed for Debian's interpreter only, so the Python side runs /usr/bin/python3.
The benchmark driver (bench/run.py) imports this module for the commands of the workload.
"""

import os
import subprocess
import sys

NAME = "xlsx"
DRIVER_TARGET = "xlsx_edit_bench"
WRITES = 10000
PYTHON_WITH_OPENPYXL = "/usr/bin/python3"
HERE = os.path.dirname(os.path.abspath(__file__))


def driver_path(build_dir):
    return os.path.join(build_dir, "bench", "xlsx", DRIVER_TARGET)


def build_driver(root, build_dir):
    """Builds the C++ driver in the release build directory; returns its path or exits."""
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        configure = ["cmake", "-S", root, "-B", build_dir, "-G", "Ninja",
                     "-DCMAKE_BUILD_TYPE=Release", "-DTAVRIN_TESTS=OFF"]
        if subprocess.run(configure, capture_output=True, text=True).returncode != 0:
            sys.exit("bench: configuring the release build for the xlsx driver failed")
    build = ["cmake", "--build", build_dir, "--target", DRIVER_TARGET, "-j", "2"]
    result = subprocess.run(build, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("bench: building the xlsx driver failed:\n"
                 + "\n".join((result.stdout + result.stderr).strip().splitlines()[-20:]))
    return driver_path(build_dir)


def commands(root, build_dir, scratch_dir, skip_build):
    """The workload's commands by language, after writing the workbook into the scratch
    directory. Each program writes its own copy."""
    driver = driver_path(build_dir) if skip_build else build_driver(root, build_dir)
    source = os.path.join(scratch_dir, "million.xlsx")
    print("writing a workbook of 1,000,000 cells with openpyxl ...", file=sys.stderr, flush=True)
    subprocess.run([PYTHON_WITH_OPENPYXL, "-B", os.path.join(HERE, "make_workbook.py"), source], check=True)
    return {
        "ours": [driver, source, os.path.join(scratch_dir, "ours.xlsx"), str(WRITES)],
        "python": [PYTHON_WITH_OPENPYXL, "-B", os.path.join(HERE, "xlsx_openpyxl.py"), source,
                   os.path.join(scratch_dir, "python.xlsx"), str(WRITES)],
    }
