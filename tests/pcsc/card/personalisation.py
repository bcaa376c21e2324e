"""What the test card is personalised with: its secrets, their references and labels.

Every part of the bench (the card, its state file, the bench's `reset`) takes these values
from here, so that a change of PIN length or try count is made in one place.
"""

from dataclasses import dataclass


@dataclass(frozen=True)
class Secret:
    """A PIN or the PUK: the card's reference for it and its personalised value."""

    name: str  # the key prefix in the state file: pin1_value, pin1_tries, ...
    reference: int  # P2 of VERIFY, CHANGE REFERENCE DATA, RESET RETRY COUNTER
    label: str  # the PKCS#15 label; OpenSC puts it in the token label
    initial: str
    min_length: int
    max_length: int
    max_tries: int = 3


# The card's applet takes PINs of at most 8 digits, padded with 0xFF to 8 bytes.
STORED_LENGTH = 8
PAD_CHAR = 0xFF

PIN1 = Secret("pin1", 0x01, "Authentication PIN", "1234", 4, 8)
PIN2 = Secret("pin2", 0x02, "Signature PIN", "123456", 6, 8)
PUK = Secret("puk", 0x03, "PUK", "12345678", 8, 8)
SECRETS = (PIN1, PIN2, PUK)

# OpenSC names each PIN's token "<token label> (<PIN label>)" within the 32 bytes of a
# token label, cutting the token label short where both do not fit: with "Authentication
# PIN" that leaves 11 bytes, exactly this label.
TOKEN_LABEL = "Kelvane eID"
MANUFACTURER = "Kelvane Test"
TOKEN_SERIAL = bytes.fromhex("2025030100000001")

# The PKCS#15 application, under the identifier that OpenSC's MyEID driver selects.
PKCS15_AID = bytes.fromhex("A000000063504B43532D3135")
APP_DF = 0x5015

# An ATR of an open MyEID-compatible applet (T=1 only), which binds OpenSC's `myeid` driver.
ATR = bytes.fromhex("3BF51800FF8131FE454D7945494465")
# The applet version that GET DATA reports (3.5.0): old enough that OpenSC asks for no
# capability list, new enough for its PIN status queries.
APPLET_VERSION = (3, 5, 0)
