#pragma once

// What the harness's key presses and clicks share: events handed to GTK as if the X server
// had sent them, and the main loop's work between two of the user's actions.

#include <chrono>
#include <functional>

#include <gdk/gdk.h>

// A new event of the type for the window, marked as sent by a program, with the time left at
// GDK_CURRENT_TIME; the caller fills in the rest and hands it on with DeliverGtkEvent.
GdkEvent* NewGtkEvent(GdkEventType type, GdkWindow* window);

// Hands the event, from the device, to GTK's own event handling, and frees it.
void DeliverGtkEvent(GdkEvent* event, GdkDevice* device);

// Lets GTK and wx do what they left for later, as the main loop would between two of the
// user's actions: wx moves a focus it was asked to set before a window showed once GTK has
// shown it, and posted events run.
void FinishPendingGtkWork();

// Runs the main loop, timers and all, as it runs between two of the user's actions, until the
// state is reached or the time is up; whether it was reached. The state is looked at after
// each turn of the loop, so never in the middle of a handler.
bool RunTheMainLoopUntil(const std::function<bool()>& reached, std::chrono::milliseconds bound);
