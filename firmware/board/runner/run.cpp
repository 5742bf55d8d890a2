// The run: inputs checked, board built and observed, firmware started, outputs finished.
#include "run.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "command_line.h"
#include "live/live_session.h"
#include "recorders/hd44780_screen.h"
#include "recorders/lcd_picture.h"
#include "recorders/trace_writer.h"
#include "recorders/vcd_writer.h"
#include "run_summary.h"
#include "scenario/duration.h"
#include "scenario/scenario_parser.h"
#include "scenario/text_escapes.h"
#include "scenario_engine.h"
#include "serial_capture.h"
#include "serial_output.h"
#include "variable_check.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::runner {
namespace {

// What the run reads before the board exists; any mistake here is bad usage.
struct Inputs {
  Scenario scenario;
  Scenario settings;
};

Inputs readInputs(const RunOptions& options, board::ImageVariables variables) {
  Inputs inputs;
  for (const std::string& setting : options.settings) {
    inputs.settings.push_back(parseSetting(setting));
  }
  if (options.scenario) {
    inputs.scenario = loadScenario(*options.scenario);
    checkScenarioVariables(inputs.scenario, variables);
  }
  return inputs;
}

// The files the run writes as it goes; opened before it starts so that a bad path costs nothing.
struct Recorders {
  std::ofstream serialFile;
  std::unique_ptr<SerialOutput> serial;
  std::unique_ptr<board::VcdWriter> vcd;
  std::unique_ptr<board::TraceWriter> trace;
};

std::runtime_error cannotCreate(std::string_view option, const std::filesystem::path& file, int error) {
  return std::runtime_error(
      fmt::format("{}: cannot create '{}': {}", option, printableText(file.string()), std::strerror(error)));
}

// Whether the file can be written, found without changing it: a file that was not there is not
// left behind, and one that was keeps its content. Every output is checked so before any is
// opened, so that a bad second path does not cost the first file its content; the picture,
// drawn only at the end of the run, is known to be writable before the run starts.
void checkWritable(std::string_view option, const std::filesystem::path& file) {
  std::error_code ignored;
  const bool existed = std::filesystem::exists(file, ignored);
  errno = 0;
  std::ofstream probe(file, std::ios::binary | std::ios::app);
  if (!probe) {
    throw cannotCreate(option, file, errno);
  }
  probe.close();
  if (!existed) {
    std::filesystem::remove(file, ignored);
  }
}

void openRecorders(const RunOptions& options, board::VirtualBoard& board, std::ostream& out, Recorders& recorders) {
  for (const OutputFile& output : outputFiles(options)) {
    if (output.path) {
      checkWritable(output.option, *output.path);
    }
  }
  if (options.serialOut) {
    errno = 0;
    recorders.serialFile.open(*options.serialOut, std::ios::binary | std::ios::trunc);
    if (!recorders.serialFile) {
      throw cannotCreate("--serial-out", *options.serialOut, errno);
    }
    recorders.serial = std::make_unique<SerialOutput>(recorders.serialFile);
    board.observers.attach(recorders.serial.get());
  }
  if (options.vcd) {
    try {
      recorders.vcd = std::make_unique<board::VcdWriter>(*options.vcd);
    } catch (const std::runtime_error& error) {
      throw std::runtime_error(fmt::format("--vcd: {}", printableText(error.what())));
    }
    board.observers.attach(recorders.vcd.get());
  }
  if (options.trace) {
    if (options.realtime) {
      // Someone follows a live run's trace as it goes, often through a pipe.
      out.setf(std::ios::unitbuf);
    }
    recorders.trace = std::make_unique<board::TraceWriter>(out, board.scheduler, board::screenOf(board.lcd.model));
    recorders.trace->showInterrupts(options.traceLevels.interrupts);
    recorders.trace->showComponentCalls(options.traceLevels.calls);
    recorders.trace->showFunctions(options.traceLevels.functions);
    board.observers.attach(recorders.trace.get());
  }
}

void finishRecorders(const RunOptions& options, board::VirtualBoard& board, Recorders& recorders) {
  const board::Nanoseconds end = board.now();
  if (recorders.vcd) {
    recorders.vcd->finish(end);
  }
  if (recorders.trace) {
    recorders.trace->finish(end);
  }
  if (recorders.serial) {
    recorders.serialFile.close();
    if (!recorders.serialFile) {
      throw std::runtime_error(
          fmt::format("--serial-out: cannot write '{}'", printableText(options.serialOut->string())));
    }
  }
  if (options.lcdPicture) {
    board::writeLcdPicture(board.lcd.model, *options.lcdPicture);
  }
}

// A view needs a terminal to draw on and to read keys from.
bool haveTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

std::unique_ptr<board::live::LiveSession> startLiveSession(const RunOptions& options, board::VirtualBoard& board,
                                                           std::ostream& err) {
  board::live::LiveOptions live{*options.realtime, options.pty, options.view};
  try {
    return std::make_unique<board::live::LiveSession>(board, std::move(live), err);
  } catch (const board::live::PtyRefused& refused) {
    throw std::runtime_error(
        fmt::format("--pty: '{}': {}", printableText(options.pty->string()), printableText(refused.what())));
  }
}

// A key of the view or a debugger's command, written as a scenario line, done now as someone at
// the board would do it; `source` names where the line came from in the messages.
board::live::BoardView::ApplyLine actionsThrough(ScenarioEngine& engine, std::string_view source) {
  return [&engine, source](std::string_view line) -> std::optional<std::string> {
    try {
      for (const Step& step : parseScenario(line, source)) {
        if (auto refused = engine.act(step)) {
          return refused;
        }
      }
    } catch (const ScenarioError& error) {
      return error.what();
    }
    return std::nullopt;
  };
}

// What ended a run that its scenario did not end, as "not reached" messages name it.
std::string_view whatEndedTheRun(board::VirtualBoard& board, const board::live::LiveSession* live) {
  if (live != nullptr && live->quit()) {
    return "quit";
  }
  if (board.processor().stoppedIdle()) {
    return "nothing left that can change";
  }
  return "stopped from outside the scenario";
}

// How the run ended, for the summary the view leaves on the terminal (the session knows its own
// stops); a scenario's summary line tells the virtual time at the end.
board::live::RunEnding liveRunEnding(const RunOptions& options, const board::VirtualBoard& board,
                                     const ScenarioEngine& engine) {
  board::live::RunEnding ending{.cause = "", .timeToldElsewhere = options.scenario.has_value()};
  if (options.runFor && board.now() >= *options.runFor) {
    ending.cause = fmt::format("--for {}", formatDuration(*options.runFor));
  } else if (options.scenario && engine.finished()) {
    ending.cause = engine.failure() ? "the scenario failed" : "the scenario's end";
  }
  return ending;
}

}  // namespace

void ImageEntry::prepare(board::VirtualBoard& /*board*/) {}

bool ImageEntry::traceFunctions() { return false; }

void ImageEntry::offerActions(ActOnBoard /*act*/) {}

void ImageEntry::stepFailed(std::string_view /*failure*/) {}

void ImageEntry::reportEnd(std::ostream& /*err*/) {}

int runImage(const RunOptions& options, ImageEntry& image, std::ostream& out, std::ostream& err) {
  const auto wallStart = std::chrono::steady_clock::now();
  if (options.view && !haveTerminal()) {
    err << "--view: standard input and output must be a terminal: the view draws the board there and reads "
           "its keys\n";
    return kBadUsage;
  }
  Inputs inputs;
  try {
    inputs = readInputs(options, image.variables());
  } catch (const ScenarioError& error) {
    err << error.what() << '\n';
    return kBadUsage;
  }

  if (options.traceLevels.functions && !image.traceFunctions()) {
    err << "--trace: the level 'functions' is tarvik-board's: it follows the image's instructions; a host "
           "build runs them as native code (use gdb or perf on it)\n";
    return kBadUsage;
  }
  board::VirtualBoard board;
  board::BoardInstallation installation(board);
  image.prepare(board);
  if (options.jitterSeed) {
    board.processor().setJitterSeed(*options.jitterSeed);
  }
  SerialCapture capture;
  ScenarioEngine engine(board, capture, image.variables(), image.memory());
  if (options.scenario) {
    // Only serial steps read it; without them it would hold every byte of a long live run.
    board.observers.attach(&capture);
  }
  board.observers.attach(&engine);
  image.offerActions(actionsThrough(engine, "monitor"));
  engine.onFailure([&image](const std::string& failure) { image.stepFailed(failure); });
  Recorders recorders;
  std::unique_ptr<board::live::LiveSession> live;
  try {
    if (options.realtime) {
      live = startLiveSession(options, board, err);
    }
    openRecorders(options, board, out, recorders);
  } catch (const std::exception& error) {
    err << error.what() << '\n';
    return kBadUsage;
  }
  if (recorders.trace && options.traceLevels.steps) {
    engine.onStep([&](const Step& step) {
      recorders.trace->step(board.now(), fmt::format("{}: {}", step.origin.where, step.origin.source));
    });
  }
  engine.onLog([&](const Step& step, board::Nanoseconds at, const std::string& shown) {
    if (recorders.trace) {
      recorders.trace->log(at, shown);
    }
    std::string line =
        fmt::format("{}: {}: {} (at {})", step.origin.where, step.origin.source, shown, formatInstant(at));
    if (live) {
      // Held while the view has the terminal.
      live->say(std::move(line));
    } else {
      err << line << '\n';
    }
  });

  board.pins.announce();
  board.uart.model.announceLines();
  board.i2c.master.announceLines();
  for (const Step& setting : inputs.settings) {
    engine.applyNow(setting);
  }
  board::Scheduler::Slot endOfRun = 0;
  endOfRun = board.scheduler.addEvent("end of run", [&options, &board, &engine, &endOfRun] {
    if (options.scenario) {
      if (engine.dueNow()) {
        // The scenario's own event at this very instant goes first: a wait that ends here is over.
        board.scheduler.schedule(endOfRun, board.now());
        return;
      }
      engine.cutShort("--for", true);
    }
    board.context().requestStop();
  });
  if (options.runFor) {
    board.scheduler.schedule(endOfRun, *options.runFor);
  } else if (!options.scenario && !live) {
    // A live run with nothing to end it lasts until it is quit.
    board.scheduler.schedule(endOfRun, kDefaultRunLength);
  }
  if (options.scenario && !engine.failure()) {
    engine.start(std::move(inputs.scenario));
  }

  int status = kPassed;
  try {
    // A scenario may be over before the firmware starts (a setting or a first step failed).
    if (!board.context().stopRequested()) {
      if (live) {
        live->begin(actionsThrough(engine, "key"));
      }
      image.run(board);
    }
    if (options.scenario) {
      engine.cutShort(whatEndedTheRun(board, live.get()), false);
    }
    // The terminal first, so that what follows is written on a terminal given back.
    if (live) {
      live->end(liveRunEnding(options, board, engine));
    }
    finishRecorders(options, board, recorders);
    if (engine.failure()) {
      err << *engine.failure() << '\n';
      status = kFailed;
    }
  } catch (const std::exception& error) {
    if (live) {
      live->end({.cause = "an error (below)", .timeToldElsewhere = true});
    }
    err << fmt::format("the run stopped at {}: {}\n", formatInstant(board.now()), printableText(error.what()));
    status = kFailed;
  }
  image.reportEnd(err);
  if (options.scenario) {
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    err << formatRunSummary(RunSummary{.passed = status == kPassed,
                                       .stepsRun = engine.stepsRun(),
                                       .steps = engine.stepCount(),
                                       .expectationsChecked = engine.expectationsChecked(),
                                       .virtualTime = board.now(),
                                       .wallSeconds = wall.count()})
        << '\n';
  }
  return status;
}

int runnerMain(int argc, const char* const* argv, ImageEntry& image) {
  const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "image";
  auto parsed = parseCommandLine(program, argc, argv, std::cout, std::cerr);
  if (const int* status = std::get_if<int>(&parsed)) {
    return *status;
  }
  return runImage(std::get<RunOptions>(parsed), image, std::cout, std::cerr);
}

}  // namespace tarvik::runner
