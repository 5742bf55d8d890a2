// tarvik-frames: decodes a raw serial capture (a --serial-out file, or bytes piped in) into one
// line per data frame or garbage run, then a summary line. Lines come out as the bytes are read,
// so a live capture can be piped in.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "frame_decoder/capture_tally.h"
#include "frame_decoder/event_description.h"
#include "frame_decoder/frame_decoder.h"
#include "frames/capture_source.h"

namespace {

constexpr int kBadUsage = 2;

void printEvents(std::vector<tarvik::frames::DecoderEvent>& events, tarvik::frames::CaptureTally& tally) {
  for (const auto& event : events) {
    tally.add(event);
    fmt::print("{}\n", tarvik::frames::describe(event));
  }
  events.clear();
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Decodes the data frames of a raw serial capture and checks each of them."};
  std::string path;
  app.add_option("FILE", path, "the capture, raw bytes as sent on the link; standard input if absent or -")
      ->type_name("FILE");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : kBadUsage;
  }

  std::string error;
  auto source = tarvik::frames::CaptureSource::open(path, error);
  if (!source) {
    fmt::print(stderr, "tarvik-frames: {}\n", error);
    return kBadUsage;
  }

  tarvik::frames::FrameDecoder decoder;
  tarvik::frames::CaptureTally tally;
  std::vector<tarvik::frames::DecoderEvent> events;
  std::array<char, 4096> chunk{};
  std::istream& in = source->stream();
  while (in) {
    in.read(chunk.data(), chunk.size());
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      decoder.feed(static_cast<std::uint8_t>(chunk[static_cast<std::size_t>(i)]), events);
    }
    printEvents(events, tally);
  }
  if (in.bad()) {
    fmt::print(stderr, "tarvik-frames: cannot read capture '{}': read error after {} bytes\n", source->name(),
               decoder.bytesSeen());
    return kBadUsage;
  }
  decoder.finish(events);
  printEvents(events, tally);
  fmt::print("{}\n", tally.summary());
  return 0;
}
