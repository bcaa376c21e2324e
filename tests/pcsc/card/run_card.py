#!/usr/bin/python3
"""Puts the test eID card into a vpcd reader: connects to vpcd's port and answers APDUs
until the reader goes away or the process is stopped (which takes the card out).

    run_card.py --port PORT --state STATE_FILE --certs FOLDER [--host 127.0.0.1]
                [--journal FOLDER] [--serial HEX]

FOLDER holds auth.der, cipher.der, sign.der and ca.der, the holder's certificates; STATE_FILE
the holder's PINs and counters. The command count, the APDU log, the hold files and the
pull files (see card_state.Hold and card_state.Pull) are kept in the journal's folder,
which is STATE_FILE's by default: the bench keeps one journal for whichever holder's card
is in.
"""

import argparse
import atexit
import logging
import os
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pkcs15  # noqa: E402
from card_os import EidCardOS  # noqa: E402
from card_state import CardState, CommandJournal, Hold, Pull  # noqa: E402
from personalisation import TOKEN_SERIAL  # noqa: E402
from vsmartcard import VirtualICC  # noqa: E402


class QuickAckSocket:
    """The connection to vpcd, acknowledging each segment at once.

    vpcd writes a command's length and its bytes separately; with Nagle's algorithm on its
    side the bytes wait for the acknowledgement of the length, which Linux delays by up to
    40 ms. That made every APDU take 40 ms.
    """

    def __init__(self, sock):
        self._sock = sock
        self._sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def recv(self, size):
        # The kernel turns quick acknowledgement off again by itself, so it is asked for
        # before each read.
        self._sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
        return self._sock.recv(size)

    def __getattr__(self, name):
        return getattr(self._sock, name)


class ReaderConnection(VirtualICC):
    """vsmartcard's link to vpcd and its message loop, around this project's card.

    VirtualICC's own constructor would first build one of vsmartcard's card types; this
    one only connects.
    """

    def __init__(self, card_os, host, port, connect_within):
        self.os = card_os
        self.type = "kelvane-eid"
        self.host = host
        self.port = port
        self.server_sock = None
        self.sock = QuickAckSocket(self._connect(connect_within))
        self.sock.settimeout(None)
        atexit.register(self.stop)

    def _connect(self, within):
        # pcscd may still be loading vpcd when the card is put in; keep trying until
        # vpcd's port takes the connection or the time is up.
        deadline = time.monotonic() + within
        while True:
            try:
                return self.connectToPort(self.host, self.port)
            except OSError:
                if time.monotonic() >= deadline:
                    raise
                time.sleep(0.05)


def load_certificates(folder):
    certificates = {}
    for holding in pkcs15.HOLDINGS:
        with open(os.path.join(folder, holding.name + ".der"), "rb") as stream:
            certificates[holding.name] = stream.read()
    return certificates


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--state", required=True)
    parser.add_argument("--certs", required=True)
    parser.add_argument("--journal", help="the folder of the journal, hold and pull files")
    parser.add_argument("--serial", type=bytes.fromhex, default=TOKEN_SERIAL,
                        help="the token's serial number, in hex")
    parser.add_argument("--connect-within", type=float, default=10.0,
                        help="seconds to wait for vpcd to take the connection")
    args = parser.parse_args()

    # vsmartcard logs every APDU at INFO; the card keeps its own journal instead.
    logging.basicConfig(level=logging.WARNING)
    folder = args.journal or os.path.dirname(os.path.abspath(args.state))
    journal = CommandJournal(folder)
    card = EidCardOS(pkcs15.build(load_certificates(args.certs), serial=args.serial),
                     CardState(args.state), journal, Hold(folder, journal),
                     Pull(folder, journal), args.serial)
    try:
        connection = ReaderConnection(card, args.host, args.port, args.connect_within)
    except OSError as error:
        print(f"run_card: no vpcd on {args.host}:{args.port}: {error}", file=sys.stderr)
        return 1
    connection.run()  # returns through sys.exit when vpcd closes the connection
    return 0


if __name__ == "__main__":
    sys.exit(main())
