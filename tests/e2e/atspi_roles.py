"""The names the end-to-end tests give the roles of what a program shows on the accessibility
bus, in the lines they print and match ("push button [OK]"). The bus library's own names are
its words of the day and change with its version (at-spi2-core 2.56 calls a push button
"button", 2.46 "push button"), while the roles stay the same; so the tests compare roles and
name them from this one table, and read the same on every release. A role missing here is
shown with the library's name."""

import pyatspi

NAMES = {
    pyatspi.ROLE_ALERT: "alert",
    pyatspi.ROLE_APPLICATION: "application",
    pyatspi.ROLE_CHECK_BOX: "check box",
    pyatspi.ROLE_CHECK_MENU_ITEM: "check menu item",
    pyatspi.ROLE_COMBO_BOX: "combo box",
    pyatspi.ROLE_DIALOG: "dialog",
    pyatspi.ROLE_FILE_CHOOSER: "file chooser",
    pyatspi.ROLE_FILLER: "filler",
    pyatspi.ROLE_FRAME: "frame",
    pyatspi.ROLE_ICON: "icon",
    pyatspi.ROLE_IMAGE: "image",
    pyatspi.ROLE_LABEL: "label",
    pyatspi.ROLE_LINK: "link",
    pyatspi.ROLE_LIST: "list",
    pyatspi.ROLE_LIST_ITEM: "list item",
    pyatspi.ROLE_MENU: "menu",
    pyatspi.ROLE_MENU_BAR: "menu bar",
    pyatspi.ROLE_MENU_ITEM: "menu item",
    pyatspi.ROLE_PAGE_TAB: "page tab",
    pyatspi.ROLE_PAGE_TAB_LIST: "page tab list",
    pyatspi.ROLE_PANEL: "panel",
    pyatspi.ROLE_PASSWORD_TEXT: "password text",
    pyatspi.ROLE_PUSH_BUTTON: "push button",
    pyatspi.ROLE_RADIO_BUTTON: "radio button",
    pyatspi.ROLE_RADIO_MENU_ITEM: "radio menu item",
    pyatspi.ROLE_SCROLL_BAR: "scroll bar",
    pyatspi.ROLE_SCROLL_PANE: "scroll pane",
    pyatspi.ROLE_SEPARATOR: "separator",
    pyatspi.ROLE_SPIN_BUTTON: "spin button",
    pyatspi.ROLE_STATUS_BAR: "status bar",
    pyatspi.ROLE_TABLE: "table",
    pyatspi.ROLE_TABLE_CELL: "table cell",
    pyatspi.ROLE_TEXT: "text",
    pyatspi.ROLE_TOGGLE_BUTTON: "toggle button",
    pyatspi.ROLE_TOOL_BAR: "tool bar",
    pyatspi.ROLE_TOOL_TIP: "tool tip",
    pyatspi.ROLE_VIEWPORT: "viewport",
    pyatspi.ROLE_WINDOW: "window",
}

ROLES = {name: role for role, name in NAMES.items()}


def role_name(node):
    """The object's role in the tests' words."""
    role = node.getRole()
    return NAMES.get(role) or node.getRoleName()


def role_called(name):
    """The role the tests call by the name; a name outside the table is a mistake of the
    caller's, told with the names there are."""
    if name not in ROLES:
        raise SystemExit(f"no role is called [{name}]; the roles are: "
                         + ", ".join(sorted(ROLES)))
    return ROLES[name]
