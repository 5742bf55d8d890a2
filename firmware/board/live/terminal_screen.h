// The terminal under curses: taken over for the view's lifetime and given back as it was, keys
// read without waiting, styled lines drawn (curses sends only what changed). Line discipline
// stays cooked enough that Ctrl-C is still a SIGINT for the run; no signal handler is set here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "panel_layout.h"
#include "panel_text.h"

struct screen;  // curses' SCREEN, kept out of this header

namespace tarvik::board::live {

class TerminalScreen {
 public:
  // Takes over the terminal on standard input and output; throws std::runtime_error, with the
  // terminal left as it was, when curses cannot drive it.
  TerminalScreen();
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  [[nodiscard]] PanelSize size() const;
  // The next key waiting (a character, or one of curses' KEY_ codes such as KEY_RESIZE).
  [[nodiscard]] std::optional<int> nextKey();
  void show(const std::vector<PanelLine>& lines);
  // Gives the terminal back as it was and writes `lines` on it, where they stay once the run is
  // over; nothing is drawn or read after.
  void giveBack(const std::vector<std::string>& lines);

 private:
  void release();

  std::string savedCharacterType_;
  bool utf8_ = false;
  ::screen* screen_ = nullptr;
};

}  // namespace tarvik::board::live
