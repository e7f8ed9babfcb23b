#!/usr/bin/env python3
"""Tables shared between QSC scripts and Debian's python3-dbf.

db_peer_check.py QSC write: a script run by QSC creates a table with C, N, L and M fields
and fills it; python3-dbf reads every value back.
db_peer_check.py QSC read: python3-dbf writes a table with deleted records and memo texts;
a script opens it, indexes it on UPPER(NAME) and prints every record in key order, which
must match what python3-dbf wrote. Exit 77 (a skip for CTest) without python3-dbf.
"""

import os
import shutil
import subprocess
import sys
import tempfile

# The storage engine's peer checkers share the way to python3-dbf (or a skip).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "storage", "tests", "peer"))
import peerlib  # noqa: E402

dbf = peerlib.require_dbf()

# name, qty, count, ok, note.
WRITTEN = [
    ("Alice", 12.5, 42, True, "short note"),
    ("Bob Smith", -3.25, -9999, False, "\r\n".join("line %d of a longer memo" % i for i in range(40))),
    ("", 0, 0, False, ""),
    ("Edge of the width!!", 99999.99, 7, True, "m" * 600),
]

# name, qty, ok, note, deleted
READ = [
    ("zed", 1.5, True, "first memo", False),
    ("Amy", -2, False, "", True),
    ("bob", 100.25, True, "line one\r\nline two", False),
    ("Carl", 0, False, "x" * 700, True),
    ("al", 7, True, "last", False),
]


def text(value):
    if isinstance(value, bytes):
        value = value.decode("ascii")
    return value or ""


def run_qsc(qsc, work, source):
    path = os.path.join(work, "t.qsc")
    with open(path, "w") as script:
        script.write(source)
    env = {k: v for k, v in os.environ.items() if k not in ("CORVANE_HOME", "CORVANE_HOST")}
    done = subprocess.run([qsc, "t.qsc"], cwd=work, env=env, capture_output=True, timeout=60)
    if done.returncode != 0:
        raise RuntimeError("qsc failed (%d): %r %r" % (done.returncode, done.stdout, done.stderr))
    return done.stdout.decode("latin-1")


def write_check(qsc, work):
    lines = ["nl = CHR(13) + CHR(10)", "s = {{'NAME', 'C', 20}, {'QTY', 'N', 9, 2}, {'COUNT', 'N', 6, 0}, {'OK', 'L'}, {'NOTE', 'M'}}",
             "IF (!DBCREATE('PEER.DBF', s) || !DBUSE('PEER'))", "PRINTLN('cannot create')", "END"]
    for name, qty, count, ok, note in WRITTEN:
        lines += ["DBAPPEND()", "DBASSIGN('NAME', '%s')" % name, "DBASSIGN('QTY', %r)" % qty,
                  "DBFIELDPUT(3, %d)" % count, "DBASSIGN('OK', %d)" % ok]
        # A QSC string constant holds no line break and at most 255 characters: the memo
        # is joined from lines and pieces.
        lines += ["n = ''"]
        for number, part in enumerate(note.split("\r\n")):
            lines += ["n = n + nl"] if number else []
            lines += ["n = n + '%s'" % part[at:at + 200] for at in range(0, len(part), 200)]
        lines += ["DBASSIGN('NOTE', n)"]
    lines += ["DBCLOSE()", "PRINTLN('done')"]
    out = run_qsc(qsc, work, "\n".join(lines) + "\n")
    failures = [] if out == "done\r\n" else ["script said %r" % out]
    table = dbf.Table(os.path.join(work, "PEER.DBF"))
    table.open(dbf.READ_ONLY)
    if len(table) != len(WRITTEN):
        failures.append("python3-dbf sees %d records, expected %d" % (len(table), len(WRITTEN)))
    for index, (record, row) in enumerate(zip(table, WRITTEN)):
        name, qty, count, ok, note = row
        want = {"name": name, "qty": qty, "count": count, "ok": ok, "note": note}
        got = {"name": text(record.name).rstrip(), "qty": float(record.qty), "count": int(record.count),
               "ok": bool(record.ok), "note": text(record.note)}
        for key in want:
            if got[key] != want[key]:
                failures.append("record %d field %s: %r, expected %r" % (index + 1, key, got[key], want[key]))
    table.close()
    return failures


def number(value):
    return str(int(value)) if float(value).is_integer() else repr(float(value))


def read_check(qsc, work):
    table = dbf.Table(os.path.join(work, "peer2.dbf"), "name C(12); qty N(8,2); ok L; note M", dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for name, qty, ok, note, _ in READ:
        table.append((name, qty, ok, note))
    for record, row in zip(table, READ):
        if row[4]:
            dbf.delete(record)
    table.close()
    source = "\n".join([
        "IF (!DBUSE('PEER2') || !DBCREATEINDEX('PEER2.DX', 'UPPER(NAME)', 0))", "PRINTLN('cannot open')", "END",
        "DBGOTOP()", "WHILE (!DBEOF())",
        "PRINTLN(DBRECNO(), '|', RTRIM(NAME), '|', QTY, '|', OK, '|', DBISDELETED(), '|', LEN(NOTE), '|', NOTE)",
        "DBSKIP()", "END", "PRINTLN(DBLASTREC())"]) + "\n"
    out = run_qsc(qsc, work, source)
    order = sorted(range(len(READ)), key=lambda i: READ[i][0].upper())
    want = "".join("%d|%s|%s|%d|%d|%d|%s\r\n" % (i + 1, READ[i][0], number(READ[i][1]), READ[i][2], READ[i][4],
                                                  len(READ[i][3]), READ[i][3]) for i in order)
    want += "%d\r\n" % len(READ)
    return [] if out == want else ["script printed:\n%s\nexpected:\n%s" % (out, want)]


def main():
    qsc, mode = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="corvane-dbpeer-")
    try:
        failures = write_check(qsc, work) if mode == "write" else read_check(qsc, work)
    except (RuntimeError, subprocess.TimeoutExpired) as error:
        failures = [str(error)]
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("python3-dbf and the script agree (%s)" % mode)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
