#!/usr/bin/env python3
"""Outside readers read a table written by our engine.

table_peer_check.py WRITER: makes rows, has WRITER (table_peer_writer) store them as
PEER.DBF / PEER.DBT through the table engine, then reads the files back with Debian's
python3-dbf module and with shapelib's dbfdump and compares every value. Exit 77 (a
skip for CTest) when a peer is not installed.

What this covers is the part of our format that is meant to be dBASE III compatible:
C fields up to 255 wide, N, L and M fields, the header and the descriptors, the memo
file. Left out on purpose, because there our format is not dBASE's: D fields hold the
text "MM/DD/YY" (dBASE stores "YYYYMMDD"); C fields wider than 255 keep the high byte of
the width in the decimals byte, which some readers ignore; B, V and the raw types
(S, 1, 2, 4, F) are our own.
"""

import os
import shutil
import subprocess
import sys
import tempfile

from peerlib import require_dbf

dbf = require_dbf()

DBFDUMP = shutil.which("dbfdump")
if DBFDUMP is None:
    print("SKIP: dbfdump (shapelib) is not installed")
    sys.exit(77)

# Field order of the writer: NAME C(40), TITLE C(255), QTY N(8,2), COUNT N(5), OK L, NOTE M.
# None leaves a field blank.
ROWS = [
    ["Alice", "".join(chr(33 + i % 90) for i in range(255)), "12.50", "42", "T", "short note"],
    ["Bob Smith", "x", "-3.25", "0", "F", "\r\n".join("line %d of a longer memo" % i for i in range(90))],
    [None, None, "0.00", "99999", "f", None],
    ["Edge", "title with  inner  blanks", "99999.99", "7", "t", "m" * 510],
    ["Last", "end", "1.00", "-9999", "y", "after the boundary case"],
]


def expected(row):
    name, title, qty, count, ok, note = row
    return {
        "name": (name or "").rstrip(),
        "title": (title or "").rstrip(),
        "qty": float(qty),
        "count": int(count),
        "ok": ok[0] in "tT",
        "note": note or "",
    }


def text(value):
    # The header names no code page, so python3-dbf hands out the raw bytes.
    if isinstance(value, bytes):
        value = value.decode("ascii")
    return (value or "")


def hexed(value):
    return "-" if value is None else value.encode("ascii").hex()


def main():
    writer = sys.argv[1]
    work = tempfile.mkdtemp(prefix="corvane-peer-")
    try:
        rows_path = os.path.join(work, "rows.txt")
        with open(rows_path, "w") as rows:
            for row in ROWS:
                rows.write(" ".join(hexed(v) for v in row) + "\n")
        out = os.path.join(work, "out")
        os.mkdir(out)
        subprocess.run([writer, rows_path, out], check=True)
        table_path = os.path.join(out, "PEER.DBF")
        failures = []

        # python3-dbf: every field, memos included.
        table = dbf.Table(table_path)
        table.open(dbf.READ_ONLY)
        if len(table) != len(ROWS):
            failures.append("python3-dbf sees %d records, expected %d" % (len(table), len(ROWS)))
        for index, (record, row) in enumerate(zip(table, ROWS)):
            want = expected(row)
            got = {
                "name": text(record.name).rstrip(),
                "title": text(record.title).rstrip(),
                "qty": float(record.qty),
                "count": int(record.count),
                "ok": bool(record.ok),
                "note": text(record.note),
            }
            for key in want:
                if got[key] != want[key]:
                    failures.append("python3-dbf record %d field %s: %r, expected %r" % (index + 1, key, got[key], want[key]))
        table.close()

        # dbfdump: one line per field (-m), raw values (-r); it does not read memo files.
        dump = subprocess.run([DBFDUMP, "-m", "-r", table_path], check=True, capture_output=True, text=True).stdout
        records = [block for block in dump.split("\n\n") if block.strip()]
        if len(records) != len(ROWS):
            failures.append("dbfdump shows %d records, expected %d:\n%s" % (len(records), len(ROWS), dump))
        for index, (block, row) in enumerate(zip(records, ROWS)):
            want = expected(row)
            fields = {}
            for line in block.splitlines():
                key, _, value = line.partition(":")
                fields[key.strip().lower()] = value.strip()
            got = {
                "name": fields.get("name", "?"),
                "title": fields.get("title", "?"),
                "qty": float(fields.get("qty", "nan")),
                "count": int(fields.get("count", "0") or 0),
                "ok": fields.get("ok", "?") == "T",
            }
            for key in got:
                if got[key] != want[key]:
                    failures.append("dbfdump record %d field %s: %r, expected %r" % (index + 1, key, got[key], want[key]))

        for failure in failures:
            print("FAIL:", failure)
        if not failures:
            print("python3-dbf and dbfdump read all %d records correctly" % len(ROWS))
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
