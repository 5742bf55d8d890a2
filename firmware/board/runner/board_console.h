// The board as a debugger's console shows it while the firmware is stopped: the virtual time,
// the LCD, the pins, and a scenario line done on the board then, as someone at the board would
// do it. tarvik-board answers gdb's `monitor` commands with it; a host build answers the
// `tarvik` command of scripts/gdb/tarvik_host.py.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "run.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::runner {

class BoardConsole {
 public:
  // `commandName` is the word the debugger's user types before each command ("monitor");
  // `processorCounts`, where there is one, adds what the processor has done to `time`.
  BoardConsole(const board::VirtualBoard& board, std::string commandName,
               std::function<std::string()> processorCounts = {});

  // Until offered, `do` says that no action can be done.
  void offerActions(ImageEntry::ActOnBoard act) { act_ = std::move(act); }

  // A command of the processor's own (tarvik-board's `goto`), listed after the board's: `usage`
  // starts with its name; `run` gets what follows the name and answers with the console's text.
  struct ProcessorCommand {
    std::string usage;
    std::string what;
    std::function<std::string(std::string_view arguments)> run;
  };
  void offerCommand(ProcessorCommand command) { processorCommands_.push_back(std::move(command)); }

  // The text for the debugger's console, each line ending with a newline; a command it does
  // not know gets the list of those it does.
  [[nodiscard]] std::string run(std::string_view command) const;

 private:
  [[nodiscard]] std::string help() const;
  [[nodiscard]] std::string time() const;
  [[nodiscard]] std::string lcd() const;
  [[nodiscard]] std::string pins() const;
  [[nodiscard]] std::string act(std::string_view line) const;

  const board::VirtualBoard& board_;
  std::string commandName_;
  std::function<std::string()> processorCounts_;
  ImageEntry::ActOnBoard act_;
  std::vector<ProcessorCommand> processorCommands_;
};

}  // namespace tarvik::runner
