/*
 * Supplies the program's main(), which has wxWidgets create and run MyApp.
 */
#include "app/MyApp.h"

wxIMPLEMENT_APP(MyApp);
