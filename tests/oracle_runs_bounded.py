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
import importlib.machinery
import os
import sys

COMMON = "oracle_common.py"

# The modules that hold the system's own process calls (os.system is
# posix.system).
OS_MODULES = {"os", "posix", "nt"}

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


def module_source(module, folders):
    """The file of a module's source, found as an import would find it but
    without running anything: a script of the folders first, then the
    interpreter's path. "" for a module compiled in or of compiled code, None
    for one not found."""
    parts = module.split(".")
    for folder in folders:
        for path in (os.path.join(folder, *parts) + ".py", os.path.join(folder, *parts, "__init__.py")):
            if os.path.isfile(path):
                return path
    path = None
    for k, part in enumerate(parts):
        if k > 0 and path is None:
            return None  # a module that is no package holds no module
        try:
            spec = importlib.machinery.PathFinder.find_spec(part, path)
        except (ImportError, ValueError):
            spec = None
        if spec is None:
            if k == 0 and part in sys.builtin_module_names:
                return ""
            return None
        path = spec.submodule_search_locations
    origin = spec.origin or ""
    return origin if origin.endswith(".py") else ""


def kind_of_import(module, name):
    """What a name taken from a module is to the guard: "os" (the os module),
    "process" (a module that starts processes), "starter" (a function that
    starts one) or None."""
    if top(module) in PROCESS_MODULES:
        return "starter" if name in SUBPROCESS_STARTERS | STARTERS else "process"
    if top(module) in OS_MODULES:
        return "starter" if name in OS_STARTERS else None
    if name in PROCESS_MODULES:
        return "process"
    if name in OS_MODULES:
        return "os"
    if name in STARTERS:
        return "starter"
    return None


def local_source(module, folders):
    """The source of a module that is a script of the folders, or None."""
    source = module_source(module, folders)
    if not source:
        return None
    where = os.path.abspath(os.path.dirname(source))
    return source if any(where.startswith(os.path.abspath(f)) for f in folders) else None


_module_names = {}  # by source file: each module is read once


def module_names(module, folders):
    """The names a module binds at its top level that lead to starting a
    process, each with its kind (see kind_of_import), or None when the module
    cannot be read to tell (not found, or a source that does not parse). A
    name a later statement binds otherwise is dropped; names taken in by its
    own `import *`, and those it imports by name from a script of the
    folders, are followed."""
    source = module_source(module, folders)
    if source is None:
        return None
    if source == "":
        return {}
    if source in _module_names:
        return _module_names[source]
    _module_names[source] = {}  # a module that imports itself, through others, adds nothing
    try:
        with open(source, encoding="utf-8") as f:
            tree = ast.parse(f.read(), filename=source)
    except (OSError, SyntaxError, UnicodeDecodeError, ValueError):
        _module_names[source] = None
        return None
    here = [os.path.dirname(source)] + folders
    names = {}

    def bind(name, kind):
        if kind:
            names[name] = kind
        else:
            names.pop(name, None)

    def read(body):
        for node in body:
            if isinstance(node, ast.Import):
                for a in node.names:
                    if a.asname:
                        bind(a.asname, "os" if a.name in OS_MODULES else
                             "process" if top(a.name) in PROCESS_MODULES else None)
                    else:
                        bind(top(a.name), "os" if top(a.name) in OS_MODULES else
                             "process" if top(a.name) in PROCESS_MODULES else None)
            elif isinstance(node, ast.ImportFrom):
                for a in node.names:
                    if a.name == "*":
                        taken = module_names(node.module or "", here) if node.level == 0 else None
                        if top(node.module) in OS_MODULES:
                            taken = {n: "starter" for n in OS_STARTERS}
                        names.update(taken or {})
                        continue
                    kind = kind_of_import(node.module or "", a.name)
                    if kind is None and node.level == 0 and local_source(node.module or "", here):
                        kind = (module_names(node.module or "", here) or {}).get(a.name)
                    bind(a.asname or a.name, kind)
            elif isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
                bind(node.name, None)
            elif isinstance(node, (ast.If, ast.Try, ast.With)):
                read(node.body)
                read(getattr(node, "orelse", []))
                for h in getattr(node, "handlers", []):
                    read(h.body)
                read(getattr(node, "finalbody", []))

    read(tree.body)
    declared = None
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(isinstance(t, ast.Name) and t.id == "__all__" for t in node.targets):
            try:
                declared = set(ast.literal_eval(node.value))
            except (ValueError, TypeError, SyntaxError, MemoryError, RecursionError):
                declared = None
    names = {n: k for n, k in names.items() if (n in declared if declared is not None else not n.startswith("_"))}
    _module_names[source] = names
    return names


class Finder(ast.NodeVisitor):
    """Collects (line, what) for every way of starting a process in one
    script; in oracle_common.py the runner's own call is allowed."""

    def __init__(self, common, folders=()):
        self.common = common
        self.folders = list(folders)  # where the scripts a script imports from are
        self.found = []
        self.os_names = set()  # the names the os module is known by
        self.process_names = set()  # other names of a module that starts processes
        self.starter_names = set()  # names of a function that starts one, taken from another module
        self.function = []     # the functions being read, outermost first
        self.runners = 0       # the runner's own calls found

    def refuse(self, node, what):
        self.found.append((node.lineno, "a program started otherwise than through oracle_common.run: " + what))

    def visit_Import(self, node):
        for a in node.names:
            if top(a.name) in OS_MODULES:
                self.os_names.add(a.asname or top(a.name))
            if top(a.name) in PROCESS_MODULES and not (self.common and a.name == "subprocess" and not a.asname):
                self.refuse(node, f"imports {a.name}")
        self.generic_visit(node)

    def take(self, name, kind):
        """A name that a from-import binds, of that kind (see kind_of_import)."""
        {"os": self.os_names, "process": self.process_names, "starter": self.starter_names}[kind].add(name)

    def visit_ImportFrom(self, node):
        module = node.module or ""
        for a in node.names:
            if top(module) in PROCESS_MODULES:
                self.refuse(node, f"imports {a.name} from {module}")
            elif a.name == "*" and top(module) in OS_MODULES:
                self.refuse(node, f"imports every name of {module}")
            elif a.name == "*":
                # Every name the module binds: those that start a process
                # are followed as if imported by name.
                taken = module_names(module, self.folders) if node.level == 0 else None
                if taken is None:
                    self.refuse(node, f"imports every name of {module or '.'}, which cannot be read to follow them")
                for name, kind in (taken or {}).items():
                    self.take(name, kind)
            elif a.name in (OS_STARTERS if top(module) in OS_MODULES else STARTERS) or a.name in PROCESS_MODULES:
                self.refuse(node, f"imports {a.name} from {module}")
            else:
                kind = "os" if a.name in OS_MODULES else None
                if kind is None and node.level == 0 and local_source(module, self.folders):
                    kind = (module_names(module, self.folders) or {}).get(a.name)
                if kind:
                    self.take(a.asname or a.name, kind)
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
        elif base in self.process_names:
            self.refuse(node, f"uses {base}.{node.attr}, a module that starts processes")
        elif base in self.os_names and node.attr in OS_STARTERS:
            self.refuse(node, f"uses os.{node.attr}")
        elif isinstance(node.value, ast.Attribute) and node.value.attr in OS_MODULES and node.attr in OS_STARTERS:
            self.refuse(node, f"reaches os.{node.attr} through another module")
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
        # A function that starts one, taken from another module.
        elif node.id in self.starter_names:
            self.refuse(node, f"uses {node.id}, a function that starts a process")


def faults_in(path, folder=None):
    common = os.path.basename(path) == COMMON
    with open(path, encoding="utf-8") as f:
        source = f.read()
    try:
        tree = ast.parse(source, filename=path)
    except SyntaxError as e:
        return [(e.lineno or 0, f"cannot be read: {e.msg}")]
    finder = Finder(common, [os.path.dirname(path)] + ([folder] if folder else []))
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
        for line, what in faults_in(script, folder):
            faults += 1
            print(f"{os.path.relpath(script, folder)}:{line}: {what}")
    print(f"{len(scripts)} scripts read, {faults} starts outside the runner")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
