// The view's terminal, driven through ncursesw.
#include "terminal_screen.h"

#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <signal.h>
#include <stdexcept>
#include <string_view>

#include <curses.h>
#include <fmt/format.h>

namespace tarvik::board::live {
namespace {

enum ColourPair : short { kLitPair = 1, kAlertPair, kKeyPair };

int attributesOf(Tone tone, bool colours) {
  const auto colour = [colours](ColourPair pair) { return colours ? static_cast<int>(COLOR_PAIR(pair)) : 0; };
  switch (tone) {
    case Tone::Plain: return A_NORMAL;
    case Tone::Heading: return A_BOLD;
    case Tone::Key: return A_BOLD | colour(kKeyPair);
    case Tone::Dim: return A_DIM;
    case Tone::Lit: return A_BOLD | colour(kLitPair);
    case Tone::Alert: return A_BOLD | colour(kAlertPair);
  }
  return A_NORMAL;
}

}  // namespace

TerminalScreen::TerminalScreen() {
  // Only the character type follows the user's locale: numbers everywhere else in the process
  // keep the C locale's decimal point.
  if (const char* current = std::setlocale(LC_CTYPE, nullptr)) {
    savedCharacterType_ = current;
  }
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::string_view(nl_langinfo(CODESET)) == "UTF-8";

  // Curses catches the stop signals when nobody does, to restore the terminal and exit on the
  // spot: the run would end without writing its outputs. What the process had for them before
  // (the session's handlers, or none) is put back.
  constexpr std::array kStopSignals{SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, kStopSignals.size()> before{};
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], nullptr, &before[i]);
  }
  screen_ = newterm(nullptr, stdout, stdin);
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &before[i], nullptr);
  }
  if (screen_ == nullptr) {
    std::setlocale(LC_CTYPE, savedCharacterType_.c_str());
    const char* term = std::getenv("TERM");
    throw std::runtime_error(
        fmt::format("--view: cannot drive the terminal (TERM={})", term != nullptr ? term : "unset"));
  }
  set_term(screen_);
  cbreak();
  noecho();
  nodelay(stdscr, TRUE);
  keypad(stdscr, TRUE);
  // A lone Escape would otherwise hold the run for a second while curses waits for the rest of
  // a key sequence.
  set_escdelay(25);
  curs_set(0);
  if (has_colors()) {
    start_color();
    use_default_colors();
    init_pair(kLitPair, COLOR_GREEN, -1);
    init_pair(kAlertPair, COLOR_RED, -1);
    init_pair(kKeyPair, COLOR_CYAN, -1);
  }
}

TerminalScreen::~TerminalScreen() { release(); }

void TerminalScreen::release() {
  if (screen_ == nullptr) {
    return;
  }
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  std::setlocale(LC_CTYPE, savedCharacterType_.c_str());
}

void TerminalScreen::giveBack(const std::vector<std::string>& lines) {
  release();
  // Through the stream that curses drew on, so that they come after all it sent.
  for (const std::string& line : lines) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
}

PanelSize TerminalScreen::size() const {
  if (screen_ == nullptr) {
    return PanelSize{0, 0, utf8_};
  }
  int rows = 0;
  int columns = 0;
  getmaxyx(stdscr, rows, columns);
  return PanelSize{rows, columns, utf8_};
}

std::optional<int> TerminalScreen::nextKey() {
  if (screen_ == nullptr) {
    return std::nullopt;
  }
  const int key = getch();
  if (key == ERR) {
    return std::nullopt;
  }
  return key;
}

void TerminalScreen::show(const std::vector<PanelLine>& lines) {
  if (screen_ == nullptr) {
    return;
  }
  const bool colours = has_colors();
  const PanelSize shown = size();
  int row = 0;
  for (const PanelLine& line : lines) {
    move(row++, 0);
    for (const Span& span : line.spans) {
      attrset(attributesOf(span.tone, colours));
      // A character in the last cell of the last row leaves the cursor nowhere to go: curses
      // draws it and reports an error, which means nothing here.
      addstr(span.text.c_str());
    }
    attrset(A_NORMAL);
    // A full line has moved the cursor on (or could not): there is nothing of it left to clear.
    if (line.columns() < static_cast<std::size_t>(shown.columns)) {
      clrtoeol();
    }
  }
  if (row < shown.rows) {
    move(row, 0);
    clrtobot();
  }
  refresh();
}

}  // namespace tarvik::board::live
