"""oracle_runs_bounded.py on folders of its own: each holds a small
oracle_common.py and one script. A script that starts a program or a process
otherwise than through oracle_common.run, in any of the forms below, is
refused and named with the line of the start; an oracle_common.py whose
runner has no time limit, or that starts a program elsewhere, is refused
too, and so are a script that cannot be read and a folder without
oracle_common.py; the scripts that start their programs through the runner
pass. Called
as: oracle_runs_bounded_check.py <oracle_runs_bounded.py>."""
import os
import subprocess
import sys
import tempfile

# The runner as oracle_common.py holds it, cut to its start.
COMMON = """import subprocess
import sys

RUN_LIMIT = 300


def run(cmd, check=True):
    try:
        r = subprocess.run(cmd, capture_output=True, timeout=RUN_LIMIT)
    except subprocess.TimeoutExpired:
        sys.exit(1)
    return r
"""

# A script, and the line the check must name (None: the script passes).
SCRIPTS = [
    ("import os\nimport subprocess\nsubprocess.run(['true'], timeout=5)\n", 2),
    ("import os\nsubprocess = __import__('subprocess')\n", 2),
    ("from subprocess import check_output\ncheck_output(['true'])\n", 1),
    ("import subprocess as sp\nsp.call(['true'])\n", 1),
    ("import oracle_common as oc\noc.subprocess.run(['true'])\n", 2),
    ("from oracle_common import subprocess\n", 1),
    ("import os\nos.system('true')\n", 2),
    ("import os as o\no.system('true')\n", 2),
    ("from os import system\nsystem('true')\n", 1),
    ("from os import *\n", 1),
    ("import os\nos.popen('true').read()\n", 2),
    ("import os\nos.execv('/bin/true', ['true'])\n", 2),
    ("import os\nos.execvp('true', ['true'])\n", 2),
    ("import os\nos.spawnlp(os.P_WAIT, 'true', 'true')\n", 2),
    ("import os\nos.posix_spawn('/bin/true', ['true'], {})\n", 2),
    ("import os\nif os.fork() == 0:\n    os._exit(0)\n", 2),
    ("import pty\npty.spawn(['true'])\n", 1),
    ("import multiprocessing\n", 1),
    ("import asyncio\nasyncio.run(asyncio.create_subprocess_exec('true'))\n", 2),
    ("from concurrent.futures import ProcessPoolExecutor\n", 1),
    ("import importlib\nimportlib.import_module('subprocess')\n", 2),
    ("import os\nstart = getattr(os, 'system')\n", 2),
    ("import sys\nimport oracle_common\nsys.modules['subprocess'].run(['true'])\n", 3),
    # A script that cannot be read is refused: what it starts is unknown.
    ("x = (\n", 1),
    # Through the runner, or starting nothing: passes.
    ("import os\nimport platform\nimport oracle_common as oc\nfrom oracle_common import run\n"
     "oc.run(['true'])\nrun(['true'], check=False)\nos.path.join('a', 'b')\nplatform.system()\n", None),
]

# oracle_common.py itself, with the line the check must name.
COMMONS = [
    (COMMON.replace(", timeout=RUN_LIMIT", ""), 9),                    # no time limit
    (COMMON.replace("timeout=RUN_LIMIT", "timeout=None"), 9),          # a limit that is none
    (COMMON + "\n\ndef build(cmd):\n    return subprocess.check_call(cmd)\n", 16),
    (COMMON + "\n\ndef later(cmd):\n    return subprocess.run(cmd, timeout=5)\n", 16),
    # No runner left: the file is named at its first line.
    (COMMON.replace("subprocess.run(", "subprocess.Popen(").replace(", timeout=RUN_LIMIT", ""), 1),
]


def check(guard, common, script, line, what):
    """The guard on a folder of the two scripts: whether it did as LINE says."""
    with tempfile.TemporaryDirectory(prefix="ips-bounded-") as folder:
        with open(os.path.join(folder, "oracle_common.py"), "w") as f:
            f.write(common)
        with open(os.path.join(folder, "test_case.py"), "w") as f:
            f.write(script)
        r = subprocess.run([sys.executable, guard, folder], capture_output=True, text=True, timeout=120)
    ok = r.returncode == 0 if line is None else r.returncode == 1 and f"\n{what}:{line}: " in "\n" + r.stdout
    if not ok:
        print(f"FAIL: {what}, line {line}: status {r.returncode}, said:\n{r.stdout}{r.stderr}\n"
              f"on:\n{common if what == 'oracle_common.py' else script}")
    return ok


def check_without_runner(guard):
    """The guard on a folder of a script without oracle_common.py: refused,
    nothing having been checked."""
    with tempfile.TemporaryDirectory(prefix="ips-bounded-") as folder:
        with open(os.path.join(folder, "test_case.py"), "w") as f:
            f.write("import os\nos.system('true')\n")
        r = subprocess.run([sys.executable, guard, folder], capture_output=True, text=True, timeout=120)
    ok = r.returncode == 1 and "nothing was checked" in r.stdout
    if not ok:
        print(f"FAIL: a folder without oracle_common.py: status {r.returncode}, said:\n{r.stdout}{r.stderr}")
    return ok


def main():
    guard = sys.argv[1]
    results = [check(guard, COMMON, script, line, "test_case.py") for script, line in SCRIPTS]
    results += [check(guard, common, "", line, "oracle_common.py") for common, line in COMMONS]
    results.append(check_without_runner(guard))
    failures = results.count(False)
    print(f"{len(results) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
