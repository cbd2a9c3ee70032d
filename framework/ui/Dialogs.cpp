#include "framework/ui/Dialogs.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace fw {
namespace {

std::mutex& HandlerMutex() {
  static std::mutex M;
  return M;
}

TMessageBoxHandler& CurrentHandler() {
  static TMessageBoxHandler H;
  return H;
}

}  // namespace

void ShowMessage(const std::string& Msg) {
  TMessageBoxHandler H;
  {
    std::lock_guard<std::mutex> Lock(HandlerMutex());
    H = CurrentHandler();
  }
  if (H) {
    H(Msg);
    return;
  }
  // The bytes go out unchanged, one message per line.
  std::fwrite(Msg.data(), 1, Msg.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler) {
  std::lock_guard<std::mutex> Lock(HandlerMutex());
  return std::exchange(CurrentHandler(), std::move(Handler));
}

}  // namespace fw
