"""Every program an oracle script starts runs within the runner's time limit:
the scripts start programs only through oracle_common.run, which ends the
script when one is still running after RUN_LIMIT seconds. Called as:
oracle_runs_bounded.py <folder of the oracle scripts>; reads every script
there (*.py, without running it), names each script and line that starts a
program or a process any other way, and exits 1 then. oracle_common.py holds
the one start allowed: subprocess.run, inside its run, with a timeout.
(oracle_runs_bounded_check.py tests this on scripts of its own.)"""
import ast
import glob
import os
import sys

COMMON = "oracle_common.py"

# Modules whose whole purpose is to start programs or processes.
PROCESS_MODULES = {"subprocess", "pty", "multiprocessing", "pexpect"}

# Functions that start one, wherever they are reached from (os, asyncio,
# concurrent.futures, a module that imported them).
STARTERS = {
    "popen", "fork", "forkpty", "posix_spawn", "posix_spawnp",
    "execl", "execle", "execlp", "execlpe", "execv", "execve", "execvp", "execvpe",
    "spawnl", "spawnle", "spawnlp", "spawnlpe", "spawnv", "spawnve", "spawnvp", "spawnvpe",
    "create_subprocess_exec", "create_subprocess_shell", "ProcessPoolExecutor", "Popen",
}
# Names too common to refuse on anything but the os module itself.
OS_STARTERS = STARTERS | {"system"}
# The functions of subprocess that start a program.
SUBPROCESS_STARTERS = {"run", "call", "check_call", "check_output", "Popen", "getoutput", "getstatusoutput"}


def top(module):
    return (module or "").split(".")[0]


class Finder(ast.NodeVisitor):
    """Collects (line, what) for every way of starting a process in one
    script; in oracle_common.py the runner's own call is allowed."""

    def __init__(self, common):
        self.common = common
        self.found = []
        self.os_names = set()  # the names the os module is known by
        self.function = []     # the functions being read, outermost first
        self.runners = 0       # the runner's own calls found

    def refuse(self, node, what):
        self.found.append((node.lineno, "a program started otherwise than through oracle_common.run: " + what))

    def visit_Import(self, node):
        for a in node.names:
            if top(a.name) == "os":
                self.os_names.add(a.asname or "os")
            if top(a.name) in PROCESS_MODULES and not (self.common and a.name == "subprocess" and not a.asname):
                self.refuse(node, f"imports {a.name}")
        self.generic_visit(node)

    def visit_ImportFrom(self, node):
        module = node.module or ""
        for a in node.names:
            if top(module) in PROCESS_MODULES:
                self.refuse(node, f"imports {a.name} from {module}")
            elif a.name == "*" and top(module) == "os":
                self.refuse(node, "imports every name of os")
            elif a.name in (OS_STARTERS if top(module) == "os" else STARTERS) or a.name in PROCESS_MODULES:
                self.refuse(node, f"imports {a.name} from {module}")
        self.generic_visit(node)

    def visit_FunctionDef(self, node):
        self.function.append(node.name)
        self.generic_visit(node)
        self.function.pop()

    visit_AsyncFunctionDef = visit_FunctionDef

    def not_runner(self, call):
        """What keeps a call of subprocess.run from being the runner's own
        start (inside oracle_common's run, with a timeout that is not None),
        or "" when nothing does."""
        if not self.common:
            return "calls subprocess.run"
        if self.function != ["run"]:
            return "calls subprocess.run outside run"
        if not any(k.arg == "timeout" and not (isinstance(k.value, ast.Constant) and k.value.value is None)
                   for k in call.keywords):
            return "calls subprocess.run without a time limit"
        return ""

    def visit_Call(self, node):
        f = node.func
        if (isinstance(f, ast.Attribute) and f.attr == "run" and isinstance(f.value, ast.Name) and
                f.value.id == "subprocess"):
            what = self.not_runner(node)
            if what:
                self.refuse(node, what)
            else:
                self.runners += 1
            for a in node.args + [k.value for k in node.keywords]:
                self.visit(a)
            return
        # A function reached by its name in a string (getattr(os, "system")).
        if isinstance(f, ast.Name) and f.id == "getattr":
            for a in node.args[1:2]:
                if isinstance(a, ast.Constant) and a.value in OS_STARTERS:
                    self.refuse(node, f"reaches {a.value} by its name")
        self.generic_visit(node)

    def visit_Attribute(self, node):
        base = node.value.id if isinstance(node.value, ast.Name) else None
        if base == "subprocess":
            # The runner's module: in oracle_common.py its names but the
            # calls that start a program (the runner's own call is read in
            # visit_Call).
            if not self.common or node.attr in SUBPROCESS_STARTERS:
                self.refuse(node, f"uses subprocess.{node.attr}")
        elif base in self.os_names and node.attr in OS_STARTERS:
            self.refuse(node, f"uses os.{node.attr}")
        elif node.attr in STARTERS:
            self.refuse(node, f"uses {node.attr}")
        elif node.attr in PROCESS_MODULES:
            self.refuse(node, f"reaches {node.attr} through another module")
        self.generic_visit(node)

    def visit_Constant(self, node):
        # A module reached by its name in a string (__import__("subprocess"),
        # sys.modules["subprocess"], importlib.import_module("pty")).
        if isinstance(node.value, str) and top(node.value) in PROCESS_MODULES and \
                not (self.common and node.value == "subprocess"):
            self.refuse(node, f"reaches {node.value} by its name")

    def visit_Name(self, node):
        # A module that starts processes, under a name it was given elsewhere.
        if node.id in PROCESS_MODULES and not (self.common and node.id == "subprocess"):
            self.refuse(node, f"uses {node.id}")


def faults_in(path):
    common = os.path.basename(path) == COMMON
    with open(path, encoding="utf-8") as f:
        source = f.read()
    try:
        tree = ast.parse(source, filename=path)
    except SyntaxError as e:
        return [(e.lineno or 0, f"cannot be read: {e.msg}")]
    finder = Finder(common)
    finder.visit(tree)
    found = sorted(set(finder.found))
    if common and finder.runners == 0:
        found.append((1, "no runner: subprocess.run inside run, with a timeout"))
    return found


def main():
    folder = sys.argv[1]
    scripts = sorted(glob.glob(os.path.join(folder, "**", "*.py"), recursive=True))
    if not any(os.path.basename(s) == COMMON for s in scripts):
        print(f"no {COMMON} in {folder}: nothing was checked")
        return 1
    faults = 0
    for script in scripts:
        for line, what in faults_in(script):
            faults += 1
            print(f"{os.path.relpath(script, folder)}:{line}: {what}")
    print(f"{len(scripts)} scripts read, {faults} starts outside the runner")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
