#include "gui/MyKelvaneFrame.h"

void MyKelvaneFrame::ProcessCardReading()
{
    if (!InitializePkcs11Module())
        return;
}
