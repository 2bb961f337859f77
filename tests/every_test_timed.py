"""Every test of a build has a time limit (CTest's TIMEOUT property), so that
a test that hangs fails by its name instead of holding the whole run. Called
as: every_test_timed.py <ctest> <build dir>; names each test without one and
exits 1 then. A TIMEOUT that is no limit (CTest takes 0 as none; a negative
or infinite one holds nothing either) counts as none.
(every_test_timed_check.py tests this on listings of its own.)"""
import json
import math
import subprocess
import sys


def main():
    ctest, build = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True,
                             timeout=120)
    if listing.returncode != 0:
        sys.stderr.write(f"ctest --show-only failed ({listing.returncode}):\n{listing.stderr}")
        return 1
    tests = json.loads(listing.stdout).get("tests")
    if tests is None:
        sys.stderr.write("ctest's listing has no tests field\n")
        return 1
    untimed = []
    for test in tests:
        limits = [p.get("value") for p in test.get("properties", []) if p.get("name") == "TIMEOUT"]
        if not limits or not (math.isfinite(float(limits[0])) and float(limits[0]) > 0):
            untimed.append(test.get("name", "?"))
    for name in untimed:
        print(f"no TIMEOUT: {name}")
    return 1 if untimed else 0


if __name__ == "__main__":
    sys.exit(main())
