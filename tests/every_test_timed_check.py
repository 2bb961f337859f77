"""every_test_timed.py on listings of its own: a folder whose
CTestTestfile.cmake holds one test, with no TIMEOUT, a TIMEOUT that is no
limit or one that is. Only a test with a limit passes the check, and a test
without one is named. Called as:
every_test_timed_check.py <ctest> <every_test_timed.py>."""
import os
import subprocess
import sys
import tempfile

# A test's TIMEOUT property as the listing sets it (None: not set), and
# whether the check passes.
CASES = [
    (None, False),
    ("0", False),        # CTest's "no limit"
    ("-5", False),
    ("1e999", False),    # infinite
    ("300", True),
]


def main():
    ctest, checker = sys.argv[1], sys.argv[2]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="ips-timed-") as work:
        for timeout, passes in CASES:
            listing = 'add_test(probe "true")\n'
            if timeout is not None:
                listing += f'set_tests_properties(probe PROPERTIES TIMEOUT "{timeout}")\n'
            with open(os.path.join(work, "CTestTestfile.cmake"), "w") as f:
                f.write(listing)
            r = subprocess.run([sys.executable, checker, ctest, work], capture_output=True, text=True, timeout=150)
            said = r.stdout + r.stderr
            if (r.returncode == 0) != passes or (not passes and "no TIMEOUT: probe\n" not in r.stdout):
                failures += 1
                print(f"FAIL: TIMEOUT {timeout}: status {r.returncode}, said:\n{said}")
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
