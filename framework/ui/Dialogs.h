#pragma once
// Message boxes reachable from code that does not link the window toolkit.
// fw::ShowMessage goes through a replaceable handler: without one it writes the text to stderr;
// the window toolkit installs its message box at start-up, tests install a recorder.
#include <functional>
#include <string>

namespace fw {

// Receives the text in Windows-1252 bytes.
using TMessageBoxHandler = std::function<void(const std::string& Msg)>;

// Shows Msg through the installed handler (stderr when none is installed).
void ShowMessage(const std::string& Msg);

// Installs Handler (an empty function restores the stderr default); returns the previous one.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler);

}  // namespace fw
