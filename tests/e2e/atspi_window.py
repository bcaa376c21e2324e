#!/usr/bin/python3
"""Looks at one window of a running program through the accessibility bus, and acts in it as
assistive technologies do, without a keyboard or a pointer (on Wayland none from outside
reaches the program). Each command waits up to about 20 seconds for what it needs and exits
with status 1 when it never comes (or, for layout, when the layout is wrong).

  layout PROGRAM TITLE   every label, field, button, tab and picture showing in the window:
                         one line each with its box (x, y, width, height, in the window's
                         coordinates); then a line for each one that leaves the window, is
                         left without room or is lower than the other fields, for each label
                         whose text reaches past its box, and for each pair that overlaps.
  boxes PROGRAM TITLE ROLE...
                         the screen boxes of the showing objects of the roles (named as
                         atspi_roles.py names them): role, name, x, y, width, height,
                         separated by tabs.
  press PROGRAM TITLE NAME
                         presses the button of that name through its action.
  type PROGRAM TITLE NAME TEXT
                         puts the text into the field of that name.
  select PROGRAM TITLE TAB
                         selects the notebook page of that tab.
  choose PROGRAM TITLE ITEM
                         activates the menu item of that name in the window's menus, shown
                         or not, as a click on it does.
  gone PROGRAM TITLE     waits until no window of the program has the title.
"""

import sys
import time

import pyatspi

from atspi_roles import role_called, role_name

WINDOW_ROLES = {pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT}

# What the holder reads or uses: each must be whole inside its window and clear of the
# others. Panels, fillers and lists only hold these; a tab's page lies below its tab, and the
# status line is a panel that the toolkit draws itself.
CHECKED_ROLES = {
    pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LINK, pyatspi.ROLE_ICON,
    pyatspi.ROLE_IMAGE, pyatspi.ROLE_SPIN_BUTTON
}


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def children(node):
    return [child for child in node if child is not None]


def find_window(program, title):
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.name != program:
            continue
        for window in children(application):
            if window.getRole() in WINDOW_ROLES and window.name == title and showing(window):
                return window
    return None


def retry(what, tries=200):
    """What the function returns once it returns something; None after about 20 seconds. The
    tree changes while it is read (a window built or rebuilt), which is tried again too."""
    for _ in range(tries):
        try:
            found = what()
        except Exception:  # pylint: disable=broad-except
            found = None
        if found:
            return found
        time.sleep(0.1)
    return None


def descendants(node, path=(), hidden=False):
    """Each showing object below the node (with hidden, each object) with the objects above
    it."""
    for child in children(node):
        if hidden or showing(child):
            yield child, path
            yield from descendants(child, path + (child,), hidden)


def describe(node):
    return f"{role_name(node)} [{node.name}]"


def box(node, coordinates):
    extents = node.queryComponent().getExtents(coordinates)
    return extents.x, extents.y, extents.width, extents.height


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def window_area(window):
    """The box of what the window shows: its children's boxes together. GTK's own title bar
    on Wayland is one of them; the shadow around it, which the window's box takes in, is
    not."""
    boxes = [box(child, pyatspi.WINDOW_COORDS) for child in children(window) if showing(child)]
    left = min(b[0] for b in boxes)
    top = min(b[1] for b in boxes)
    return (left, top, max(b[0] + b[2] for b in boxes) - left,
            max(b[1] + b[3] for b in boxes) - top)


def text_box(node):
    """The box the node's text takes when laid out whole, in the window's coordinates; None
    for a node without text."""
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    if text.characterCount == 0:
        return None
    return tuple(text.getRangeExtents(0, text.characterCount, pyatspi.WINDOW_COORDS))


def cut_off(node, node_box):
    """Whether the label's text reaches past the label's own box, which cuts it off."""
    whole = text_box(node)
    if node.getRole() != pyatspi.ROLE_LABEL or whole is None:
        return False
    x, y, w, h = node_box
    # A pixel either way is the rounding of the toolkit's fractional text sizes.
    return (whole[0] < x - 1 or whole[1] < y - 1 or whole[0] + whole[2] > x + w + 1 or
            whole[1] + whole[3] > y + h + 1)


def layout(window):
    area = window_area(window)
    lines = [f"{describe(window)} {' '.join(str(n) for n in area)}"]
    objects = []
    problems = []
    for node, path in descendants(window, hidden=True):
        if node.getRole() not in CHECKED_ROLES:
            continue
        state = node.getState()
        parent_showing = not path or showing(path[-1])
        if not state.contains(pyatspi.STATE_SHOWING):
            # Left without room: shown by the program, and its place shown, yet not itself.
            if state.contains(pyatspi.STATE_VISIBLE) and parent_showing:
                problems.append(f"not shown: {describe(node)}")
            continue
        objects.append((node, path, box(node, pyatspi.WINDOW_COORDS)))
        x, y, w, h = objects[-1][2]
        lines.append(f"{describe(node)} {x} {y} {w} {h}")
    for node, _, (x, y, w, h) in objects:
        if x < area[0] or y < area[1] or x + w > area[0] + area[2] or y + h > area[1] + area[3]:
            problems.append(f"outside the window: {describe(node)} {x} {y} {w} {h}")
        if cut_off(node, (x, y, w, h)):
            problems.append(f"cut off: {describe(node)} {x} {y} {w} {h}, its text "
                            f"{' '.join(str(n) for n in text_box(node))}")
    for i, (first, first_path, first_box) in enumerate(objects):
        for second, second_path, second_box in objects[i + 1:]:
            # A tab holds its page; what a tab holds is not laid over the tab.
            if first in second_path or second in first_path:
                continue
            if overlap(first_box, second_box):
                problems.append(f"overlap: {describe(first)} {first_box} and "
                                f"{describe(second)} {second_box}")
    # One-line fields of one window are equally high; a lower one has been squeezed and cuts
    # its text.
    fields = [(node, b) for node, _, b in objects
              if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT)]
    tallest = max((b[3] for _, b in fields), default=0)
    for node, b in fields:
        if b[3] < tallest:
            problems.append(f"squeezed: {describe(node)} {b[3]} high, others {tallest}")
    return lines, problems


def named(window, roles, name):
    for node, _ in descendants(window):
        if node.getRole() in roles and node.name == name:
            return node
    return None


def press(window, name):
    button = named(window, {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON}, name)
    if button is None:
        return False
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("click", "press", "activate"):
            return action.doAction(i)
    return action.doAction(0)


def type_text(window, name, text):
    field = named(window, {pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT}, name)
    if field is None:
        return False
    return field.queryEditableText().setTextContents(text)


def select_tab(window, name):
    # A tab scrolled out of a narrow tab row is not showing, yet it can be selected.
    for node, path in descendants(window, hidden=True):
        if node.getRole() == pyatspi.ROLE_PAGE_TAB and node.name == name:
            tabs = path[-1]
            tabs.querySelection().selectChild(node.getIndexInParent())
            return node.getState().contains(pyatspi.STATE_SELECTED) or None
    return None


def choose(window, name):
    # The menus are closed: their items are not showing, yet each can be activated.
    roles = {pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM}
    for node, _ in descendants(window, hidden=True):
        if node.getRole() in roles and node.name == name:
            return node.queryAction().doAction(0)
    return None


def main(arguments):
    if len(arguments) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command, program, title, rest = arguments[0], arguments[1], arguments[2], arguments[3:]

    if command == "gone":
        return 0 if retry(lambda: find_window(program, title) is None) else 1

    window = retry(lambda: find_window(program, title))
    if window is None:
        print(f"no window [{title}] of {program}", file=sys.stderr)
        return 1

    if command == "layout":
        # The first look may meet a window still being laid out; a wrong layout is looked at
        # twice more before it counts.
        result = retry(lambda: layout(window), tries=20)
        for _ in range(2):
            if result and not result[1]:
                break
            time.sleep(0.5)
            result = retry(lambda: layout(window), tries=20)
        if result is None:
            return 1
        lines, problems = result
        print("\n".join(lines + problems))
        return 1 if problems else 0
    if command == "boxes":
        roles = {role_called(name) for name in rest}
        found = retry(lambda: [
            (role_name(node), node.name) + box(node, pyatspi.DESKTOP_COORDS)
            for node, _ in descendants(window) if node.getRole() in roles])
        for entry in found or []:
            print("\t".join(str(part) for part in entry))
        return 0 if found else 1
    if command == "press" and len(rest) == 1:
        done = retry(lambda: press(window, rest[0]))
    elif command == "type" and len(rest) == 2:
        done = retry(lambda: type_text(window, rest[0], rest[1]))
    elif command == "select" and len(rest) == 1:
        done = retry(lambda: select_tab(window, rest[0]))
    elif command == "choose" and len(rest) == 1:
        done = retry(lambda: choose(window, rest[0]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    if not done:
        print(f"{command} {' '.join(rest)}: not done in [{title}]", file=sys.stderr)
    return 0 if done else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
