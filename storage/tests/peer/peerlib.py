"""Shared by the peer checkers: python3-dbf from Debian's python, or a skip for CTest."""

import os
import sys


def require_dbf():
    """The dbf module; re-runs the script under Debian's python3 when another python lacks
    it, and exits 77 (a CTest skip) when python3-dbf is not installed at all."""
    try:
        import dbf

        return dbf
    except ImportError:
        debian = "/usr/bin/python3"
        if os.path.realpath(sys.executable) != os.path.realpath(debian) and os.path.exists(debian):
            os.execv(debian, [debian] + sys.argv)
        print("SKIP: python3-dbf is not installed")
        sys.exit(77)
