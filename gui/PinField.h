#pragma once

#include <wx/textctrl.h>

// A masked field for a PIN or PUK, as every keyboard PIN dialog has them: at most
// kPinFieldMaxLength characters, wide enough for a PUK's eight digits.
wxTextCtrl* MakePinField(wxWindow* dialog);
