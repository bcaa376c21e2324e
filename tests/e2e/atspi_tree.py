#!/usr/bin/python3
"""Prints what a running program shows to assistive technologies, one line per object of its
accessibility tree: the role, then the name in brackets, indented by depth; a text field's
line ends with " = " and the text it holds. Waits until the
program appears on the accessibility bus and, with --until LINE, until its tree has a line
LINE (without indentation); gives up after about 20 seconds with status 1."""

import argparse
import sys
import time

import pyatspi


def text_of(node):
    if node.getRole() != pyatspi.ROLE_TEXT:
        return ""
    text = node.queryText()
    return " = " + text.getText(0, text.characterCount)


def tree_lines(node, depth=0):
    lines = ["  " * depth + f"{node.getRoleName()} [{node.name}]{text_of(node)}"]
    for child in node:
        if child is not None:
            lines.extend(tree_lines(child, depth + 1))
    return lines


def program_tree(name):
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == name:
            return tree_lines(application)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", help="the application's name on the bus (its executable's)")
    parser.add_argument("--until", help="a line the tree must show, without indentation")
    arguments = parser.parse_args()

    lines = None
    for _ in range(200):
        try:
            lines = program_tree(arguments.program)
        except Exception:  # the tree changes while it is read: a window rebuilt, say
            lines = None
        if lines and (arguments.until is None or
                      any(line.strip() == arguments.until for line in lines)):
            print("\n".join(lines))
            return 0
        time.sleep(0.1)
    if lines:
        print("\n".join(lines))
    return 1


if __name__ == "__main__":
    sys.exit(main())
