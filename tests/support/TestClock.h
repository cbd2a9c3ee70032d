#pragma once
// The one clock of the tests: installed while it lives, so that a test controls what the code under
// test reads as the time of day and how long its waits take.
#include <cstddef>
#include <vector>

#include "framework/core/DateTime.h"
#include "framework/core/Os.h"

namespace nvx_test {

// Now() answers Moment; with Moments filled it answers them one after the other (the last one again
// once they are used up). The tick count moves only when the code under test sleeps (a 120 s retry
// takes no time) or the test advances Ticks; Slept adds up what was slept. With SleepMovesMoment a
// sleep moves Moment on as well. With RealTicks the tick count and sleeping are the system's and only
// the time of day is the test's (for code that waits for another process).
struct TSimulatedClock : fw::TClock {
  TSimulatedClock() { Previous_ = fw::SetClock(this); }
  explicit TSimulatedClock(fw::TDateTime At) : TSimulatedClock() { Moment = At; }
  ~TSimulatedClock() override { fw::SetClock(Previous_); }
  TSimulatedClock(const TSimulatedClock&) = delete;
  TSimulatedClock& operator=(const TSimulatedClock&) = delete;

  unsigned long TickCount() override { return RealTicks ? fw::TClock::TickCount() : Ticks; }
  void Sleep(unsigned long Ms) override {
    if (RealTicks) return fw::TClock::Sleep(Ms);
    Ticks += Ms;
    Slept += Ms;
    if (SleepMovesMoment) Moment += Ms / 86400000.0;
  }
  fw::TDateTime Now() override {
    if (Moments.empty()) return Moment;
    const fw::TDateTime T = Moments[NextMoment < Moments.size() ? NextMoment : Moments.size() - 1];
    ++NextMoment;
    return T;
  }

  unsigned long Ticks = 1000;
  unsigned long Slept = 0;         // milliseconds the code slept in total
  fw::TDateTime Moment = 41276.5;  // 2 January 2013, 12:00
  std::vector<fw::TDateTime> Moments;
  size_t NextMoment = 0;
  bool SleepMovesMoment = false;
  bool RealTicks = false;

 private:
  fw::TClock* Previous_ = nullptr;
};

}  // namespace nvx_test
