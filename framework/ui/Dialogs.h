#pragma once
// Message boxes reachable from code that does not link the window toolkit.
// Each box goes through a replaceable handler. Without one, ShowMessage and ShowErrorBox write
// the text to stderr and ConfirmMessage answers yes; the window toolkit installs its Qt boxes at
// start-up, tests install recorders.
#include <functional>
#include <string>

namespace fw {

// Receives the text in Windows-1252 bytes.
using TMessageBoxHandler = std::function<void(const std::string& Msg)>;
// Receives the question; returns true for yes.
using TConfirmHandler = std::function<bool(const std::string& Question)>;

// Shows Msg through the installed handler (stderr when none is installed).
void ShowMessage(const std::string& Msg);
// Installs Handler (an empty function restores the stderr default); returns the previous one.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler);

// The standard error box that reports an exception leaving an event handler.
void ShowErrorBox(const std::string& Msg);
TMessageBoxHandler SetErrorBoxHandler(TMessageBoxHandler Handler);

// A yes/no question (the navigator's "Datensatz löschen?").
bool ConfirmMessage(const std::string& Question);
TConfirmHandler SetConfirmHandler(TConfirmHandler Handler);

// The answer to a question with the buttons Ja, Nein and Abbrechen.
enum class TMsgAnswer { Yes, No, Cancel };
using TYesNoCancelHandler = std::function<TMsgAnswer(const std::string& Question)>;
// Asks Question ("Änderungen speichern?"); without a handler the answer is Yes, so that nothing is
// dropped unasked.
TMsgAnswer AskYesNoCancel(const std::string& Question);
TYesNoCancelHandler SetYesNoCancelHandler(TYesNoCancelHandler Handler);

}  // namespace fw
