"""The test eID card: a PKCS#15 application in the manner of an open MyEID applet.

It answers what OpenSC's `myeid` driver and PKCS#15 layer send: SELECT, READ BINARY, the
applet's GET DATA, the PIN commands and GET CHALLENGE. It holds no private keys, so the
commands of signing and deciphering are refused; the bench is for certificates and PINs.
"""

import os

from personalisation import APPLET_VERSION, ATR, TOKEN_SERIAL
from filesystem import ElementaryFile, FileNotFound, Selection
from pin_commands import PinCommands
from vsmartcard import C_APDU, SmartcardOS

OK = 0x9000
WRONG_LENGTH = 0x6700
NOT_ALLOWED = 0x6986  # no current EF
FUNCTION_NOT_SUPPORTED = 0x6A81
FILE_NOT_FOUND = 0x6A82
WRONG_P1_P2 = 0x6A86
DATA_NOT_FOUND = 0x6A88
OFFSET_OUTSIDE = 0x6B00
INS_NOT_SUPPORTED = 0x6D00

SELECT, READ_BINARY, GET_DATA, GET_CHALLENGE = 0xA4, 0xB0, 0xCA, 0x84
VERIFY, CHANGE_REFERENCE_DATA, RESET_RETRY_COUNTER, LOGOUT = 0x20, 0x24, 0x2C, 0x2E
APPLET_INFO = 0x01A0  # GET DATA P1P2: MyEID's applet version and serial number


class Session:
    """What the card forgets at a reset or removal: selection and verified PINs."""

    def __init__(self, mf):
        self.selection = Selection(mf)
        self.verified = set()


def _status(code):
    return code.to_bytes(2, "big")


def applet_info(serial):
    """GET DATA 01A0: 20 bytes, version at 5..7, serial number at 8..17."""
    info = bytearray(20)
    info[5:8] = bytes(APPLET_VERSION)
    info[8:18] = serial.rjust(10, b"\x00")
    return bytes(info)


class EidCardOS(SmartcardOS):
    def __init__(self, mf, state, journal, hold=None, pull=None, serial=TOKEN_SERIAL):
        self.mf = mf
        self.hold = hold
        self.pull = pull
        self.serial = serial
        self.pins = PinCommands(state)
        self.journal = journal
        self.session = Session(mf)
        self.handlers = {
            SELECT: self._select,
            READ_BINARY: self._read_binary,
            GET_DATA: self._get_data,
            GET_CHALLENGE: self._get_challenge,
            VERIFY: lambda a: (b"", self.pins.verify(self.session, a.p1, a.p2, a.data)),
            CHANGE_REFERENCE_DATA:
                lambda a: (b"", self.pins.change(self.session, a.p1, a.p2, a.data)),
            RESET_RETRY_COUNTER:
                lambda a: (b"", self.pins.reset_retry_counter(self.session, a.p1, a.p2, a.data)),
            LOGOUT: self._logout,
        }

    def getATR(self):
        return ATR

    def powerUp(self):
        self.session = Session(self.mf)

    def powerDown(self):
        self.session = Session(self.mf)

    def reset(self):
        self.session = Session(self.mf)

    def execute(self, msg):
        command = bytes(msg)
        if self.hold is not None:
            self.hold.wait_if_held(command)
        trigger = self.pull.due() if self.pull is not None else None
        if trigger and trigger.way == "before":
            self.pull.strike(trigger, command)
        response = self._answer(command)
        if trigger and trigger.way == "after":
            self.pull.strike(trigger, command, response)  # journals the command itself
        else:
            self.journal.record(command, response)
        return response

    def _answer(self, msg):
        try:
            apdu = C_APDU(msg)
        except ValueError:
            return _status(WRONG_LENGTH)
        handler = self.handlers.get(apdu.ins)
        if handler is None:
            return _status(INS_NOT_SUPPORTED)
        data, status = handler(apdu)
        if getattr(apdu, "_Le", None) is not None:
            data = data[:apdu.effective_Le]
        return data + _status(status)

    def _select(self, apdu):
        try:
            selected = self.session.selection.select(apdu.p1, apdu.data)
        except FileNotFound:
            return b"", FILE_NOT_FOUND
        except ValueError:
            return b"", WRONG_P1_P2
        if apdu.p2 & 0x0C == 0x0C:  # no response data wanted
            return b"", OK
        return selected.fcp(), OK

    def _read_binary(self, apdu):
        if apdu.p1 & 0x80:  # short EF identifiers are not used by this card's callers
            return b"", FUNCTION_NOT_SUPPORTED
        current = self.session.selection.ef
        if not isinstance(current, ElementaryFile):
            return b"", NOT_ALLOWED
        offset = (apdu.p1 << 8) | apdu.p2
        if offset > len(current.content):
            return b"", OFFSET_OUTSIDE
        wanted = apdu.effective_Le if getattr(apdu, "_Le", None) is not None else 256
        return current.content[offset:offset + wanted], OK

    def _get_data(self, apdu):
        if (apdu.p1 << 8 | apdu.p2) == APPLET_INFO:
            return applet_info(self.serial), OK
        return b"", DATA_NOT_FOUND

    def _get_challenge(self, apdu):
        wanted = apdu.effective_Le if getattr(apdu, "_Le", None) is not None else 8
        return os.urandom(wanted), OK

    def _logout(self, apdu):
        self.session.verified.clear()
        return b"", OK
