#pragma once

#include <functional>

// The process-wide high-DPI flag. Windows that enlarge rows, columns and
// icons on dense screens read it; it is set the first time one of them finds
// a screen whose physical vertical resolution exceeds 140 dots per inch and
// is never reset.

// Whether a dense screen has been found.
bool highDpiMode();

// Asks the desktop for the physical vertical resolution and sets the flag when
// it exceeds 140 dots per inch. Answers the flag afterwards (true when it was
// set earlier, whatever the screen says now).
bool detectHighDpiMode();

// The seam tests use in place of the desktop: a function answering the
// physical vertical dots per inch. An empty function restores the desktop.
void setPhysicalDpiSource(std::function<double()> source);

// For tests only: clears the flag again.
void resetHighDpiModeForTest();
