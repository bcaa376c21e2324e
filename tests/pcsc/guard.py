"""Takes a bench down once its client has ended (stack.sh guard).

Usage: guard.py PID BENCH_FOLDER STACK_SCRIPT, with file descriptor 3 open for writing.

The client's process is watched through a pidfd, which becomes readable when the process
ends however it ends, SIGKILL included, and which names that very process even if its id
is given to another one later. "watching" goes to descriptor 3 once the pidfd is open, so
the verb returns only when the watch holds. Then, when the client has ended, the bench goes
down and its folder is removed; when the folder went first (the client took the bench down
itself), there is nothing left to do.
"""

import os
import select
import shutil
import subprocess
import sys

FOLDER_CHECK_SECONDS = 1.0


def main(argv):
    if len(argv) != 4:
        print("usage: guard.py PID BENCH_FOLDER STACK_SCRIPT", file=sys.stderr)
        return 2
    pid, folder, stack = int(argv[1]), argv[2], argv[3]
    # Nothing the client left open stays held by the guard, the pipes of whoever reads the
    # client's output included.
    os.closerange(4, os.sysconf("SC_OPEN_MAX"))
    try:
        client = os.pidfd_open(pid)
    except ProcessLookupError:
        client = None
    with os.fdopen(3, "w") as told:
        told.write("watching")
    if client is not None:
        while os.path.isdir(folder):
            ended, _, _ = select.select([client], [], [], FOLDER_CHECK_SECONDS)
            if ended:
                break
        else:
            return 0
    subprocess.run(["bash", stack, "down", folder], check=False,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
