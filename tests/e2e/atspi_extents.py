#!/usr/bin/python3
"""Prints where a running program shows an object, as its accessibility bus reports it: the
left and top edge on the screen, the width and the height, in the toolkit's units (a screen at
twice the density has two pixels to each). The object is the first of the role with the name;
waits until it appears, and gives up after about 20 seconds with status 1."""

import argparse
import sys
import time

import pyatspi


def find(node, role, name):
    if node.getRoleName() == role and node.name == name:
        return node
    for child in node:
        if child is not None:
            found = find(child, role, name)
            if found is not None:
                return found
    return None


def extents_of(program, role, name):
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == program:
            found = find(application, role, name)
            if found is not None:
                box = found.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                return box.x, box.y, box.width, box.height
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", help="the application's name on the bus (its executable's)")
    parser.add_argument("role", help="the object's role, as atspi_tree.py prints it")
    parser.add_argument("name", help="the object's name")
    arguments = parser.parse_args()

    for _ in range(200):
        try:
            box = extents_of(arguments.program, arguments.role, arguments.name)
        except Exception:  # the tree changes while it is read
            box = None
        if box is not None and box[2] > 0 and box[3] > 0:
            print(*box)
            return 0
        time.sleep(0.1)
    return 1


if __name__ == "__main__":
    sys.exit(main())
