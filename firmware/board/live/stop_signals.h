// Ctrl-C, SIGTERM and a closed terminal (SIGHUP) ask a live run to stop, so that it ends the way
// it ends by itself: every output written whole and the terminal given back. The signal only
// sets a flag that the run looks at between events; a second signal of the same kind is not
// caught, so that a run that cannot stop can still be killed.
#pragma once

#include <csignal>
#include <string>

namespace tarvik::board::live {

class StopSignals {
 public:
  // Catches the signals for the lifetime of this object; the handlers found are put back after.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that asked to stop, or 0.
  [[nodiscard]] static int received();
  // A stop signal as the person who sent it knows it: "Ctrl-C (SIGINT)".
  [[nodiscard]] static std::string describe(int signal);

 private:
  struct sigaction previousInterrupt_ {};
  struct sigaction previousTerminate_ {};
  struct sigaction previousHangUp_ {};
};

}  // namespace tarvik::board::live
