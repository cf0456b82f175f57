"""The workbook benchmark with openpyxl: copies a workbook, loads the copy, reads two cells,
writes cells spread over the first sheet (numbers and texts in turn) and saves, as
xlsx_edit_bench does through the built-in server. Prints the two cells read and the number of
cells written.

    /usr/bin/python3 xlsx_openpyxl.py SOURCE TARGET WRITES
"""

import shutil
import sys

import openpyxl


def main(source, target, writes):
    shutil.copyfile(source, target)
    wb = openpyxl.load_workbook(target)
    ws = wb.worksheets[0]
    first = ws.cell(1000, 1).value
    last = ws.cell(100000, 10).value
    for i in range(writes):
        row, column = 2 + i * 9, 1 + i % 10
        ws.cell(row, column).value = i * 0.5 if i % 2 == 0 else "new %d" % i
    wb.save(target)
    print(first, last, writes)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
