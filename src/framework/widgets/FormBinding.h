#pragma once

class QMainWindow;

// Form binding is done by AutoConnector::uiConnector and
// AutoConnector::createPages (implemented in FormBinding.cpp). Binding also
// records the last bound root that was a main window: the item-view proxies
// pass their views' context-menu events to its event filter.
namespace FormBinding {

// The recorded main window, or null (none bound yet, or it was destroyed).
QMainWindow *mainWindow();

// Records the window; it is forgotten when it is destroyed.
void recordMainWindow(QMainWindow *window);

} // namespace FormBinding
