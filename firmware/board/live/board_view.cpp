// The live view: the board read at each redraw, the serial lines gathered as they come, keys
// turned into scenario lines.
#include "board_view.h"

#include <utility>

#include <curses.h>
#include <fmt/format.h>

#include "board_facts.h"
#include "lit_display.h"
#include "panel_layout.h"
#include "serial_log.h"
#include "terminal_screen.h"
#include "view_keys.h"
#include "view_summary.h"

namespace tarvik::board::live {
namespace {

// More than any terminal shows; the oldest go first.
constexpr std::size_t kSerialLinesKept = 200;

std::string keyName(int key) {
  return key > 0x20 && key < 0x7F ? std::string(1, static_cast<char>(key)) : fmt::format("code {}", key);
}

}  // namespace

struct BoardView::State {
  State(VirtualBoard& viewedBoard, ApplyLine lineApplier)
      : board(viewedBoard),
        apply(std::move(lineApplier)),
        serial(viewedBoard.scheduler, kSerialLinesKept),
        lit(viewedBoard.lcd.model.displayOn()) {}

  // Applies the key's lines until one is refused; says what happened.
  std::string act(int key, const KeyEffect& effect) {
    if (effect.lines.empty()) {
      return fmt::format("{}: {}", keyName(key), effect.nothingToDo);
    }
    std::string done;
    for (const std::string& line : effect.lines) {
      if (const std::optional<std::string> refused = apply(line)) {
        return fmt::format("{}: {} refused: {}", keyName(key), line, *refused);
      }
      done += done.empty() ? line : "; " + line;
    }
    return fmt::format("{}: {}", keyName(key), done);
  }

  VirtualBoard& board;
  ApplyLine apply;
  SerialLog serial;
  LitDisplayWatch lit;
  std::string keyMessage = "none yet";
  // Last, so that the terminal is given back first.
  TerminalScreen terminal;
};

BoardView::BoardView(VirtualBoard& board, ApplyLine apply) : state_(std::make_unique<State>(board, std::move(apply))) {
  board.observers.attach(this);
}

BoardView::~BoardView() {
  // The board tells a view that is gone nothing more.
  state_->board.observers.detach(this);
}

bool BoardView::handleKeys() {
  while (const std::optional<int> key = state_->terminal.nextKey()) {
    // A resize needs nothing but the next redraw, which reads the new size.
    if (*key == KEY_RESIZE) {
      continue;
    }
    // Read for each key: the one before may have changed the board.
    const std::optional<KeyEffect> effect = keyEffect(*key, readFacts(state_->board));
    if (!effect) {
      state_->keyMessage = fmt::format("{}: not a key of the view (see Keys below)", keyName(*key));
      continue;
    }
    if (effect->quit) {
      return false;
    }
    state_->keyMessage = state_->act(*key, *effect);
  }
  return true;
}

void BoardView::draw(const LiveStatus& status) {
  VirtualBoard& board = state_->board;
  const BoardFacts facts = readFacts(board, state_->lit.looksLit(board.lcd.model.displayOn(), board.now()));
  const PanelContent content{facts, status, state_->serial, state_->keyMessage};
  state_->terminal.show(composePanel(content, state_->terminal.size()).lines);
}

void BoardView::leave(std::string_view endedBy, bool timeToldElsewhere) {
  VirtualBoard& board = state_->board;
  const BoardFacts facts = readFacts(board, state_->lit.looksLit(board.lcd.model.displayOn(), board.now()));
  const std::optional<Nanoseconds> at = timeToldElsewhere ? std::nullopt : std::optional(board.now());
  state_->terminal.giveBack(viewSummary(facts, endedBy, at, state_->terminal.size().utf8));
}

void BoardView::lcdChanged(Nanoseconds at) { state_->lit.changed(state_->board.lcd.model.displayOn(), at); }

void BoardView::uartSent(std::uint8_t byte, Nanoseconds at) { state_->serial.uartSent(byte, at); }

void BoardView::uartReceived(std::uint8_t byte, RxOutcome outcome, Nanoseconds at) {
  state_->serial.uartReceived(byte, outcome, at);
}

void BoardView::note(std::string_view what, Nanoseconds at) { state_->serial.note(what, at); }

}  // namespace tarvik::board::live
