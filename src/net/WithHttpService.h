#pragma once

#include <functional>

class HttpService;
class QObject;

// Runs `function` with the process-wide network service: at once when the
// service thread has already created it, otherwise once, on the thread of
// `context`, when the thread reports initialized. Nothing runs when `context`
// is destroyed first. Does not start the thread.
void withHttpService(QObject *context, std::function<void(HttpService *)> function);
