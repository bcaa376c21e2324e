#!/usr/bin/python3
"""Prints where a running program shows an object, as its accessibility bus reports it: the
left and top edge on the screen (with --window, in its window), the width and the height, in
the toolkit's units (a screen at twice the density has two pixels to each). The object is the
first showing one of the role (named as atspi_roles.py names it) with the name, so that of
the pages of a notebook only the one shown counts; waits until it appears, and gives up after
about 20 seconds with status 1."""

import argparse
import sys
import time

import pyatspi

from atspi_roles import role_called


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find(node, role, name):
    if node.getRole() == role and node.name == name:
        return node
    for child in node:
        if child is not None and showing(child):
            found = find(child, role, name)
            if found is not None:
                return found
    return None


def extents_of(program, role, name, coordinates):
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == program:
            found = find(application, role, name)
            if found is not None:
                box = found.queryComponent().getExtents(coordinates)
                return box.x, box.y, box.width, box.height
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", help="the application's name on the bus (its executable's)")
    parser.add_argument("role", help="the object's role, as atspi_tree.py prints it")
    parser.add_argument("name", help="the object's name")
    parser.add_argument("--window", action="store_true",
                        help="in the coordinates of the object's window, not the screen's")
    arguments = parser.parse_args()
    role = role_called(arguments.role)
    coordinates = pyatspi.WINDOW_COORDS if arguments.window else pyatspi.DESKTOP_COORDS

    for _ in range(200):
        try:
            box = extents_of(arguments.program, role, arguments.name, coordinates)
        except Exception:  # the tree changes while it is read
            box = None
        if box is not None and box[2] > 0 and box[3] > 0:
            print(*box)
            return 0
        time.sleep(0.1)
    return 1


if __name__ == "__main__":
    sys.exit(main())
