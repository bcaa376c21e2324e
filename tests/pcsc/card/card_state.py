"""The card's memory that outlives the emulator process: PIN values and retry counters.

It is a file of `key=value` lines (pin1_value=1234, pin1_tries=3, ...) so that a card taken
out and put back is the same card, and so that shell and C++ tests can read the card's own
state without a PKCS#11 module in between. Each change replaces the file in one rename, so
a reader never sees half a file.

Run as a program it writes the personalised state: `card_state.py reset FILE`.
"""

import os
import sys
import tempfile
import time

from personalisation import SECRETS

COMMAND_COUNT = "commands"
COMMAND_LOG = "apdu.log"
HOLD = "hold"
HELD = "held"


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

    def record(self, command, response):
        # The count is read back each time, so a `reset` of the bench while the card is
        # in a reader starts it from zero.
        _write_atomically(self.count_path, f"{self.count() + 1}\n")
        with open(self.log_path, "a") as stream:
            stream.write(f"{command.hex().upper()} -> {response[-2:].hex().upper()}\n")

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


def main(argv):
    if len(argv) != 3 or argv[1] != "reset":
        print("usage: card_state.py reset STATE_FILE", file=sys.stderr)
        return 2
    CardState(argv[2]).reset()
    CommandJournal(os.path.dirname(os.path.abspath(argv[2]))).clear()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
