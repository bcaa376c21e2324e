#pragma once

class wxWindow;

// Leaves out of the Tab key's round what only arranges or decorates a window, so that Tab
// visits the fields in reading order and then the buttons, and nothing else:
// - a panel never takes the keyboard focus itself. wx lets an empty panel take it (the
//   keyboard PIN dialogs' filler, the About dialog's developers' pane), and one that was
//   disabled while its controls were added keeps it after it is enabled, which would leave
//   the certificate pages' fields out of reach of the keyboard.
// - a read-only list is one stop: its text opens the list with Alt+Down and steps through
//   it with Up and Down, so the little button beside it would be a second stop for the same
//   choice.
// Call it once a window's controls exist.
void LeaveDecorationOutOfTabOrder(wxWindow& window);
