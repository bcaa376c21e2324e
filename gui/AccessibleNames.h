#pragma once

class wxStaticBitmap;
class wxString;
class wxWindow;

// Gives assistive technologies (screen readers, through the desktop's accessibility bus) the
// names a sighted holder reads on the screen, for every control of a window and its pages:
// - a text field or list is named after the label just before it, without the " :" that
//   lines the labels up, and the two are tied together, so a screen reader announces the
//   label with the field;
// - a button is named by its visible words, without the blanks that pad some labels;
// - a dialog with nothing to type into or press (a pinpad dialog, where the holder types on
//   the reader) is described by its labels, so that opening it announces what to do.
// Call it once a window's texts are final (after a language's or a PIN's wording is set).
void NameControlsForAssistiveTechnologies(wxWindow& window);

// Gives a picture that carries meaning the words a screen reader says for it: its name and
// the image description that assistive technologies read for pictures. Pictures that only
// decorate a button or a menu item stay part of it and need nothing.
void DescribePicture(wxStaticBitmap& picture, const wxString& words);
