"""The few DER encodings that the card's PKCS#15 structures are made of.

The card's directory files are small and fixed, so they are encoded here by hand instead
of through an ASN.1 compiler that Debian would have to provide.
"""


def tlv(tag, content):
    """One tag-length-value; `tag` is the whole identifier octet."""
    length = len(content)
    if length < 0x80:
        encoded_length = bytes([length])
    else:
        octets = length.to_bytes((length.bit_length() + 7) // 8, "big")
        encoded_length = bytes([0x80 | len(octets)]) + octets
    return bytes([tag]) + encoded_length + content


def sequence(*items):
    return tlv(0x30, b"".join(items))


def context(number, content, constructed=True):
    """An implicitly or explicitly tagged [number] field."""
    return tlv((0xA0 if constructed else 0x80) | number, content)


def integer(value):
    length = max(1, (value.bit_length() + 8) // 8)
    return tlv(0x02, value.to_bytes(length, "big", signed=True))


def enumerated(value):
    return tlv(0x0A, integer(value)[2:])


def boolean(value):
    return tlv(0x01, b"\xff" if value else b"\x00")


def octet_string(value):
    return tlv(0x04, bytes(value))


def utf8(text):
    return tlv(0x0C, text.encode("utf-8"))


def bit_string(bits):
    """A named-bit BIT STRING with the given bit numbers set (bit 0 comes first), with
    trailing zero bits left out as DER requires."""
    if not bits:
        return tlv(0x03, b"\x00")
    used = max(bits) + 1
    octets = bytearray((used + 7) // 8)
    for bit in bits:
        octets[bit // 8] |= 0x80 >> (bit % 8)
    return tlv(0x03, bytes([len(octets) * 8 - used]) + bytes(octets))
