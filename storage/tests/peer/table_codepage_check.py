#!/usr/bin/env python3
"""A table made by another program keeps what that program needs after our engine writes.

table_codepage_check.py EDITOR: python3-dbf makes a dBASE III table with a code-page mark
(cp1252) and non-ASCII names and memos; EDITOR (table_peer_editor) appends a record and
changes the first record's memo through our table engine; python3-dbf then reads the
table back: the code page is still marked, every text decodes as it was written, and a
memo python3-dbf adds afterwards leaves ours intact. Exit 77 when python3-dbf is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile

from peerlib import require_dbf

dbf = require_dbf()

ROWS = [("Müller", "Grüße aus Köln, naïve café"), ("Señor Peña", "año, mañana: ¿qué?")]
APPENDED = ("Zoë Ångström", "Ærø, Øresund — 10 €")
NEW_MEMO = "geändert: Straße, Bäcker"
LATER = ("Last", "written by python after us: façade")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def rows_of(path):
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    try:
        codepage = table.codepage.name
        rows = [(record.name.rstrip(), record.note) for record in table]
    finally:
        table.close()
    return codepage, rows


def main():
    editor = sys.argv[1]
    work = tempfile.mkdtemp(prefix="corvane-codepage-")
    try:
        path = os.path.join(work, "OUTSIDE.DBF")
        table = dbf.Table(path, "name C(20); note M", dbf_type="db3", codepage="cp1252")
        table.open(dbf.READ_WRITE)
        for row in ROWS:
            table.append(row)
        table.close()
        before = open(path, "rb").read(32)
        if before[29] == 0:
            fail("python3-dbf wrote no code-page mark")

        hexed = [value.encode("cp1252").hex() for value in (APPENDED[0], APPENDED[1], NEW_MEMO)]
        result = subprocess.run([editor, work, "OUTSIDE.DBF"] + hexed, capture_output=True, text=True)
        if result.returncode != 0:
            fail("editor: " + result.stdout + result.stderr)
        after = open(path, "rb").read(32)
        if after[12:32] != before[12:32]:
            fail("header bytes 12..31 changed: %s -> %s" % (before[12:32].hex(), after[12:32].hex()))

        codepage, rows = rows_of(path)
        expected = [(ROWS[0][0], NEW_MEMO), ROWS[1], APPENDED]
        if "1252" not in codepage:
            fail("code page now " + codepage)
        if rows != expected:
            fail("read back %r, expected %r" % (rows, expected))

        # The other program writes again: our memos must survive its allocation.
        table = dbf.Table(path)
        table.open(dbf.READ_WRITE)
        table.append(LATER)
        table.close()
        codepage, rows = rows_of(path)
        if rows != expected + [LATER]:
            fail("after python3-dbf wrote again: %r" % (rows,))
        print("ok: %d records, code page %s" % (len(rows), codepage))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
