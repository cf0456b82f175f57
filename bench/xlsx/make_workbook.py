"""Writes the workbook of the benchmark with openpyxl: one sheet of 100,000 rows by 10
columns, 1,000,000 cells: integers, reals, repeated and unique texts (openpyxl writes texts
into the cells, as inline strings).

    /usr/bin/python3 make_workbook.py PATH
"""

import sys

import openpyxl

ROWS = 100000


def write_workbook(path):
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Data")
    for r in range(1, ROWS + 1):
        ws.append([r, r * 0.25, r % 97, r * 3, -r / 8.0,
                   "text %d" % (r % 1000), "name %d" % r, "group %d" % (r % 13), "item %d" % (r % 5000),
                   "row %d" % r])
    wb.save(path)


if __name__ == "__main__":
    write_workbook(sys.argv[1])
