#!/usr/bin/python3
"""The test card's answers APDU by APDU, without pcscd or OpenSC.

The bench test drives the card only the way OpenSC (0.23 or 0.26) does; these cases pin down
the rest of what the card promises (the other RESET RETRY COUNTER forms, the 63C0-then-6983
sequence, selection and reading errors), which another OpenSC or a direct PC/SC test would
rely on. OpenSC 0.26 already sends one of those forms, RESET RETRY COUNTER without data
(P1=03), after a security officer login without a PUK.
"""

import os
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pkcs15  # noqa: E402
from card_os import EidCardOS  # noqa: E402
from card_state import CardState, CommandJournal, Hold, Pull  # noqa: E402

CERTIFICATES = {h.name: bytes([0x30, 0x82, 0x01, 0x2C]) + bytes([h.key_id]) * 300
                for h in pkcs15.HOLDINGS}


def padded(pin):
    return pin.encode().hex() + "FF" * (8 - len(pin))


def plain(pin):
    return pin.encode().hex()


def apdu(header, data_hex="", le=None):
    data = bytes.fromhex(data_hex)
    command = bytes.fromhex(header)
    if data:
        command += bytes([len(data)]) + data
    if le is not None:
        command += bytes([le])
    return command


class CardTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.state_path = os.path.join(self.folder.name, "state")
        self.store = CardState(self.state_path)
        self.store.reset()
        self.card = self.insert()

    def tearDown(self):
        self.folder.cleanup()

    def insert(self):
        card = EidCardOS(pkcs15.build(CERTIFICATES), CardState(self.state_path),
                         CommandJournal(self.folder.name))
        card.powerUp()
        return card

    def send(self, command):
        response = self.card.execute(command)
        return response[:-2], response[-2:].hex().upper()

    def sw(self, command):
        return self.send(command)[1]

    def state(self, key):
        return self.store.load()[key]

    def test_wrong_pins_count_down_then_block(self):
        cases = [  # (PIN presented to PIN1, status word, tries left in the state file)
            ("0000", "63C2", "2"),
            ("1234", "9000", "3"),
            ("0000", "63C2", "2"),
            ("1111", "63C1", "1"),
            ("2222", "63C0", "0"),
            ("1234", "6983", "0"),
        ]
        for pin, status, tries in cases:
            with self.subTest(pin=pin, tries=tries):
                self.assertEqual(self.sw(apdu("00200001", padded(pin))), status)
                self.assertEqual(self.state("pin1_tries"), tries)
        self.assertEqual(self.state("pin2_tries"), "3")
        self.assertEqual(self.sw(apdu("00200001")), "6983")

    def test_status_query_reports_tries_or_verified(self):
        self.assertEqual(self.sw(apdu("00200002")), "63C3")
        self.sw(apdu("00200002", padded("000000")))
        self.assertEqual(self.sw(apdu("00200002")), "63C2")
        self.assertEqual(self.sw(apdu("00200002", plain("123456"))), "9000")
        self.assertEqual(self.sw(apdu("00200002")), "9000")
        self.card.reset()
        self.assertEqual(self.sw(apdu("00200002")), "63C3")

    def test_change_reference_data(self):
        cases = [  # (P1, P2, data, status word, PIN1 afterwards, PIN1 tries afterwards)
            ("00", "01", padded("1234") + padded("4321"), "9000", "4321", "3"),
            ("00", "01", plain("4321") + plain("56789"), "9000", "56789", "3"),
            ("00", "01", padded("9999") + padded("1111"), "63C2", "56789", "2"),
            ("00", "01", padded("56789") + padded("12"), "6A80", "56789", "3"),
            ("00", "05", padded("56789") + padded("1111"), "6A88", "56789", "3"),
        ]
        for p1, p2, data, status, value, tries in cases:
            with self.subTest(p1=p1, data=data):
                self.assertEqual(self.sw(apdu("0024" + p1 + p2, data)), status)
                self.assertEqual(self.state("pin1_value"), value)
                self.assertEqual(self.state("pin1_tries"), tries)

    def test_change_of_the_new_value_alone_needs_a_verified_pin(self):
        self.assertEqual(self.sw(apdu("00240102", padded("654321"))), "6982")
        self.assertEqual(self.state("pin2_value"), "123456")
        self.assertEqual(self.sw(apdu("00200002", padded("123456"))), "9000")
        self.assertEqual(self.sw(apdu("00240102", padded("654321"))), "9000")
        self.assertEqual(self.state("pin2_value"), "654321")

    def block_pin1(self):
        for _ in range(3):
            self.sw(apdu("00200001", padded("0000")))
        self.assertEqual(self.state("pin1_tries"), "0")

    def test_reset_retry_counter_with_puk_and_new_pin(self):
        self.block_pin1()
        self.assertEqual(self.sw(apdu("002C0001", padded("87654321") + padded("5555"))), "63C2")
        self.assertEqual((self.state("puk_tries"), self.state("pin1_tries")), ("2", "0"))
        self.assertEqual(self.sw(apdu("002C0001", padded("12345678") + padded("5555"))), "9000")
        self.assertEqual(
            [self.state(k) for k in ("pin1_value", "pin1_tries", "puk_tries")], ["5555", "3", "3"])

    def test_reset_retry_counter_after_puk_verified(self):
        # The PUK first, then the new PIN alone: the form of OpenSC's later MyEID drivers.
        self.block_pin1()
        self.assertEqual(self.sw(apdu("002C0001", padded("5555"))), "63C2")  # no PUK before
        self.assertEqual(self.sw(apdu("00200003", padded("12345678"))), "9000")
        self.assertEqual(self.sw(apdu("002C0001", padded("5555"))), "9000")
        self.assertEqual((self.state("pin1_value"), self.state("pin1_tries")), ("5555", "3"))
        self.assertEqual(self.sw(apdu("002C0201", padded("6666"))), "6982")  # used up

    def test_reset_retry_counter_with_puk_only_keeps_the_pin(self):
        self.block_pin1()
        self.assertEqual(self.sw(apdu("002C0101", padded("12345678"))), "9000")
        self.assertEqual((self.state("pin1_value"), self.state("pin1_tries")), ("1234", "3"))

    def test_reset_retry_counter_without_data_needs_a_verified_puk(self):
        # OpenSC 0.26's form after a security officer login that kept no PUK.
        self.block_pin1()
        self.assertEqual(self.sw(apdu("002C0301")), "6982")
        self.assertEqual((self.state("pin1_tries"), self.state("puk_tries")), ("0", "3"))
        self.assertEqual(self.sw(apdu("00200003", padded("12345678"))), "9000")
        self.assertEqual(self.sw(apdu("002C0301")), "9000")
        self.assertEqual((self.state("pin1_value"), self.state("pin1_tries")), ("1234", "3"))

    def test_blocked_puk_unblocks_nothing(self):
        self.block_pin1()
        statuses = [self.sw(apdu("002C0001", padded("00000000") + padded("5555")))
                    for _ in range(3)]
        self.assertEqual(statuses, ["63C2", "63C1", "63C0"])
        self.assertEqual(self.sw(apdu("002C0001", padded("12345678") + padded("5555"))), "6983")
        self.assertEqual((self.state("pin1_tries"), self.state("puk_tries")), ("0", "0"))
        self.assertEqual(self.sw(apdu("002C0003", padded("12345678"))), "6A88")  # not the PUK

    def test_state_survives_a_new_card_process(self):
        self.sw(apdu("00240002", padded("123456") + padded("777777")))
        self.sw(apdu("00200001", padded("0000")))
        self.card = self.insert()
        self.assertEqual(self.sw(apdu("00200001")), "63C2")
        self.assertEqual(self.sw(apdu("00200002", padded("777777"))), "9000")

    def test_selection_and_reading(self):
        data, status = self.send(apdu("00A40800", "50154301", le=0))
        self.assertEqual(status, "9000")
        self.assertEqual(data[:2], b"\x62" + bytes([len(data) - 2]))
        self.assertIn(bytes.fromhex("8002") + len(CERTIFICATES["auth"]).to_bytes(2, "big"), data)
        content = b""
        while len(content) < len(CERTIFICATES["auth"]):
            offset = len(content)
            chunk, status = self.send(apdu("00B0%04X" % offset, le=0xFF))
            self.assertEqual(status, "9000")
            content += chunk
        self.assertEqual(content, CERTIFICATES["auth"])
        cases = [  # (command, status word)
            (apdu("00B0%04X" % (len(content) + 1), le=1), "6B00"),
            (apdu("00A4080C", "50154399"), "6A82"),
            (apdu("00A4040C", "A000000063504B43532D3135"), "9000"),  # the application by AID
            (apdu("00B00000", le=1), "6986"),  # a DF is current now
            (apdu("00A4000C", "5032"), "9000"),  # TokenInfo, from the application DF
            (apdu("00A4000C", "3F00"), "9000"),
            (apdu("00A4000C", "2F00"), "9000"),  # EF.DIR
            (apdu("00CA01A0", le=20), "9000"),
            (apdu("00CA0199", le=20), "6A88"),
            (apdu("00E00000", "62"), "6D00"),  # the card takes no new files
        ]
        for command, status in cases:
            with self.subTest(command=command.hex()):
                self.assertEqual(self.sw(command), status)

    def test_commands_are_counted_and_logged(self):
        journal = CommandJournal(self.folder.name)
        journal.clear()
        self.sw(apdu("00200001"))
        self.sw(apdu("00FF0000"))
        self.assertEqual(journal.count(), 2)
        with open(journal.log_path) as log:
            self.assertEqual(log.read(), "00200001 -> 63C3\n00FF0000 -> 6D00\n")

    def test_a_hold_keeps_the_command_back_until_released(self):
        journal = CommandJournal(self.folder.name)
        journal.clear()
        hold = Hold(self.folder.name, journal)
        card = EidCardOS(pkcs15.build(CERTIFICATES), CardState(self.state_path), journal, hold)
        card.powerUp()
        with open(hold.hold_path, "w") as stream:
            stream.write("1\n")
        self.assertEqual(card.execute(apdu("00200001"))[-2:].hex().upper(), "63C3")
        answers = []
        worker = threading.Thread(target=lambda: answers.append(card.execute(apdu("00200002"))))
        worker.start()
        # The second command is kept back: `held` names it and the count stays at one.
        for _ in range(500):
            if os.path.exists(hold.held_path):
                break
            worker.join(0.01)
        with open(hold.held_path) as stream:
            self.assertEqual(stream.read(), "00200002\n")
        self.assertEqual((answers, journal.count()), ([], 1))
        os.remove(hold.hold_path)
        worker.join(10)
        self.assertFalse(worker.is_alive())
        self.assertEqual([a[-2:].hex().upper() for a in answers], ["63C3"])
        self.assertEqual(journal.count(), 2)
        self.assertFalse(os.path.exists(hold.held_path))


    def test_a_pull_stops_the_card_before_or_after_the_command(self):
        # The PIN1 change as OpenSC sends it, pulled at that command; the card must never
        # answer it, and a PIN it ran must stay changed.
        change = apdu("00240001", padded("1234") + padded("4321"))
        cases = [
            ("before card", "1234", 1, "pulled before", []),
            ("after card", "4321", 2, "9000 pulled after", []),
            ("before pcscd 4242", "1234", 1, "pcscd killed before", [4242]),
            ("after pcscd 4242", "4321", 2, "9000 pcscd killed after", [4242]),
        ]
        for trigger, pin1, count, outcome, killed in cases:
            with self.subTest(trigger=trigger):
                self.store.reset()
                journal = CommandJournal(self.folder.name)
                journal.clear()
                victims = []
                pull = Pull(self.folder.name, journal, leave=self._leave,
                            kill=lambda pid, _signal: victims.append(pid))
                card = EidCardOS(pkcs15.build(CERTIFICATES), CardState(self.state_path),
                                 journal, None, pull)
                card.powerUp()
                with open(pull.pull_path, "w") as stream:
                    stream.write("1 " + trigger + "\n")
                self.assertEqual(card.execute(apdu("00200001"))[-2:].hex().upper(), "63C3")
                with self.assertRaises(CardLeft):
                    card.execute(change)
                line = change.hex().upper() + " -> " + outcome
                with open(journal.log_path) as log:
                    self.assertEqual(log.read().splitlines()[-1], line)
                with open(pull.pulled_path) as stream:
                    self.assertEqual(stream.read(), line + "\n")
                self.assertEqual((self.store.load()["pin1_value"], journal.count(), victims),
                                 (pin1, count, killed))
                # Used up: the card put back answers.
                self.assertFalse(os.path.exists(pull.pull_path))
                self.assertEqual(card.execute(apdu("00CA01A0", le=20))[-2:].hex().upper(), "9000")

    def test_a_pull_waits_for_its_count_and_ignores_what_it_cannot_read(self):
        journal = CommandJournal(self.folder.name)
        journal.clear()
        pull = Pull(self.folder.name, journal, leave=self._leave)
        card = EidCardOS(pkcs15.build(CERTIFICATES), CardState(self.state_path), journal,
                         None, pull)
        card.powerUp()
        for text in ("3 sideways card", "3 before", "x before card", "3 before pcscd"):
            with open(pull.pull_path, "w") as stream:
                stream.write(text)
            self.assertIsNone(pull.due(), text)
        with open(pull.pull_path, "w") as stream:
            stream.write("2 before card")
        for _ in range(2):
            self.assertEqual(card.execute(apdu("00200001"))[-2:].hex().upper(), "63C3")
        with self.assertRaises(CardLeft):
            card.execute(apdu("00200002"))
        self.assertEqual(journal.count(), 2)

    @staticmethod
    def _leave():
        raise CardLeft()


class CardLeft(Exception):
    """What the tests' card does in place of ending its process when it is pulled."""

if __name__ == "__main__":
    unittest.main()
