#!/usr/bin/python3
"""Measures, in a screenshot, the contrast of the text inside each box given on the standard
input (role, name, x, y, width, height, separated by tabs, in the screenshot's pixels, as
atspi_window.py boxes prints them). The box's most common colour is its background; its text
colour is that of the pixel farthest from the background, by WCAG's contrast ratio, which
antialiasing can only bring nearer. Prints each box with its contrast; exits with status 1
when one is below the least contrast given (4.5 by default).

  contrast.py SCREENSHOT [LEAST]"""

import sys
from collections import Counter

from PIL import Image

# A field's frame is drawn inside its box; its text lies further in.
INSET = 4


def luminance(colour):
    def linear(channel):
        value = channel / 255
        return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4
    red, green, blue = (linear(channel) for channel in colour[:3])
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(first, second):
    a, b = luminance(first), luminance(second)
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


def main(arguments):
    image = Image.open(arguments[0]).convert("RGB")
    least = float(arguments[1]) if len(arguments) > 1 else 4.5
    low = 0
    for line in sys.stdin:
        role, name, x, y, width, height = line.rstrip("\n").split("\t")
        x, y, width, height = int(x), int(y), int(width), int(height)
        pixels = list(image.crop((x + INSET, y + INSET, x + width - INSET,
                                  y + height - INSET)).getdata())
        background = Counter(pixels).most_common(1)[0][0]
        text = max(set(pixels), key=lambda pixel: contrast(pixel, background))
        ratio = contrast(text, background)
        print(f"{role} [{name}] text {text} on {background}: {ratio:.2f}:1")
        low += ratio < least
    return 1 if low else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
