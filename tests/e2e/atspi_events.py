#!/usr/bin/python3
"""Listens on the accessibility bus to the events a screen reader hears from one program and
prints a line for each, as it comes: the event's type, the role and name of the object it is
about, and what the event carries when that is words ("object:announcement status bar
[Not connected] Not connected"). The first line, "listening", says that the listener is
registered, so that a test acts only once nothing it causes can be missed. Runs until it is
stopped."""

import argparse
import sys

import pyatspi

from atspi_roles import role_name


def line_of(event):
    source = event.source
    words = event.any_data if isinstance(event.any_data, str) else ""
    return f"{event.type} {role_name(source)} [{source.name}] {words}".rstrip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", help="the application's name on the bus (its executable's)")
    parser.add_argument("events", nargs="+",
                        help="the event types to listen to (object:announcement, ...)")
    arguments = parser.parse_args()

    def heard(event):
        try:
            if event.host_application.name != arguments.program:
                return
            print(line_of(event), flush=True)
        except Exception:  # the object is gone by the time it is read: a window rebuilt
            pass

    pyatspi.Registry.registerEventListener(heard, *arguments.events)
    print("listening", flush=True)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
