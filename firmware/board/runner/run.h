// One run of an image on a fresh virtual board: the scenario and settings are read and checked
// first, then the firmware runs on the board until the run ends.
//
// The runner does not know how the firmware runs: an ImageEntry does. The host's entry calls an
// image built as host code on this stack (host_image_entry.h); another can run an image on an
// emulated core, with the same options, recorders, scenarios and exit codes.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "image_variables.h"
#include "run_options.h"
#include "variable_memory.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::runner {

class ImageEntry {
 public:
  virtual ~ImageEntry() = default;

  // The module-level variables scenarios may name (or why none can be), and where their bytes are
  // read.
  [[nodiscard]] virtual board::ImageVariables variables() const = 0;
  [[nodiscard]] virtual const board::VariableMemory& memory() const = 0;

  // Readies the fresh board, already installed, before anything else happens on it: the place
  // to put the processor that runs this firmware in place of the host one. Nothing by default.
  virtual void prepare(board::VirtualBoard& board);

  // Asked before prepare(): from the next run on, report each entry into and return from a
  // function of the firmware to the board's observers (BoardObserver::functionChanged). Returns
  // false when this entry cannot tell (by default: the host's runs the firmware as native code).
  virtual bool traceFunctions();

  // A scenario line done now by someone at the board (a key of the view, a debugger's command);
  // returns why it was refused, if it was.
  using ActOnBoard = std::function<std::optional<std::string>(std::string_view line)>;
  // Offered once the run's scenario engine exists, before the firmware runs: for an entry that
  // lets someone act on the board during its run. Ignored by default.
  virtual void offerActions(ActOnBoard act);

  // A scenario step has failed (`failure` is the message the run ends with), during the run and
  // before it ends: for an entry whose debugger can show where the firmware was. Nothing by
  // default.
  virtual void stepFailed(std::string_view failure);

  // Writes what the entry has to say once the run is over (the registers at a fault, a stack's
  // high-water mark), after the run's failure message, if any, and before the scenario's
  // summary, which stays the last line. Nothing by default.
  virtual void reportEnd(std::ostream& err);

  // Runs the firmware from reset until the run is over (the board's context has been asked to
  // stop: by the scenario, by --for, or because nothing can change any more), then returns;
  // RunEnded does not leave it. Any other exception stops the run with its message (exit 1).
  virtual void run(board::VirtualBoard& board) = 0;

 protected:
  ImageEntry() = default;
  ImageEntry(const ImageEntry&) = default;
  ImageEntry& operator=(const ImageEntry&) = default;
};

// Runs the image; returns the exit status. The trace goes to `out`, messages to `err`.
int runImage(const RunOptions& options, ImageEntry& image, std::ostream& out, std::ostream& err);

// The whole process: command line, then the run.
int runnerMain(int argc, const char* const* argv, ImageEntry& image);

}  // namespace tarvik::runner
