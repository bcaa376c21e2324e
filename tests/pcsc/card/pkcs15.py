"""The card's file system as personalised: a PKCS#15 application with two PINs and a PUK.

OpenSC makes one token per user PIN. The authentication and ciphering keys are guarded by
PIN1, the signature key by PIN2, and each certificate joins the token of the key with its
identifier; the CA certificate, which has no key, goes to the first token. The PUK is the
unblocking PIN of both PINs.
"""

from dataclasses import dataclass

import der
from filesystem import DedicatedFile, ElementaryFile
from personalisation import APP_DF, MANUFACTURER, PAD_CHAR, PIN1, PIN2, PKCS15_AID, PUK
from personalisation import STORED_LENGTH, TOKEN_LABEL, TOKEN_SERIAL

MF = 0x3F00
EF_DIR = 0x2F00
ODF, TOKEN_INFO, AODF, PRKDF, CDF = 0x5031, 0x5032, 0x4401, 0x4402, 0x4403

# PKCS#15 bit numbers.
PRIVATE = 0  # CommonObjectFlags
MODIFIABLE = 1
CASE_SENSITIVE, INITIALIZED, NEEDS_PADDING, UNBLOCKING_PIN = 0, 4, 5, 6  # PinFlags
DECRYPT, SIGN, SIGN_RECOVER, UNWRAP, NON_REPUDIATION = 1, 2, 3, 5, 9  # KeyUsageFlags
LOGIN_REQUIRED = 1  # TokenFlags
ASCII_NUMERIC = 1  # PinType

# Identifiers of the PKCS#15 authentication objects.
AUTH_IDS = {PIN1.name: 0x01, PIN2.name: 0x02, PUK.name: 0x03}


@dataclass(frozen=True)
class Holding:
    """One certificate on the card and, for a holder certificate, its private key."""

    name: str  # the bench's file name without .der
    label: str
    key_id: int
    cert_fid: int
    guard: object = None  # the Secret guarding the key; None for a certificate alone
    key_fid: int = 0
    usage: tuple = ()


HOLDINGS = (
    Holding("auth", "Authentication", 0x01, 0x4301, PIN1, 0x4B01, (SIGN, SIGN_RECOVER)),
    Holding("cipher", "Ciphering", 0x02, 0x4302, PIN1, 0x4B02, (DECRYPT, UNWRAP)),
    Holding("sign", "Signature", 0x03, 0x4303, PIN2, 0x4B03, (SIGN, NON_REPUDIATION)),
    Holding("ca", "Kelvane Test CA", 0x04, 0x4304),
)


def build(certificates, key_bits=2048, serial=TOKEN_SERIAL):
    """The MF with everything below it; `certificates` maps a holding's name to its DER,
    `serial` is the token's serial number (each holder's card has its own)."""
    app_path = _path(APP_DF)
    app = DedicatedFile(APP_DF, PKCS15_AID, [
        ElementaryFile(ODF, _odf()),
        ElementaryFile(TOKEN_INFO, _token_info(serial)),
        ElementaryFile(AODF, b"".join(_pin_object(s) for s in (PIN1, PIN2, PUK))),
        ElementaryFile(PRKDF, b"".join(_key_object(h, key_bits) for h in HOLDINGS if h.guard)),
        ElementaryFile(CDF, b"".join(_certificate_object(h) for h in HOLDINGS)),
    ] + [ElementaryFile(h.cert_fid, certificates[h.name]) for h in HOLDINGS])
    directory = der.tlv(0x61, der.tlv(0x4F, PKCS15_AID) + der.tlv(0x50, TOKEN_LABEL.encode())
                        + der.tlv(0x51, app_path))
    return DedicatedFile(MF, children=[ElementaryFile(EF_DIR, directory), app])


def _path(*fids):
    return b"".join(fid.to_bytes(2, "big") for fid in (MF,) + fids)


def _path_object(*fids):
    return der.sequence(der.octet_string(_path(*fids)))


def _odf():
    return (der.context(0, _path_object(APP_DF, PRKDF))
            + der.context(4, _path_object(APP_DF, CDF))
            + der.context(8, _path_object(APP_DF, AODF)))


def _token_info(serial):
    return der.sequence(
        der.integer(0),
        der.octet_string(serial),
        der.utf8(MANUFACTURER),
        der.context(0, TOKEN_LABEL.encode(), constructed=False),
        der.bit_string({LOGIN_REQUIRED}),
    )


def _pin_object(secret):
    flags = {CASE_SENSITIVE, INITIALIZED, NEEDS_PADDING}
    common = [der.utf8(secret.label), der.bit_string({MODIFIABLE})]
    if secret is PUK:
        flags.add(UNBLOCKING_PIN)
    else:
        # A PIN's own authId names the PIN that unblocks it.
        common.append(der.octet_string([AUTH_IDS[PUK.name]]))
    attributes = der.sequence(
        der.bit_string(flags),
        der.enumerated(ASCII_NUMERIC),
        der.integer(secret.min_length),
        der.integer(STORED_LENGTH),
        der.integer(secret.max_length),
        der.context(0, der.integer(secret.reference)[2:], constructed=False),
        der.octet_string([PAD_CHAR]),
    )
    return der.sequence(
        der.sequence(*common),
        der.sequence(der.octet_string([AUTH_IDS[secret.name]])),
        der.context(1, attributes),
    )


def _key_object(holding, key_bits):
    return der.sequence(
        der.sequence(der.utf8(holding.label + " key"), der.bit_string({PRIVATE}),
                     der.octet_string([AUTH_IDS[holding.guard.name]])),
        der.sequence(der.octet_string([holding.key_id]), der.bit_string(set(holding.usage))),
        der.context(1, der.sequence(_path_object(APP_DF, holding.key_fid), der.integer(key_bits))),
    )


def _certificate_object(holding):
    attributes = [der.octet_string([holding.key_id])]
    if holding.guard is None:
        attributes.append(der.boolean(True))  # authority
    return der.sequence(
        der.sequence(der.utf8(holding.label + " certificate" if holding.guard else holding.label)),
        der.sequence(*attributes),
        der.context(1, der.sequence(_path_object(APP_DF, holding.cert_fid))),
    )
