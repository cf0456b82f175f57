#!/usr/bin/env python3
"""Reads a CSV file of the csv workload into a list of lists with Python's csv module and
prints the checksum that bench/csv/load_table.cpp prints for the same file."""

import csv
import sys

from csv_table import DELIMITER, SAMPLE_STRIDE, field_hash


def main(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, delimiter=DELIMITER))
    fields = sum(map(len, rows))
    h = 0
    for row in rows[::SAMPLE_STRIDE]:
        for field in row:
            h = field_hash(h, field)
    print(f"rows {len(rows)} fields {fields} sample {h}")


if __name__ == "__main__":
    main(sys.argv[1])
