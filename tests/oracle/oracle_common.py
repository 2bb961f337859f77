"""Shared helpers for the oracle scripts."""
import argparse
import os
import subprocess
import sys
import tempfile


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--data", required=True)
    return p.parse_args()


def tool(build, name):
    """Path of a test driver built from tests/tools/<name>.cpp."""
    return os.path.join(build, "tests", "tools", name)


def program(build, name):
    """Path of a program built from apps/<name>/."""
    return os.path.join(build, "apps", name, name)


def built_programs(build):
    """The names of every program of the build (tests/CMakeLists.txt lists
    them in build/tests/built_programs.txt)."""
    with open(os.path.join(build, "tests", "built_programs.txt")) as f:
        return [line.strip() for line in f if line.strip()]


_gmt_folder = None


def gmt_folder():
    """A temporary folder of this script's own for GMT to run in."""
    global _gmt_folder
    if _gmt_folder is None:
        import atexit
        import shutil
        import tempfile

        _gmt_folder = tempfile.mkdtemp(prefix="ips-gmt-")
        atexit.register(shutil.rmtree, _gmt_folder, True)
    return _gmt_folder


# Seconds one command of a script may run: reached only by one that hangs.
RUN_LIMIT = 300

# The status of a script that cannot run its checks here (a tool missing):
# CTest shows the test as skipped (SKIP_RETURN_CODE in CMakeLists.txt).
SKIP = 77


def skip(why):
    """Ends the script as skipped, saying why."""
    print(f"skipped: {why}")
    sys.exit(SKIP)


def run(cmd, cwd=None, input_text=None, check=True, binary=False):
    """Runs a command within RUN_LIMIT seconds, its output captured (bytes
    when binary, else text); every program a script starts goes through it.
    A command still running then, or one that fails when check is set, ends
    the script with status 1."""
    if cwd is None and cmd and cmd[0] == "gmt":
        # GMT leaves a gmt.history in the folder it runs in.
        cwd = gmt_folder()
    try:
        r = subprocess.run(cmd, cwd=cwd, input=input_text, capture_output=True, text=not binary,
                           timeout=RUN_LIMIT)
    except subprocess.TimeoutExpired:
        sys.stderr.write(f"still running after {RUN_LIMIT} s, killed: {cmd}\n")
        sys.exit(1)
    if check and r.returncode != 0:
        sys.stderr.write(f"command failed ({r.returncode}): {cmd}\n{r.stdout}\n{r.stderr}\n")
        sys.exit(1)
    return r


class Checker:
    """Collects failures and exits non-zero at the end if any."""

    def __init__(self):
        self.failures = 0
        self.checks = 0

    def check(self, ok, what):
        self.checks += 1
        if not ok:
            self.failures += 1
            print("FAIL:", what)

    def finish(self):
        print(f"{self.checks - self.failures} passed, {self.failures} failed")
        sys.exit(1 if self.failures else 0)


def tempdir():
    return tempfile.TemporaryDirectory(prefix="ips-oracle-")


def run_checks(seed, checks):
    """Runs each check(build, checker, rng) with one random generator seeded
    by seed, then exits with the checker's verdict."""
    import numpy as np

    args = parse_args()
    ck = Checker()
    rng = np.random.default_rng(seed)
    for check in checks:
        check(args.build, ck, rng)
    ck.finish()


def raw_vrt(path, grid, nx, ny, sense=1, geotransform=None):
    """A GDAL view of a Geosoft float grid, top row first whatever the
    stored order, optionally with a geotransform."""
    if sense == 1:
        offset, line = 512 + (ny - 1) * nx * 4, -nx * 4
    else:
        offset, line = 512, nx * 4
    gt = "" if geotransform is None else \
        "  <GeoTransform>" + ", ".join(repr(float(v)) for v in geotransform) + "</GeoTransform>\n"
    with open(path, "w") as f:
        f.write(f"""<VRTDataset rasterXSize="{nx}" rasterYSize="{ny}">
{gt}  <VRTRasterBand dataType="Float32" band="1" subClass="VRTRawRasterBand">
    <SourceFilename relativeToVRT="0">{os.path.abspath(grid)}</SourceFilename>
    <ImageOffset>{offset}</ImageOffset>
    <PixelOffset>4</PixelOffset>
    <LineOffset>{line}</LineOffset>
    <ByteOrder>LSB</ByteOrder>
    <NoDataValue>-1.0000000331813535e+32</NoDataValue>
  </VRTRasterBand>
</VRTDataset>
""")
