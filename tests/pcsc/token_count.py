#!/usr/bin/python3
"""A PKCS#11 client that stays, for the bench's tests of a pcscd restart under a client that
was connected before it: loads the module named on the command line once, initialises it,
and answers each line on stdin with the return value of C_GetSlotList(tokenPresent, NULL)
and the number of slots with a token (`0 2`), as a program that watches for cards asks,
until stdin ends.
"""

import ctypes
import sys


def main(argv):
    if len(argv) != 2:
        print("usage: token_count.py PKCS11_MODULE", file=sys.stderr)
        return 2
    module = ctypes.CDLL(argv[1])
    rv = module.C_Initialize(None)
    if rv != 0:
        print(f"token_count: C_Initialize answered {rv:#x}", file=sys.stderr)
        return 1
    count = ctypes.c_ulong(0)
    for _ in sys.stdin:
        rv = module.C_GetSlotList(ctypes.c_ubyte(1), None, ctypes.byref(count))
        print(rv, count.value if rv == 0 else 0, flush=True)
    module.C_Finalize(None)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
