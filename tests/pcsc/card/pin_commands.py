"""VERIFY, CHANGE REFERENCE DATA and RESET RETRY COUNTER against the card's kept state.

Every counter change is written to the state file before the card answers, as a real card
writes its EEPROM first: a test that reads the state right after an answer sees the
counter the card reported. A wrong attempt that uses up the last try answers 63C0, and
every attempt after it 6983, as ISO 7816-4 has it.
"""

from personalisation import PAD_CHAR, PIN1, PIN2, PUK, STORED_LENGTH

OK = 0x9000
WRONG_LENGTH_OR_FORMAT = 0x6A80
SECURITY_STATUS_NOT_SATISFIED = 0x6982
BLOCKED = 0x6983
WRONG_P1_P2 = 0x6A86
REFERENCE_NOT_FOUND = 0x6A88


def _tries_left(tries):
    return 0x63C0 | tries


def _text(data):
    """The PIN in a command's data: OpenSC pads it to 8 bytes with 0xFF."""
    return bytes(data).rstrip(bytes([PAD_CHAR])).decode("latin-1")


def _acceptable(secret, value):
    return value.isdigit() and secret.min_length <= len(value) <= secret.max_length


class PinCommands:
    def __init__(self, store):
        self.store = store
        self.secrets = {s.reference: s for s in (PIN1, PIN2, PUK)}

    def _check(self, state, secret, candidate):
        """Compares a presented value, counting a wrong one; answers the status word."""
        tries_key = secret.name + "_tries"
        tries = int(state[tries_key])
        if tries == 0:
            return BLOCKED
        if candidate == state[secret.name + "_value"]:
            state[tries_key] = str(secret.max_tries)
            self.store.save(state)
            return OK
        state[tries_key] = str(tries - 1)
        self.store.save(state)
        return _tries_left(tries - 1)

    def verify(self, session, p1, p2, data):
        secret = self.secrets.get(p2)
        if secret is None:
            return REFERENCE_NOT_FOUND
        if p1 == 0xFF:  # forget an earlier verification
            session.verified.discard(p2)
            return OK
        if p1 != 0x00:
            return WRONG_P1_P2
        state = self.store.load()
        if not data:
            # No data asks for the status: verified already, or the tries left.
            tries = int(state[secret.name + "_tries"])
            if tries == 0:
                return BLOCKED
            return OK if p2 in session.verified else _tries_left(tries)
        status = self._check(state, secret, _text(data))
        if status == OK:
            session.verified.add(p2)
        else:
            session.verified.discard(p2)
        return status

    def change(self, session, p1, p2, data):
        secret = self.secrets.get(p2)
        if secret is None:
            return REFERENCE_NOT_FOUND
        state = self.store.load()
        if int(state[secret.name + "_tries"]) == 0:
            return BLOCKED
        if p1 == 0x01:  # only the new value: the old one was verified before
            if p2 not in session.verified:
                return SECURITY_STATUS_NOT_SATISFIED
            new = _text(data)
        elif p1 == 0x00:
            old, new = self._split(data, state[secret.name + "_value"])
            status = self._check(state, secret, old)
            if status != OK:
                session.verified.discard(p2)
                return status
        else:
            return WRONG_P1_P2
        if not _acceptable(secret, new):
            return WRONG_LENGTH_OR_FORMAT
        state[secret.name + "_value"] = new
        state[secret.name + "_tries"] = str(secret.max_tries)
        self.store.save(state)
        session.verified.add(p2)
        return OK

    def reset_retry_counter(self, session, p1, p2, data):
        secret = self.secrets.get(p2)
        if secret is None or secret is PUK:
            return REFERENCE_NOT_FOUND
        state = self.store.load()
        puk_verified = PUK.reference in session.verified
        if p1 == 0x00 and puk_verified and len(data) <= STORED_LENGTH:
            # The PUK went in a VERIFY just before, as OpenSC's MyEID driver does it; the
            # data is the new PIN alone.
            puk, new = None, _text(data)
        elif p1 == 0x00:
            puk, new = self._split(data, state[PUK.name + "_value"])
        elif p1 == 0x01:
            puk, new = _text(data), None
        elif p1 in (0x02, 0x03):
            if not puk_verified:
                return SECURITY_STATUS_NOT_SATISFIED
            puk, new = None, _text(data) if p1 == 0x02 else None
        else:
            return WRONG_P1_P2
        if puk is not None:
            status = self._check(state, PUK, puk)
            if status != OK:
                session.verified.discard(PUK.reference)
                return status
        elif int(state[PUK.name + "_tries"]) == 0:
            return BLOCKED
        if new is not None:
            if not _acceptable(secret, new):
                return WRONG_LENGTH_OR_FORMAT
            state[secret.name + "_value"] = new
        state[secret.name + "_tries"] = str(secret.max_tries)
        self.store.save(state)
        session.verified.discard(PUK.reference)
        return OK

    @staticmethod
    def _split(data, current):
        """Splits old || new. Padded values are 8 bytes each; unpadded ones are told apart
        by the value the card holds, as only a right old value needs the exact split."""
        data = bytes(data)
        if len(data) == 2 * STORED_LENGTH:
            return _text(data[:STORED_LENGTH]), _text(data[STORED_LENGTH:])
        text = data.decode("latin-1")
        if text.startswith(current):
            return current, _text(data[len(current):])
        return text, ""
