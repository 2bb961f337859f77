"""Every program's sample run (scripts/demo/<program>.sh) watched by strace,
one trace a process: no program opens one of its outputs again once the
output is in place (a file put at that name meanwhile would be taken for the
run's own), and every file a program creates is made for its owner alone
(mode 0600), but an output's temporary, which is that too when it replaces
a file and is otherwise created as the shell's redirection creates a file
(mode 0666, the umask or the folder's default ACL applied by the kernel).
Skipped where strace is missing or may not trace."""
import glob
import os
import re
import shutil
import sys
import tempfile

from oracle_common import built_programs, parse_args, program, run, skip

CALLS = "trace=openat,open,creat,rename,renameat,renameat2,execve"
RENAME = re.compile(r'rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)".*\) = 0$')
OPEN = re.compile(r'openat\(AT_FDCWD, "([^"]*)", ([A-Z_|]+)(?:, (0\d+))?\)')


def strace_works():
    if shutil.which("strace") is None:
        return False
    return run(["strace", "-qq", "-o", "/dev/null", "true"], check=False).returncode == 0


def faults_in(trace):
    """What one process's trace shows wrong, when the process is a program."""
    lines = open(trace, errors="replace").read().splitlines()
    starts = [i for i, l in enumerate(lines) if l.startswith("execve(") and "/apps/" in l and "= 0" in l]
    if not starts:
        return [], 0, 0
    committed, faults, renames, creates = {}, [], 0, 0
    for line in lines[starts[-1]:]:
        m = RENAME.match(line)
        if m:
            committed[os.path.realpath(m.group(2))] = line
            renames += 1
            continue
        m = OPEN.match(line)
        if not m:
            continue
        name, flags, mode = m.groups()
        if "O_CREAT" in flags:
            creates += 1
            temporary = os.path.basename(name).startswith(".~")
            if mode != "0600" and not (temporary and mode == "0666"):
                faults.append(f"created with mode {mode}: {line}")
        path = os.path.realpath(name)
        if path in committed:
            faults.append(f"opened again once in place: {line} (after {committed[path]})")
    return faults, renames, creates


def main():
    args = parse_args()
    if not strace_works():
        skip("strace is missing or may not trace here")
    root = os.path.dirname(os.path.dirname(os.path.abspath(args.data)))
    build, home = os.path.abspath(args.build), os.getcwd()
    faults, renames, creates = [], 0, 0
    with tempfile.TemporaryDirectory(prefix="ips-traced-") as work:
        for p in built_programs(build):
            folder, logs = os.path.join(work, p, "run"), os.path.join(work, p, "log")
            os.makedirs(folder)
            os.makedirs(logs)
            script = os.path.join(root, "scripts", "demo", p + ".sh")
            cmd = ["strace", "-ff", "-qq", "-e", CALLS, "-o", os.path.join(logs, "t"),
                   "bash", script, program(build, p), root]
            r = run(cmd, cwd=folder, input_text=b"", check=False, binary=True)
            if r.returncode != 0:
                said = (r.stdout + r.stderr).decode(errors="replace")
                faults.append(f"{p}: its sample run failed ({r.returncode}):\n{said}")
                continue
            # The run's own folder: a process started elsewhere is no program of this run.
            os.chdir(folder)
            for trace in sorted(glob.glob(os.path.join(logs, "t.*"))):
                f, n, c = faults_in(trace)
                faults += [f"{p}: {x}" for x in f]
                renames += n
                creates += c
            os.chdir(home)
    print(f"{renames} outputs put in place, {creates} files created")
    for f in faults:
        print(f)
    if renames == 0 or creates == 0:
        print("the traces show no output put in place: nothing was checked")
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
