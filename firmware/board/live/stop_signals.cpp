// The stop flag and its handlers.
#include "stop_signals.h"

namespace tarvik::board::live {
namespace {

volatile std::sig_atomic_t receivedSignal = 0;

void remember(int signal) { receivedSignal = signal; }

void install(int signal, struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = remember;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a pacing sleep is cut short and the run stops at once.
  action.sa_flags = SA_RESETHAND;
  sigaction(signal, &action, &previous);
}

}  // namespace

StopSignals::StopSignals() {
  receivedSignal = 0;
  install(SIGINT, previousInterrupt_);
  install(SIGTERM, previousTerminate_);
  install(SIGHUP, previousHangUp_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &previousInterrupt_, nullptr);
  sigaction(SIGTERM, &previousTerminate_, nullptr);
  sigaction(SIGHUP, &previousHangUp_, nullptr);
}

int StopSignals::received() { return receivedSignal; }

std::string StopSignals::describe(int signal) {
  switch (signal) {
    case SIGINT: return "Ctrl-C (SIGINT)";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "a closed terminal (SIGHUP)";
    default: return "signal " + std::to_string(signal);
  }
}

}  // namespace tarvik::board::live
