// How fast tarvik-board runs each image built for the board: one virtual hour of every image's ELF
// on the emulated Cortex-M3, with the wake push-button SW1 held and with it released, reported as
// virtual seconds per wall second (1 is real time); and fw_systeme and fw_commande_vanne with gdb
// attached through --gdb, continued with no breakpoint and with one that is never reached. The ELF files come from the cortex-m3 preset's
// bin folder, which must be built first; a missing one stops the benchmark before anything runs.
//   --virtual-time=DURATION   another length of run (the quick CI run uses a short one)
//   --elf-dir=DIR             the ELF files from DIR instead of the configured folder
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_options.h"
#include "bench_run.h"
#include "emulated_image_entry.h"
#include "gdb_server_link.h"

namespace {

using tarvik::board::isa::EmulatedImageEntry;

// Every image the build knows, separated by commas.
constexpr std::string_view kImages = TARVIK_BOARD_BENCH_IMAGES;

std::vector<std::string> imageNames() {
  std::vector<std::string> names;
  std::string_view rest = kImages;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    names.emplace_back(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return names;
}

// What gdb does when told to continue with nothing to stop at: on its own thread, it connects, sets
// its breakpoint if it has one, continues, and waits for the run's end.
class ContinuingGdb {
 public:
  ContinuingGdb(std::uint16_t port, std::optional<std::uint32_t> breakpoint)
      : thread_([port, breakpoint] { converse(port, breakpoint); }) {}
  ~ContinuingGdb() { thread_.join(); }
  ContinuingGdb(const ContinuingGdb&) = delete;
  ContinuingGdb& operator=(const ContinuingGdb&) = delete;

 private:
  static void converse(std::uint16_t port, std::optional<std::uint32_t> breakpoint) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket < 0 || ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      // The run would wait for it for good.
      fmt::print(stderr, "the benchmark's gdb cannot reach 127.0.0.1:{}\n", port);
      std::exit(1);
    }
    if (breakpoint) {
      sendPacket(socket, fmt::format("Z0,{:x},2", *breakpoint));
      readUntilPacketEnd(socket);
    }
    sendPacket(socket, "c");
    // The run's end (W) is the last packet; the server then closes the connection.
    while (readUntilPacketEnd(socket)) {
      static_cast<void>(::send(socket, "+", 1, MSG_NOSIGNAL));
    }
    ::close(socket);
  }

  static void sendPacket(int socket, std::string_view payload) {
    unsigned sum = 0;
    for (const char c : payload) {
      sum += static_cast<unsigned char>(c);
    }
    const std::string packet = fmt::format("${}#{:02x}", payload, sum % 256);
    static_cast<void>(::send(socket, packet.data(), packet.size(), MSG_NOSIGNAL));
  }

  // Reads one reply through its checksum; false once the connection is closed.
  static bool readUntilPacketEnd(int socket) {
    int afterHash = -1;
    char c = 0;
    while (afterHash < 2) {
      if (::recv(socket, &c, 1, 0) != 1) {
        return false;
      }
      if (afterHash >= 0) {
        ++afterHash;
      } else if (c == '#') {
        afterHash = 0;
      }
    }
    return true;
  }

  std::thread thread_;
};

// Where the waiting line of --gdb goes in a benchmark: nowhere.
class Discard final : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

// An address in flash far beyond every image's code: a breakpoint there is never reached.
constexpr std::uint32_t kNeverReached = 0x0003fff0;

struct SwitchState {
  std::string_view name;
  std::string setting;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const auto options = tarvik::bench::readBenchOptions(argc, argv, {}, true);
  if (!options) {
    return 2;
  }
  const std::filesystem::path elfDir = options->elfDir.value_or(TARVIK_TARGET_BIN_DIR);

  // Every ELF is looked for before anything runs, so that a missing one is never a silent gap.
  std::vector<std::string> missing;
  for (const std::string& name : imageNames()) {
    if (!std::filesystem::is_regular_file(elfDir / (name + ".elf"))) {
      missing.push_back(name + ".elf");
    }
  }
  if (!missing.empty()) {
    fmt::print(stderr,
               "{}: {} of the images' ELF files missing in {}: {}\n"
               "Build them first: cmake --preset cortex-m3 && cmake --build --preset cortex-m3\n",
               argv[0], missing.size(), elfDir.string(), fmt::join(missing, ", "));
    return 1;
  }

  const std::vector<SwitchState> states = {{"sw1_held", "SW1=0"}, {"sw1_released", "SW1=1"}};
  for (const std::string& name : imageNames()) {
    std::shared_ptr<EmulatedImageEntry> image;
    try {
      image = std::make_shared<EmulatedImageEntry>(elfDir / (name + ".elf"));
    } catch (const std::exception& error) {
      fmt::print(stderr, "{}: {}\n", argv[0], error.what());
      return 1;
    }
    for (const SwitchState& sw1 : states) {
      const std::string benchmarkName = fmt::format("{}/{}", name, sw1.name);
      benchmark::RegisterBenchmark(
          benchmarkName.c_str(),
          [image, length = options->virtualTime, setting = sw1.setting](benchmark::State& state) {
            tarvik::runner::RunOptions run;
            run.runFor = length;
            run.settings.push_back(setting);
            tarvik::bench::runImageForBenchmark(state, run, *image);
          })
          ->Unit(benchmark::kSecond)
          ->Iterations(1)
          ->UseRealTime();
    }
  }

  // A debugger attached costs a check per block and a poll every so many: with a breakpoint that
  // is never reached, as good as nothing more. An image that waits on the hardware and one that
  // polls a component, each with SW1 released, to compare with its sw1_released run.
  const std::vector<std::pair<std::string_view, std::optional<std::uint32_t>>> attachments = {
      {"gdb_attached", std::nullopt}, {"gdb_breakpoint_never_reached", kNeverReached}};
  for (const std::string_view name : {"fw_systeme", "fw_commande_vanne"}) {
    std::shared_ptr<EmulatedImageEntry> debugged;
    try {
      debugged = std::make_shared<EmulatedImageEntry>(elfDir / fmt::format("{}.elf", name));
    } catch (const std::exception& error) {
      fmt::print(stderr, "{}: {}\n", argv[0], error.what());
      return 1;
    }
    for (const auto& [attachment, breakpoint] : attachments) {
      benchmark::RegisterBenchmark(
          fmt::format("{}/{}", name, attachment).c_str(),
          [debugged, length = options->virtualTime, breakpoint = breakpoint](benchmark::State& state) {
            Discard nowhere;
            std::ostream log(&nowhere);
            tarvik::board::isa::GdbServerLink link(0, log);
            debugged->debugWith(link);
            tarvik::runner::RunOptions run;
            run.runFor = length;
            run.settings.emplace_back("SW1=1");
            {
              const ContinuingGdb gdb(link.port(), breakpoint);
              tarvik::bench::runImageForBenchmark(state, run, *debugged);
              // The benchmark sets no destination, so the run's status stands.
              if (link.finish(0) != 0) {
                state.SkipWithError("the debugged run did not reach its end");
              }
            }
            debugged->stopDebugging();
          })
          ->Unit(benchmark::kSecond)
          ->Iterations(1)
          ->UseRealTime();
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
