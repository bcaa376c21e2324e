#pragma once

#include <functional>

class MyApp;

// Runs Kelvane in this process as it runs on a desktop: a home of its own (settings and the
// activity log stay there), the application object started by the toolkit on the display of
// DISPLAY, its main window shown, and any dialog refused (see DialogRefusal). Calls the
// benchmark with the application, then closes the window and cleans up. The process's exit
// status: 0 when the benchmark returned true.
int RunInProcessKelvane(int argc, char** argv, const std::function<bool(MyApp&)>& benchmark);
