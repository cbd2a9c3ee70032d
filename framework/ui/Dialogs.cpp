/*
 * Keeps four process-wide handler slots, for messages, errors, yes/no and yes/no/cancel questions,
 * behind one mutex. The functions that show or ask copy their slot under the lock and call the
 * copy after releasing it. The setters swap a slot and hand back the former handler, so that a
 * caller can restore it later.
 */
#include "framework/ui/Dialogs.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace fw {
namespace {

// Built on first call, like the slots below, so a handler can be installed even while static
// objects of other files are still being constructed.
std::mutex& HandlerMutex() {
  static std::mutex M;
  return M;
}

TMessageBoxHandler& MessageHandler() {
  static TMessageBoxHandler H;
  return H;
}

TMessageBoxHandler& ErrorHandler() {
  static TMessageBoxHandler H;
  return H;
}

TConfirmHandler& ConfirmHandlerRef() {
  static TConfirmHandler H;
  return H;
}

TYesNoCancelHandler& YesNoCancelHandlerRef() {
  static TYesNoCancelHandler H;
  return H;
}

template <class F>
F CopyOf(const F& Handler) {
  // The lock ends with the return, before the caller runs the copy; a handler that calls a setter
  // would otherwise lock this non-recursive mutex twice.
  std::lock_guard<std::mutex> Lock(HandlerMutex());
  return Handler;
}

// Nested installations are undone in reverse order: with A installed and then B, only B's
// installer got A back.
template <class F>
F Replace(F& Slot, F Handler) {
  std::lock_guard<std::mutex> Lock(HandlerMutex());
  return std::exchange(Slot, std::move(Handler));
}

void WriteToStderr(const std::string& Msg) {
  // The bytes go out unchanged, one message per line.
  std::fwrite(Msg.data(), 1, Msg.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

void ShowMessage(const std::string& Msg) {
  // A copy, so that a handler may replace itself while it runs.
  TMessageBoxHandler H = CopyOf(MessageHandler());
  if (H)
    H(Msg);
  else
    WriteToStderr(Msg);
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler) {
  return Replace(MessageHandler(), std::move(Handler));
}

void ShowErrorBox(const std::string& Msg) {
  TMessageBoxHandler H = CopyOf(ErrorHandler());
  if (H)
    H(Msg);
  else
    WriteToStderr(Msg);
}

TMessageBoxHandler SetErrorBoxHandler(TMessageBoxHandler Handler) {
  return Replace(ErrorHandler(), std::move(Handler));
}

bool ConfirmMessage(const std::string& Question) {
  TConfirmHandler H = CopyOf(ConfirmHandlerRef());
  // With no handler the navigator's delete goes ahead unasked.
  return H ? H(Question) : true;
}

TConfirmHandler SetConfirmHandler(TConfirmHandler Handler) { return Replace(ConfirmHandlerRef(), std::move(Handler)); }

TMsgAnswer AskYesNoCancel(const std::string& Question) {
  TYesNoCancelHandler H = CopyOf(YesNoCancelHandlerRef());
  return H ? H(Question) : TMsgAnswer::Yes;
}

TYesNoCancelHandler SetYesNoCancelHandler(TYesNoCancelHandler Handler) {
  return Replace(YesNoCancelHandlerRef(), std::move(Handler));
}

}  // namespace fw
