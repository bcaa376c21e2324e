#!/usr/bin/python3
"""Listens on the accessibility bus to the events a screen reader hears from one program and
prints a line for each, as it comes: the event's type, the role and name of the object it is
about, and what the event carries when that is words ("object:announcement status bar
[Not connected] Not connected"), or for a change of state whether the state is now true
("object:state-changed:showing notification [Not connected] true"). The first line, "listening", says that the listener is
registered, so that a test acts only once nothing it causes can be missed. Runs until it is
stopped."""

import argparse
import sys

import pyatspi

from atspi_roles import role_name


def state_change(event):
    """Whether the event says the state is now true; a screen reader also asks the object,
    and passes over one whose states say otherwise (Orca, one with no states at all)."""
    said = bool(event.detail1)
    state = getattr(pyatspi, "STATE_" + event.type.split(":")[2].upper().replace("-", "_"), None)
    if state is not None and event.source.getState().contains(state) != said:
        return f"{str(said).lower()}, but the object's states say otherwise"
    return str(said).lower()


def line_of(event):
    source = event.source
    if event.type.startswith("object:state-changed:"):
        what = state_change(event)
    else:
        what = event.any_data if isinstance(event.any_data, str) else ""
    return f"{event.type} {role_name(source)} [{source.name}] {what}".rstrip()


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
