#!/usr/bin/python3
"""Prints what a running program shows to assistive technologies, one line per object of its
accessibility tree: the role, then the name in brackets, indented by depth; a text field's
line ends with " = " and the text it holds, a check menu item's with " = checked" or
" = unchecked". Waits until the
program appears on the accessibility bus and, with --until LINE, until its tree has a line
LINE (without indentation); gives up after about 20 seconds with status 1. With --focused,
prints only the line of the object that has the keyboard focus, once one has it (and, with
--other-than LINE, once the focus has left the object of that line)."""

import argparse
import sys
import time

import pyatspi

from atspi_roles import role_name


def text_of(node):
    if node.getRole() == pyatspi.ROLE_CHECK_MENU_ITEM:
        checked = node.getState().contains(pyatspi.STATE_CHECKED)
        return " = checked" if checked else " = unchecked"
    if node.getRole() != pyatspi.ROLE_TEXT:
        return ""
    text = node.queryText()
    return " = " + text.getText(0, text.characterCount)


def tree_lines(node, depth=0):
    lines = ["  " * depth + f"{role_name(node)} [{node.name}]{text_of(node)}"]
    for child in node:
        if child is not None:
            lines.extend(tree_lines(child, depth + 1))
    return lines


def selected_tab(node):
    """A page tab list takes the focus as a whole; a screen reader names its selected tab."""
    if node.getRole() != pyatspi.ROLE_PAGE_TAB_LIST:
        return ""
    for child in node:
        if child is not None and child.getState().contains(pyatspi.STATE_SELECTED):
            return f" > {child.name}"
    return ""


def focused_lines(node):
    lines = []
    if node.getState().contains(pyatspi.STATE_FOCUSED):
        lines.append(f"{role_name(node)} [{node.name}]{text_of(node)}{selected_tab(node)}")
    for child in node:
        if child is not None:
            lines.extend(focused_lines(child))
    return lines


def program_tree(name, focused=False):
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == name:
            return focused_lines(application) if focused else tree_lines(application)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", help="the application's name on the bus (its executable's)")
    parser.add_argument("--until", help="a line the tree must show, without indentation")
    parser.add_argument("--focused", action="store_true",
                        help="only the object with the keyboard focus")
    parser.add_argument("--other-than", help="with --focused: wait until the focus has left "
                        "the object of this line")
    arguments = parser.parse_args()

    lines = None
    for _ in range(200):
        try:
            lines = program_tree(arguments.program, arguments.focused)
        except Exception:  # the tree changes while it is read: a window rebuilt, say
            lines = None
        if lines and (arguments.until is None or
                      any(line.strip() == arguments.until for line in lines)) and \
                (arguments.other_than is None or arguments.other_than not in lines):
            print("\n".join(lines))
            return 0
        time.sleep(0.1)
    if lines:
        print("\n".join(lines))
    return 1


if __name__ == "__main__":
    sys.exit(main())
