#!/usr/bin/python3
"""The keypad reader's driver on its own, without pcscd or OpenSC: the test loads the
driver as pcscd does and plays pcscd (the IFDH calls), the card (over the card link) and
the holder (through the gate and input files).

OpenSC (0.23 and 0.26 alike) only ever sends ASCII PINs at byte offsets with the card's
0xFF padding, which the bench test covers; these cases hold the driver to the rest of what a
PIN pad reader does with the structures: BCD digits, right justification, a PIN length
written into the command, the structure's own timer, the confirm modes, and the structures
or PINs a reader's firmware refuses.
"""

import ctypes
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
STACK = os.path.join(HERE, "..", "stack.sh")

IFD_SUCCESS = 0
IFD_ERROR_TAG = 600
IFD_ERROR_NOT_SUPPORTED = 606
IFD_COMMUNICATION_ERROR = 612
IFD_NOT_SUPPORTED = 614
IFD_ICC_PRESENT = 615
IFD_ICC_NOT_PRESENT = 616
IFD_POWER_UP = 500
TAG_IFD_ATR = 0x0303
TAG_IFD_POLLING_THREAD_WITH_TIMEOUT = 0x0FB3
CM_IOCTL_GET_FEATURE_REQUEST = 0x42000000 + 3400
FEATURE_VERIFY_PIN_DIRECT = 0x06
FEATURE_MODIFY_PIN_DIRECT = 0x07
FEATURE_GET_TLV_PROPERTIES = 0x12

ATR = bytes.fromhex("3B8F800180318065B0850300EF120FFF82900073")
LUN = 0

# PIN commands of the test card's kind: VERIFY and CHANGE REFERENCE DATA of PIN1.
VERIFY = "00200001"
CHANGE = "00240001"


def build_driver(folder):
    """The driver as stack.sh builds it for a bench (same compiler flags)."""
    output = subprocess.run(
        ["bash", "-c", 'source "$1" && pcsc_keypad_driver "$2"', "bash", STACK, folder],
        check=True, capture_output=True, text=True)
    return output.stdout.strip()


def command(header, data_hex):
    data = bytes.fromhex(data_hex)
    return bytes.fromhex(header) + bytes([len(data)]) + data


def verify_structure(data, format_string=0x82, block=0x08, length_format=0x00, min_max=(4, 8),
                     timeout=30, header=VERIFY, data_length=None):
    apdu = command(header, data)
    fields = struct.pack("<BBBBBHBBHB3sI", timeout, timeout, format_string, block, length_format,
                         (min_max[0] << 8) | min_max[1], 0x02, 0, 0, 0, bytes(3),
                         len(apdu) if data_length is None else data_length)
    return fields + apdu


def modify_structure(data, confirm, offsets=(0, 8), format_string=0x02, block=0x08,
                     min_max=(4, 8), timeout=30):
    apdu = command(CHANGE, data)
    fields = struct.pack("<BBBBBBBHBBBHBBB3sI", timeout, timeout, format_string, block, 0,
                         offsets[0], offsets[1], (min_max[0] << 8) | min_max[1], confirm, 0x02,
                         0, 0, 0, 0, 0, bytes(3), len(apdu))
    return fields + apdu


class IoHeader(ctypes.Structure):
    """SCARD_IO_HEADER: the protocol and the header's length, as DWORDs."""
    _fields_ = [("protocol", ctypes.c_ulong), ("length", ctypes.c_ulong)]


class Card(threading.Thread):
    """The card's side of the link: answers the ATR request and every command with the
    status word it is given, and keeps the commands it got."""

    def __init__(self, port, status="9000"):
        super().__init__(daemon=True)
        self.status = bytes.fromhex(status)
        self.commands = []
        self.controls = []
        self.sock = None
        deadline = time.monotonic() + 10
        while self.sock is None:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port))
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.02)
        self.start()

    def _receive(self, size):
        data = b""
        while len(data) < size:
            chunk = self.sock.recv(size - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def _send(self, message):
        self.sock.sendall(struct.pack("!H", len(message)) + message)

    def run(self):
        try:
            while True:
                (size,) = struct.unpack("!H", self._receive(2))
                message = self._receive(size)
                if size == 1:
                    self.controls.append(message[0])
                    if message[0] == 4:
                        self._send(ATR)
                else:
                    self.commands.append(message.hex().upper())
                    self._send(self.status)
        except (EOFError, OSError):
            pass

    def take_out(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass  # out already
        self.sock.close()


class KeypadDriverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.build_folder = tempfile.TemporaryDirectory()
        cls.driver = ctypes.CDLL(build_driver(cls.build_folder.name))
        for name in ("IFDHCreateChannelByName", "IFDHCloseChannel", "IFDHControl",
                     "IFDHGetCapabilities", "IFDHICCPresence", "IFDHPowerICC",
                     "IFDHTransmitToICC"):
            getattr(cls.driver, name).restype = ctypes.c_long

    @classmethod
    def tearDownClass(cls):
        cls.build_folder.cleanup()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.keypad = os.path.join(self.folder.name, "keypad")
        # Port 0, as the bench gives it: the reader binds a port the system picks and
        # tells which, so no other program can take it between a choice and the bind.
        device = f"127.0.0.1:0:{self.keypad}".encode()
        self.assertEqual(self.driver.IFDHCreateChannelByName(ctypes.c_ulong(LUN), device),
                         IFD_SUCCESS)
        with open(os.path.join(self.keypad, "port")) as stream:
            self.port = int(stream.read())
        self.ioctls = self.features()
        self.card = None

    def tearDown(self):
        # The driver serves one channel: a test that failed must not leave it open.
        self.driver.IFDHCloseChannel(ctypes.c_ulong(LUN))
        if self.card:
            self.card.take_out()
        self.folder.cleanup()

    # --- pcscd's side

    def control(self, code, sent=b""):
        received = ctypes.create_string_buffer(512)
        returned = ctypes.c_ulong(0)
        result = self.driver.IFDHControl(ctypes.c_ulong(LUN), ctypes.c_ulong(code), sent,
                                         ctypes.c_ulong(len(sent)), received,
                                         ctypes.c_ulong(len(received)), ctypes.byref(returned))
        return result, received.raw[:returned.value]

    def features(self):
        result, answer = self.control(CM_IOCTL_GET_FEATURE_REQUEST)
        self.assertEqual(result, IFD_SUCCESS)
        self.assertEqual(len(answer) % 6, 0)
        ioctls = {}
        for at in range(0, len(answer), 6):
            tag, length, value = struct.unpack(">BBI", answer[at:at + 6])
            self.assertEqual(length, 4)
            ioctls[tag] = value
        return ioctls

    def presence(self):
        return self.driver.IFDHICCPresence(ctypes.c_ulong(LUN))

    def insert(self, status="9000"):
        self.card = Card(self.port, status)
        deadline = time.monotonic() + 5
        while self.presence() != IFD_ICC_PRESENT:
            self.assertLess(time.monotonic(), deadline, "the driver never took the card")
            time.sleep(0.01)
        return self.card

    def enter(self, feature, structure, *holder):
        """Sends a PIN structure; while the driver waits, does what the holder does
        (`holder` is the input line, or nothing to let the time run out). Returns the
        driver's result, its answer and the gate's line."""
        outcome = {}

        def call():
            outcome["result"] = self.control(self.ioctls[feature], structure)

        caller = threading.Thread(target=call)
        caller.start()
        gate = os.path.join(self.keypad, "waiting")
        asks = None
        deadline = time.monotonic() + 5
        while asks is None and caller.is_alive() and time.monotonic() < deadline:
            try:
                with open(gate) as stream:
                    asks = stream.read()
            except FileNotFoundError:
                time.sleep(0.01)
        for line in holder:
            self.type(line)
        caller.join(10)
        self.assertFalse(caller.is_alive(), "the driver did not answer")
        self.assertFalse(os.path.exists(gate), "the gate stays after the wait")
        return outcome["result"][0], outcome["result"][1].hex().upper(), asks

    # --- the holder's side

    def type(self, line):
        path = os.path.join(self.keypad, "input")
        with open(path + ".new", "w") as stream:
            stream.write(line + "\n")
        os.rename(path + ".new", path)
        deadline = time.monotonic() + 5
        while os.path.exists(path) and time.monotonic() < deadline:
            time.sleep(0.01)

    def journal(self):
        with open(os.path.join(self.keypad, "journal.log")) as stream:
            return stream.read().splitlines()

    # --- the cases

    def test_features_and_properties(self):
        self.assertEqual(sorted(self.ioctls), [FEATURE_VERIFY_PIN_DIRECT,
                                               FEATURE_MODIFY_PIN_DIRECT,
                                               FEATURE_GET_TLV_PROPERTIES])
        self.assertEqual(len(set(self.ioctls.values())), 3)
        result, answer = self.control(self.ioctls[FEATURE_GET_TLV_PROPERTIES])
        self.assertEqual(result, IFD_SUCCESS)
        properties, at = {}, 0
        while at < len(answer):
            tag, length = answer[at], answer[at + 1]
            properties[tag] = answer[at + 2:at + 2 + length]
            at += 2 + length
        self.assertEqual(properties, {1: b"\0\0", 2: b"\x02", 3: b"\0", 6: b"\x04", 7: b"\x08",
                                      8: b"Norvik KP-2 1.0"})
        self.assertEqual(self.control(0x42000000 + 1)[0], IFD_ERROR_NOT_SUPPORTED)

    def test_digits_go_where_the_structure_says(self):
        # name, bmFormatString, bmPINBlockString, bmPINLengthFormat, data before, typed,
        # data that reaches the card
        cases = [
            ("ASCII at byte 0, as OpenSC asks", 0x82, 0x08, 0x00, "FF" * 8, "1234",
             "31323334FFFFFFFF"),
            ("BCD at byte 0", 0x81, 0x08, 0x00, "FF" * 8, "1234", "1234FFFFFFFFFFFF"),
            ("BCD of an odd length keeps the last nibble", 0x81, 0x08, 0x00, "FF" * 8,
             "12345", "12345FFFFFFFFFFF"),
            ("BCD after a length nibble, bits as units", 0x41, 0x48, 0x04, "20" + "FF" * 7,
             "1234", "241234FFFFFFFFFF"),
            ("ASCII right-justified in the block", 0x86, 0x08, 0x00, "FF" * 8, "1234",
             "FFFFFFFF31323334"),
            ("a length byte before ASCII digits", 0x8A, 0x80, 0x10, "00" + "FF" * 8, "98765",
             "053938373635FFFFFF"),
            ("ASCII one byte in, counted in bits", 0x42, 0x08, 0x00, "FF" * 8, "1234",
             "FF31323334FFFFFF"),
        ]
        card = self.insert("63C2")
        for name, format_string, block, length_format, before, typed, after in cases:
            with self.subTest(name):
                card.commands.clear()
                result, answer, asks = self.enter(
                    FEATURE_VERIFY_PIN_DIRECT,
                    verify_structure(before, format_string, block, length_format),
                    "type " + typed)
                self.assertEqual((result, answer, asks), (IFD_SUCCESS, "63C2", "verify pin\n"))
                self.assertEqual(card.commands, [command(VERIFY, after).hex().upper()])

    def test_the_confirm_modes_ask_for_their_entries(self):
        # bConfirmPIN, the gate's line, what is typed, the data that reaches the card (the
        # current PIN's place keeps what the client put there when it is not asked for)
        cases = [
            (0x03, "modify current new confirm", "type 1234 5678 5678",
             "31323334FFFFFFFF35363738FFFFFFFF"),
            (0x02, "modify current new", "type 1234 5678", "31323334FFFFFFFF35363738FFFFFFFF"),
            (0x01, "modify new confirm", "type 567890 567890", "39393939FFFFFFFF353637383930FFFF"),
            (0x00, "modify new", "type 5678", "39393939FFFFFFFF35363738FFFFFFFF"),
        ]
        card = self.insert()
        for confirm, asks, typed, after in cases:
            with self.subTest(asks):
                card.commands.clear()
                result, answer, gate = self.enter(
                    FEATURE_MODIFY_PIN_DIRECT,
                    modify_structure("39393939FFFFFFFF" + "FF" * 8, confirm), typed)
                self.assertEqual((result, answer, gate), (IFD_SUCCESS, "9000", asks + "\n"))
                self.assertEqual(card.commands, [command(CHANGE, after).hex().upper()])

    def test_the_reader_refuses_by_itself(self):
        verify, modify = FEATURE_VERIFY_PIN_DIRECT, FEATURE_MODIFY_PIN_DIRECT
        # what is asked, how, what the holder does, the reader's own answer; the card
        # hears nothing of it
        cases = [
            ("a PIN under the minimum", verify, verify_structure("FF" * 8), "type 123", "6403"),
            ("a PIN over the maximum", verify, verify_structure("FF" * 8), "type 123456789",
             "6403"),
            ("a new PIN under the minimum", modify,
             modify_structure("FF" * 16, 0x03, min_max=(8, 8)), "type 12345678 1234 1234",
             "6403"),
            ("differing new PINs", modify, modify_structure("FF" * 16, 0x03),
             "type 1234 5678 5679", "6402"),
            ("Cancel", modify, modify_structure("FF" * 16, 0x03), "cancel", "6401"),
            ("the holder lets the time run out", verify, verify_structure("FF" * 8), "timeout",
             "6400"),
            ("binary digits", verify, verify_structure("FF" * 8, format_string=0x80),
             "type 1234", "6B80"),
            ("digits past the data", verify, verify_structure("FFFF"), "type 1234", "6B80"),
            ("right-justified digits longer than the block", verify,
             verify_structure("FF" * 8, format_string=0x86, block=0x02), "type 1234", "6B80"),
        ]
        card = self.insert()
        for name, feature, structure, typed, status in cases:
            with self.subTest(name):
                started = time.monotonic()
                result, answer, _ = self.enter(feature, structure, typed)
                self.assertEqual((result, answer), (IFD_SUCCESS, status))
                # The structures give 30 seconds; each answer comes when the holder acts.
                self.assertLess(time.monotonic() - started, 5)
        self.assertEqual(card.commands, [])
        self.assertNotIn("5679", "\n".join(self.journal()))

    def test_structures_that_do_not_hold_together(self):
        self.insert()
        for name, structure in [
                ("a data length that is not what came", verify_structure("FF" * 8,
                                                                          data_length=99)),
                ("a command without data", verify_structure("", header=VERIFY)),
                ("shorter than the structure", verify_structure("FF" * 8)[:10])]:
            with self.subTest(name):
                result, _ = self.control(self.ioctls[FEATURE_VERIFY_PIN_DIRECT], structure)
                self.assertEqual(result, IFD_NOT_SUPPORTED)
        self.assertFalse(os.path.exists(os.path.join(self.keypad, "waiting")))

    def test_the_structures_timer_ends_a_wait_with_no_keys(self):
        card = self.insert()
        started = time.monotonic()
        result, answer, asks = self.enter(FEATURE_VERIFY_PIN_DIRECT,
                                          verify_structure("FF" * 8, timeout=1))
        waited = time.monotonic() - started
        self.assertEqual((result, answer, asks), (IFD_SUCCESS, "6400", "verify pin\n"))
        self.assertGreaterEqual(waited, 1.0)
        self.assertLess(waited, 3.0)
        self.assertEqual(self.journal()[-1], "no keys in 1 s -> 6400")
        self.assertEqual(card.commands, [])

    def test_input_that_answers_nothing_asked_is_dropped_and_the_wait_goes_on(self):
        self.insert()
        result, answer, _ = self.enter(FEATURE_MODIFY_PIN_DIRECT,
                                       modify_structure("FF" * 16, 0x03),
                                       "type 1234", "type 12a4 5678 5678", "cancel")
        self.assertEqual((result, answer), (IFD_SUCCESS, "6401"))
        self.assertEqual(self.journal()[-3:], [
            'input not understood for "modify current new confirm"',
            'input not understood for "modify current new confirm"',
            "cancel -> 6401"])

    def test_a_card_taken_out_during_the_wait_ends_it_and_wakes_pcscds_polling(self):
        card = self.insert()
        length = ctypes.c_ulong(ctypes.sizeof(ctypes.c_void_p))
        pointer = ctypes.c_void_p()
        self.assertEqual(self.driver.IFDHGetCapabilities(
            ctypes.c_ulong(LUN), ctypes.c_ulong(TAG_IFD_POLLING_THREAD_WITH_TIMEOUT),
            ctypes.byref(length), ctypes.byref(pointer)), IFD_SUCCESS)
        polling = ctypes.CFUNCTYPE(ctypes.c_long, ctypes.c_ulong, ctypes.c_int)(pointer.value)
        polled = {}

        def poll_as_pcscd():
            # A long timeout: the driver's own interval ends the call, or the card's
            # leaving ends it sooner.
            polling(LUN, 60000)
            polled["returned"] = time.monotonic()

        def take_out_when_asked():
            while not os.path.exists(os.path.join(self.keypad, "waiting")):
                time.sleep(0.01)
            watcher.start()
            time.sleep(0.05)
            polled["taken out"] = time.monotonic()
            card.take_out()

        # Polling with nothing to tell returns after pcscd's usual interval (400 ms).
        polling(LUN, 60000)
        watcher = threading.Thread(target=poll_as_pcscd)
        remover = threading.Thread(target=take_out_when_asked)
        remover.start()
        started = time.monotonic()
        result, answer = self.control(self.ioctls[FEATURE_VERIFY_PIN_DIRECT],
                                      verify_structure("FF" * 8))
        self.assertEqual((result, answer), (IFD_COMMUNICATION_ERROR, b""))
        self.assertLess(time.monotonic() - started, 2)
        watcher.join(5)
        remover.join(5)
        # Woken by the card's leaving, not by the interval, which would end 350 ms later.
        self.assertLess(polled["returned"] - polled["taken out"], 0.2)
        self.assertEqual(self.presence(), IFD_ICC_NOT_PRESENT)
        self.assertEqual(self.journal()[-1], "removed -> error")

    def test_the_port_it_tells_is_the_one_it_listens_on(self):
        self.assertNotEqual(self.port, 0)
        with socket.socket() as other:
            with self.assertRaises(OSError):
                other.bind(("127.0.0.1", self.port))
        self.insert()
        self.assertEqual(self.presence(), IFD_ICC_PRESENT)

    def test_a_card_gone_unnoticed_shows_until_the_test_lets_the_reader_notice(self):
        card = self.insert()
        unnoticed = os.path.join(self.keypad, "unnoticed")
        open(unnoticed, "w").close()
        card.take_out()
        card.join(5)
        # Long after the card's process closed its connection, the reader still tells of
        # a card, and what is sent to it fails.
        time.sleep(0.2)
        self.assertEqual(self.presence(), IFD_ICC_PRESENT)
        received = ctypes.create_string_buffer(258)
        received_length = ctypes.c_ulong(258)
        sent = command(VERIFY, "31323334FFFFFFFF")
        self.assertEqual(self.driver.IFDHTransmitToICC(
            ctypes.c_ulong(LUN), IoHeader(1, 8), sent, ctypes.c_ulong(len(sent)), received,
            ctypes.byref(received_length), ctypes.byref(IoHeader(0, 0))), IFD_COMMUNICATION_ERROR)
        self.assertEqual(self.journal()[-1], "card 0020000108********FFFFFFFF -> no answer")
        os.remove(unnoticed)
        self.assertEqual(self.presence(), IFD_ICC_NOT_PRESENT)

    def test_without_a_card_a_pin_entry_fails_at_once(self):
        result, _ = self.control(self.ioctls[FEATURE_VERIFY_PIN_DIRECT],
                                 verify_structure("FF" * 8))
        self.assertEqual(result, IFD_COMMUNICATION_ERROR)
        self.assertEqual(self.journal()[-1], "no card -> error")

    def test_power_atr_and_commands_as_vpcd_does(self):
        self.assertEqual(self.presence(), IFD_ICC_NOT_PRESENT)
        card = self.insert("9000")
        atr = ctypes.create_string_buffer(33)
        length = ctypes.c_ulong(33)
        self.assertEqual(self.driver.IFDHPowerICC(ctypes.c_ulong(LUN), ctypes.c_ulong(IFD_POWER_UP),
                                                  atr, ctypes.byref(length)), IFD_SUCCESS)
        self.assertEqual(atr.raw[:length.value], ATR)
        received = ctypes.create_string_buffer(258)
        received_length = ctypes.c_ulong(258)
        received_header = IoHeader(0, 0)
        sent = command(VERIFY, "31323334FFFFFFFF")
        self.assertEqual(self.driver.IFDHTransmitToICC(
            ctypes.c_ulong(LUN), IoHeader(1, 8), sent, ctypes.c_ulong(len(sent)), received,
            ctypes.byref(received_length), ctypes.byref(received_header)), IFD_SUCCESS)
        self.assertEqual(received.raw[:received_length.value], bytes.fromhex("9000"))
        self.assertEqual(card.commands, [sent.hex().upper()])
        self.assertEqual(card.controls[:2], [1, 4])
        self.assertEqual(self.journal()[-1], "card 0020000108********FFFFFFFF -> 9000")
        card.take_out()
        deadline = time.monotonic() + 2
        while self.presence() != IFD_ICC_NOT_PRESENT:
            self.assertLess(time.monotonic(), deadline, "the driver still sees the card")
            time.sleep(0.01)


if __name__ == "__main__":
    sys.exit(unittest.main())
