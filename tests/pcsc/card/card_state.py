"""The card's memory that outlives the emulator process: PIN values and retry counters.

It is a file of `key=value` lines (pin1_value=1234, pin1_tries=3, ...) so that a card taken
out and put back is the same card, and so that shell and C++ tests can read the card's own
state without a PKCS#11 module in between. Each change replaces the file in one rename, so
a reader never sees half a file.

Run as a program it writes the personalised state (`card_state.py reset FILE...`, which also
starts a new journal in the first file's folder) or prints a state, the personalised one
where none was written yet (`card_state.py show FILE`).
"""

import os
import signal
import sys
import tempfile
import time
from collections import namedtuple

from personalisation import SECRETS

COMMAND_COUNT = "commands"
COMMAND_LOG = "apdu.log"
HOLD = "hold"
HELD = "held"
PULL = "pull"
PULLED = "pulled"


def initial_state():
    state = {}
    for secret in SECRETS:
        state[secret.name + "_value"] = secret.initial
        state[secret.name + "_tries"] = str(secret.max_tries)
    return state


def _write_atomically(path, text):
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".state-")
    with os.fdopen(handle, "w") as stream:
        stream.write(text)
    os.replace(temporary, path)


class CardState:
    def __init__(self, path):
        self.path = path

    def load(self):
        """The state as written last; the personalised state where none was written yet."""
        state = initial_state()
        try:
            with open(self.path) as stream:
                for line in stream:
                    key, sep, value = line.rstrip("\n").partition("=")
                    if sep and key in state:
                        state[key] = value
        except FileNotFoundError:
            pass
        return state

    def save(self, state):
        _write_atomically(self.path, "".join(f"{k}={v}\n" for k, v in state.items()))

    def reset(self):
        self.save(initial_state())


class CommandJournal:
    """Counts the command APDUs the card answered, for benchmarks that count card commands
    per operation, and logs each one with its status word for whoever debugs a test."""

    def __init__(self, folder):
        self.count_path = os.path.join(folder, COMMAND_COUNT)
        self.log_path = os.path.join(folder, COMMAND_LOG)

    def count(self):
        try:
            with open(self.count_path) as stream:
                return int(stream.read().strip() or 0)
        except (FileNotFoundError, ValueError):
            return 0

    def record(self, command, response, note=""):
        """Counts and logs a command the card carried out; `note` ends its line. Returns
        the line."""
        # The count is read back each time, so a `reset` of the bench while the card is
        # in a reader starts it from zero.
        _write_atomically(self.count_path, f"{self.count() + 1}\n")
        return self.note(command, response[-2:].hex().upper() + (" " + note if note else ""))

    def note(self, command, outcome):
        """Logs a command with what became of it, without counting it. Returns the line."""
        line = f"{command.hex().upper()} -> {outcome}"
        with open(self.log_path, "a") as stream:
            stream.write(line + "\n")
        return line

    def clear(self):
        _write_atomically(self.count_path, "0\n")
        open(self.log_path, "w").close()


class Hold:
    """Keeps the card from answering once it has answered a given number of commands, so
    that a test can take the card out while a client is in the middle of reading it.

    The file `hold` holds that number (compared with the journal's count). When the card
    reaches it, it writes `held` (the command it keeps back, in hex) and waits until `hold`
    is gone, then answers as usual; taking the card out while it waits is what tests do.
    The file is read before each command, so a hold set while the card is in a reader
    applies from the next command on.
    """

    POLL_SECONDS = 0.02

    def __init__(self, folder, journal):
        self.hold_path = os.path.join(folder, HOLD)
        self.held_path = os.path.join(folder, HELD)
        self.journal = journal

    def _limit(self):
        try:
            with open(self.hold_path) as stream:
                return int(stream.read().strip())
        except (FileNotFoundError, ValueError):
            return None

    def wait_if_held(self, command):
        limit = self._limit()
        if limit is None or self.journal.count() < limit:
            return
        _write_atomically(self.held_path, command.hex().upper() + "\n")
        while self._limit() is not None:
            time.sleep(self.POLL_SECONDS)
        try:
            os.remove(self.held_path)
        except FileNotFoundError:
            pass


class Pull:
    """Ends the card's work at a given command, as a holder who pulls the card or a card
    stack that crashes there: the card leaves its reader (its process ends, which closes
    its connection to the reader) or kills pcscd, either before it runs the command or
    after it has run it and kept its state but before the answer leaves, the case where
    the card holds a new PIN that the client never heard of.

    The file `pull` holds `LIMIT WAY WHAT [PID]`: the command count to stop at (compared
    with the journal's, as the hold does), `before` or `after`, and `card`, or `pcscd` with
    pcscd's process id. The card decides and acts inside the one command, so no test script
    has to catch the moment. The journal's line for the command ends in `pulled before`,
    `SW pulled after`, `pcscd killed before` or `SW pcscd killed after`, and the same line
    goes to `pulled`, where the bench's `pulled` verb waits for it. The trigger is used up:
    the file is removed before the card acts, so a card put back answers.
    """

    WAYS = ("before", "after")
    Trigger = namedtuple("Trigger", "limit way what pid")

    def __init__(self, folder, journal, leave=None, kill=os.kill):
        self.pull_path = os.path.join(folder, PULL)
        self.pulled_path = os.path.join(folder, PULLED)
        self.journal = journal
        # How the card leaves the reader: its process ends at once, without the orderly
        # close that a taken-out card never gets either. Tests give their own.
        self.leave = leave or (lambda: os._exit(0))
        self.kill = kill

    def _trigger(self):
        try:
            with open(self.pull_path) as stream:
                words = stream.read().split()
            limit, way, what = int(words[0]), words[1], words[2]
            pid = int(words[3]) if what == "pcscd" else None
        except (FileNotFoundError, ValueError, IndexError):
            return None
        if way not in self.WAYS or what not in ("card", "pcscd"):
            return None
        return self.Trigger(limit, way, what, pid)

    def due(self):
        """The trigger (its `way`: `before` or `after`) when the next command is the one to
        stop at, else None."""
        trigger = self._trigger()
        if trigger is None or self.journal.count() < trigger.limit:
            return None
        return trigger

    def strike(self, trigger, command, response=None):
        """Stops the card at this command: before it ran when `response` is None, else
        after. Does not return unless a test gave `leave` of its own."""
        try:
            os.remove(self.pull_path)
        except FileNotFoundError:
            pass
        note = ("pulled " if trigger.what == "card" else "pcscd killed ") + trigger.way
        if response is None:
            line = self.journal.note(command, note)
        else:
            line = self.journal.record(command, response, note)
        _write_atomically(self.pulled_path, line + "\n")
        if trigger.what == "pcscd":
            try:
                self.kill(trigger.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.leave()


def main(argv):
    if len(argv) >= 3 and argv[1] == "reset":
        # Every holder's state, and the one journal of the folder the first lies in.
        for path in argv[2:]:
            CardState(path).reset()
        CommandJournal(os.path.dirname(os.path.abspath(argv[2]))).clear()
        return 0
    if len(argv) == 3 and argv[1] == "show":
        sys.stdout.write("".join(f"{k}={v}\n" for k, v in CardState(argv[2]).load().items()))
        return 0
    print("usage: card_state.py reset STATE_FILE... | show STATE_FILE", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
