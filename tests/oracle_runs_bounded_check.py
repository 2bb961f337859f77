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
COMMON = """import os
import subprocess
import sys

RUN_LIMIT = 300


def run(cmd, check=True):
    try:
        r = subprocess.run(cmd, capture_output=True, timeout=RUN_LIMIT)
    except subprocess.TimeoutExpired:
        sys.exit(1)
    return r
"""

# What the guard prints before each fault it names.
LEAD = "a program started otherwise than through oracle_common.run: "

# A script (test_case.py), the faults the guard must name in the folder
# ("file:line: what", LEAD left out), no other, and the files beside it. Each
# rule of the guard is the only one that refuses one of them, so that a rule
# switched off fails its row even where another rule refuses another line.
SCRIPTS = [
    ("import os\nimport subprocess\nsubprocess.run(['true'], timeout=5)\n",
     ["test_case.py:2: imports subprocess", "test_case.py:3: calls subprocess.run"]),
    ("import os\nsubprocess = __import__('subprocess')\n",
     ["test_case.py:2: reaches subprocess by its name", "test_case.py:2: uses subprocess"]),
    ("from subprocess import check_output\ncheck_output(['true'])\n",
     ["test_case.py:1: imports check_output from subprocess"]),
    ("import subprocess as sp\nsp.call(['true'])\n", ["test_case.py:1: imports subprocess"]),
    ("import oracle_common as oc\noc.subprocess.run(['true'])\n",
     ["test_case.py:2: reaches subprocess through another module"]),
    ("from oracle_common import subprocess\n", ["test_case.py:1: imports subprocess from oracle_common"]),
    ("import os\nos.system('true')\n", ["test_case.py:2: uses os.system"]),
    ("import os as o\no.system('true')\n", ["test_case.py:2: uses os.system"]),
    ("import posix\nposix.system('true')\n", ["test_case.py:2: uses os.system"]),
    ("from os import system\nsystem('true')\n", ["test_case.py:1: imports system from os"]),
    ("from os import *\n", ["test_case.py:1: imports every name of os"]),
    ("import os\nos.popen('true').read()\n", ["test_case.py:2: uses os.popen"]),
    ("import os\nos.execv('/bin/true', ['true'])\n", ["test_case.py:2: uses os.execv"]),
    ("import os\nos.execvp('true', ['true'])\n", ["test_case.py:2: uses os.execvp"]),
    ("import os\nos.spawnlp(os.P_WAIT, 'true', 'true')\n", ["test_case.py:2: uses os.spawnlp"]),
    ("import os\nos.posix_spawn('/bin/true', ['true'], {})\n", ["test_case.py:2: uses os.posix_spawn"]),
    ("import os\nif os.fork() == 0:\n    os._exit(0)\n", ["test_case.py:2: uses os.fork"]),
    ("import pty\npty.spawn(['true'])\n", ["test_case.py:1: imports pty", "test_case.py:2: uses pty"]),
    ("import multiprocessing\n", ["test_case.py:1: imports multiprocessing"]),
    ("import asyncio\nasyncio.run(asyncio.create_subprocess_exec('true'))\n",
     ["test_case.py:2: uses create_subprocess_exec"]),
    ("from concurrent.futures import ProcessPoolExecutor\n",
     ["test_case.py:1: imports ProcessPoolExecutor from concurrent.futures"]),
    ("import importlib\nimportlib.import_module('subprocess')\n",
     ["test_case.py:2: reaches subprocess by its name"]),
    ("import os\nstart = getattr(os, 'system')\n", ["test_case.py:2: reaches system by its name"]),
    ("import sys\nimport oracle_common\nsys.modules['subprocess'].run(['true'])\n",
     ["test_case.py:3: reaches subprocess by its name"]),
    # A module that starts processes, named without an import.
    ("start = pty\n", ["test_case.py:1: uses pty"]),
    # The runner's module taken in by `import *`: its call refused as a call.
    ("from oracle_common import *\nsubprocess.run(['true'], timeout=5)\n",
     ["test_case.py:2: calls subprocess.run"]),
    # Names taken in by `import *`, or by name from a script of the folder,
    # followed to what they are there.
    ("from oracle_common import *\nos.system('true')\n", ["test_case.py:2: uses os.system"]),
    ("from oracle_common import os as o\no.system('true')\n", ["test_case.py:2: uses os.system"]),
    ("import oracle_common as oc\noc.os.system('true')\n",
     ["test_case.py:2: reaches os.system through another module"]),
    ("from helper import *\nshell('true')\n",
     ["helper.py:1: imports system from os", "test_case.py:2: uses shell, a function that starts a process"],
     {"helper.py": "from os import system as shell\n"}),
    ("from helper import shell\nshell('true')\n",
     ["helper.py:1: imports system from os", "test_case.py:2: uses shell, a function that starts a process"],
     {"helper.py": "from os import system as shell\n"}),
    ("from helper import *\nsp.call(['true'])\n",
     ["helper.py:1: imports subprocess", "test_case.py:2: uses sp.call, a module that starts processes"],
     {"helper.py": "import subprocess as sp\n"}),
    ("from ips_no_such_module import *\n",
     ["test_case.py:1: imports every name of ips_no_such_module, which cannot be read to follow them"]),
    # A script that cannot be read is refused: what it starts is unknown.
    ("x = (\n", ["test_case.py:1: cannot be read:"]),
    # Through the runner, or starting nothing: passes.
    ("import os\nimport platform\nimport oracle_common as oc\nfrom oracle_common import run\n"
     "oc.run(['true'])\nrun(['true'], check=False)\nos.path.join('a', 'b')\nplatform.system()\n", []),
    ("from oracle_common import *\nfrom math import *\nfrom helper import *\nrun(['true'])\n"
     "os.path.join('a', 'b')\nsqrt(2)\nshell('true')\n", [],
     {"helper.py": "import os\n\n\ndef shell(cmd):\n    return os.path.join(cmd)\n"}),
]

# oracle_common.py itself, with the faults the guard must name.
COMMONS = [
    (COMMON.replace(", timeout=RUN_LIMIT", ""),                      # no time limit
     ["oracle_common.py:10: calls subprocess.run without a time limit",
      "oracle_common.py:1: no runner: subprocess.run inside run, with a timeout"]),
    (COMMON.replace("timeout=RUN_LIMIT", "timeout=None"),            # a limit that is none
     ["oracle_common.py:10: calls subprocess.run without a time limit",
      "oracle_common.py:1: no runner: subprocess.run inside run, with a timeout"]),
    # A second start in run, without a limit, beside the runner's own.
    (COMMON.replace("    return r\n", "    subprocess.run(cmd)\n    return r\n"),
     ["oracle_common.py:13: calls subprocess.run without a time limit"]),
    (COMMON + "\n\ndef build(cmd):\n    return subprocess.check_call(cmd)\n",
     ["oracle_common.py:17: uses subprocess.check_call"]),
    (COMMON + "\n\ndef later(cmd):\n    return subprocess.run(cmd, timeout=5)\n",
     ["oracle_common.py:17: calls subprocess.run outside run"]),
    # No runner left: the file is named at its first line.
    (COMMON.replace("subprocess.run(", "subprocess.Popen(").replace(", timeout=RUN_LIMIT", ""),
     ["oracle_common.py:10: uses subprocess.Popen",
      "oracle_common.py:1: no runner: subprocess.run inside run, with a timeout"]),
    (COMMON.replace("subprocess.run(cmd, capture_output=True, timeout=RUN_LIMIT)", "None"),
     ["oracle_common.py:1: no runner: subprocess.run inside run, with a timeout"]),
]


def check(guard, common, script, expected, files=None):
    """The guard on a folder of oracle_common.py, test_case.py and the files
    given: whether it names the faults expected and no other."""
    with tempfile.TemporaryDirectory(prefix="ips-bounded-") as folder:
        for name, text in [("oracle_common.py", common), ("test_case.py", script)] + list((files or {}).items()):
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        r = subprocess.run([sys.executable, guard, folder], capture_output=True, text=True, timeout=120)
    named = [line.replace(LEAD, "", 1) for line in r.stdout.splitlines()[:-1]]
    # A fault given up to a colon stands for any text after it (a parser's own words).
    unmatched = list(named)
    for e in expected:
        match = next((n for n in unmatched if n == e or (e.endswith(":") and n.startswith(e + " "))), None)
        if match is not None:
            unmatched.remove(match)
    found_all = len(named) == len(expected) and not unmatched
    ok = r.returncode == (1 if expected else 0) and found_all
    if not ok:
        print(f"FAIL: status {r.returncode}, said:\n{r.stdout}{r.stderr}\nexpected:\n" + "\n".join(expected) +
              f"\non:\n{script}\n" + "".join(f"{n}:\n{t}\n" for n, t in (files or {}).items()) +
              (f"oracle_common.py:\n{common}" if common != COMMON else ""))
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
    results = [check(guard, COMMON, *row) for row in SCRIPTS]
    results += [check(guard, common, "", expected) for common, expected in COMMONS]
    results.append(check_without_runner(guard))
    failures = results.count(False)
    print(f"{len(results) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
