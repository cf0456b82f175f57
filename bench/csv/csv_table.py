#!/usr/bin/env python3
"""The CSV workload: loading a 100 MB delimited file of 10 columns.

Usage: csv_table.py OUTFILE [MEGABYTES]  writes the table (100 MB by default).

The table has a header line and rows of ten columns separated by semicolons, with CR LF line
breaks, in UTF-8: integers, codes, names with Croatian letters, cities (those with a space are
quoted), dates, amounts with a decimal comma, and a quoted note that may hold semicolons and
doubled quotes. No unquoted field holds a blank, so Python's csv module and Tavrin's table
split every line into the same fields, and both programs print the same checksum:
rows, fields, and a hash over the fields of every 1009th row.

The benchmark driver (bench/run.py) imports this module for the commands of the workload.
"""

import os
import random
import subprocess
import sys

NAME = "csv"
DRIVER_TARGET = "csv_load_bench"
MEGABYTES = 100
SAMPLE_STRIDE = 1009
DELIMITER = ";"

HEADER = ["id", "code", "first_name", "last_name", "city", "date", "amount", "quantity",
          "note", "flag"]
FIRST_NAMES = ["Ana", "Ivan", "Marija", "Josip", "Željko", "Dubravka", "Tomislav", "Snježana",
               "Luka", "Đurđa", "Mateo", "Nikolina", "Krešimir", "Ivana", "Čedomir", "Petra"]
LAST_NAMES = ["Horvat", "Kovačević", "Babić", "Marić", "Jurić", "Novak", "Knežević", "Vuković",
              "Šimić", "Pavlović", "Božić", "Grgić", "Tomić", "Kovač", "Perić", "Đurić"]
CITIES = ["Zagreb", "Split", "Rijeka", "Osijek", "Zadar", "\"Slavonski Brod\"", "Pula",
          "Karlovac", "\"Velika Gorica\"", "Varaždin", "Šibenik", "Sisak", "Dubrovnik",
          "\"Nova Gradiška\"", "Čakovec", "Požega"]
NOTES = ["\"Isporuka do petka\"", "\"Plaćeno; račun poslan\"",
         "\"Kupac traži \"\"hitno\"\" slanje\"", "\"\"", "\"Bez napomene\"",
         "\"Provjeriti adresu; broj 12\"", "\"Vraćeno skladištu\"",
         "\"Popust 10 % za \"\"stalne\"\" kupce\""]


def write_table(path, megabytes=MEGABYTES):
    """Writes the table; returns its size in bytes."""
    rng = random.Random(16)
    target = megabytes * 1000 * 1000
    size = 0
    row_id = 0
    with open(path, "w", encoding="utf-8", newline="") as out:
        line = DELIMITER.join(HEADER) + "\r\n"
        out.write(line)
        size += len(line.encode("utf-8"))
        while size < target:
            batch = []
            for _ in range(1000):
                row_id += 1
                fields = [
                    str(row_id),
                    f"K-{rng.randrange(1000000):06d}",
                    rng.choice(FIRST_NAMES),
                    rng.choice(LAST_NAMES),
                    rng.choice(CITIES),
                    f"20{rng.randrange(10, 25)}-{rng.randrange(1, 13):02d}-{rng.randrange(1, 29):02d}",
                    f"{rng.randrange(100000)},{rng.randrange(100):02d}",
                    str(rng.randrange(1, 500)),
                    rng.choice(NOTES),
                    "DA" if rng.random() < 0.5 else "NE",
                ]
                batch.append(DELIMITER.join(fields) + "\r\n")
            text = "".join(batch)
            out.write(text)
            size += len(text.encode("utf-8"))
    return size


def field_hash(h, field):
    for c in field:
        h = (h * 131 + ord(c)) & 0xFFFFFFFF
    return (h * 131 + 7) & 0xFFFFFFFF


def driver_path(build_dir):
    return os.path.join(build_dir, "bench", "csv", DRIVER_TARGET)


def build_driver(root, build_dir):
    """Builds the C++ driver in the release build directory; returns its path or exits."""
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        configure = ["cmake", "-S", root, "-B", build_dir, "-G", "Ninja",
                     "-DCMAKE_BUILD_TYPE=Release", "-DTAVRIN_TESTS=OFF"]
        if subprocess.run(configure, capture_output=True, text=True).returncode != 0:
            sys.exit("bench: configuring the release build for the csv driver failed")
    build = ["cmake", "--build", build_dir, "--target", DRIVER_TARGET, "-j", "2"]
    result = subprocess.run(build, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("bench: building the csv driver failed:\n"
                 + "\n".join((result.stdout + result.stderr).strip().splitlines()[-20:]))
    return driver_path(build_dir)


def commands(root, build_dir, scratch_dir, skip_build):
    """The workload's commands by language (no Lua program: Lua has no csv reader), after
    writing the table into the scratch directory."""
    driver = driver_path(build_dir) if skip_build else build_driver(root, build_dir)
    table = os.path.join(scratch_dir, "table.csv")
    print(f"writing {MEGABYTES} MB of CSV ...", file=sys.stderr, flush=True)
    write_table(table)
    reader = os.path.join(os.path.dirname(os.path.abspath(__file__)), "read_table.py")
    return {"ours": [driver, table], "python": [sys.executable, "-B", reader, table]}


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[2])
    written = write_table(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else MEGABYTES)
    print(f"{written} bytes")
