#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_workbook: small workbooks made by openpyxl, some with cells
rewritten by hand into markup openpyxl does not write (shared strings, rich inline strings,
shared and array formulas with cached results, ISO dates, rows and cells without numbers, a
prefixed namespace), and one package with a calculation chain. Each is written twice: as the
package (.xlsx) and as its parts (.parts: a byte 1, then each part's name and content ending
in a zero byte), the form in which mutations reach the XML.

    /usr/bin/python3 tests/fuzz/workbook_corpus.py OUTDIR
"""

import datetime
import io
import os
import sys
import zipfile

import openpyxl
from openpyxl.comments import Comment
from openpyxl.styles import Font, Protection


def saved(wb):
    out = io.BytesIO()
    wb.save(out)
    return out.getvalue()


def rewritten(data, edits, added=None):
    """The package with parts replaced by functions of their text and parts added."""
    source = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for info in source.infolist():
            part = source.read(info.filename)
            if info.filename in edits:
                part = edits[info.filename](part.decode("utf-8")).encode("utf-8")
            z.writestr(info.filename, part)
        for name, text in (added or {}).items():
            z.writestr(name, text)
    return out.getvalue()


def values():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    ws.append([1, -2.5, "text", True, datetime.datetime(2024, 1, 2, 3, 4, 5)])
    ws.append([datetime.date(1900, 2, 1), datetime.time(12, 0), "=A1*2", "#N/A", None, "Ünïcödé"])
    ws["C3"].number_format = "@"
    ws["C3"] = "007"
    ws["A4"].font = Font(bold=True)
    ws["B4"].comment = Comment("note", "me")
    ws.merge_cells("D4:E5")
    wb.defined_names.append(openpyxl.workbook.defined_name.DefinedName("Pair", attr_text="Data!$A$1:$B$2"))
    second = wb.create_sheet("Locked")
    second["A1"] = 1
    second["B1"].protection = Protection(locked=False)
    second.protection.sheet = True
    return saved(wb)


def handwritten(data):
    sheet = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:dimension ref="A1:D4"/><x:sheetViews><x:sheetView tabSelected="1" workbookViewId="0"/></x:sheetViews><x:cols><x:col min="4" max="4" width="9" style="1" customWidth="1"/></x:cols><x:sheetData>
<x:row r="1" spans="1:4"><x:c r="A1"><x:f t="shared" ref="A1:A3" si="0">B1*2</x:f><x:v>2</x:v></x:c><x:c r="B1"><x:v>1</x:v></x:c><x:c t="inlineStr"><x:is><x:r><x:t xml:space="preserve">rich </x:t></x:r><x:r><x:t>text_x000D_</x:t></x:r><x:rPh><x:t>x</x:t></x:rPh></x:is></x:c></x:row>
<x:row><x:c r="A2"><x:f t="shared" si="0"/><x:v>4</x:v></x:c><x:c r="B2" t="d"><x:v>2021-05-06T07:08:09</x:v></x:c><x:c r="C2"><x:f t="array" ref="C2:C3">ROW(B1:B2)</x:f><x:v>1</x:v></x:c></x:row>
<x:row r="3" customFormat="1" s="1"><x:c r="A3"><x:f t="shared" si="0"/><x:v>6</x:v></x:c><x:c r="C3"><x:v>2</x:v></x:c><x:c r="D3" t="str"><x:f>"a"&amp;"b"</x:f><x:v>ab</x:v></x:c></x:row>
<x:row r="4"/>
</x:sheetData><x:mergeCells count="1"><x:mergeCell ref="B3:B4"/></x:mergeCells></x:worksheet>'''
    return rewritten(data, {"xl/worksheets/sheet1.xml": lambda _: sheet})


def with_chain(data):
    chain = ('<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
             '<c r="C2" i="1"/></calcChain>')
    return rewritten(data, {
        "xl/_rels/workbook.xml.rels": lambda x: x.replace(
            "</Relationships>",
            '<Relationship Id="rIdC" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            'relationships/calcChain" Target="calcChain.xml"/></Relationships>'),
        "[Content_Types].xml": lambda x: x.replace(
            "</Types>",
            '<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-'
            'officedocument.spreadsheetml.calcChain+xml"/></Types>'),
        "xl/workbook.xml": lambda x: x.replace('<workbookPr/>', '<workbookPr date1904="1"/>'),
    }, {"xl/calcChain.xml": chain})


def main(folder):
    os.makedirs(folder, exist_ok=True)
    base = values()
    seeds = {"values.xlsx": base, "handwritten.xlsx": handwritten(base),
             "chain.xlsx": with_chain(handwritten(base))}
    empty = openpyxl.Workbook()
    seeds["empty.xlsx"] = saved(empty)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
        with zipfile.ZipFile(io.BytesIO(data)) as z, \
                open(os.path.join(folder, name.replace(".xlsx", ".parts")), "wb") as out:
            out.write(b"\x01")
            for info in z.infolist():
                out.write(info.filename.encode("utf-8") + b"\0" + z.read(info.filename) + b"\0")
    print(f"{2 * len(seeds)} seeds in {folder}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    main(sys.argv[1])
