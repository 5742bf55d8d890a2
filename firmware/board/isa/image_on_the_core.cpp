/*
 * Runs a device image's ELF on the emulated core as a runner::ImageEntry. The constructor loads
 * the image and its debug-info variables. prepare builds a fresh core for each run, puts it on the
 * board inside an EmulatedProcessor and hands it to attach. run then executes it and records where
 * it ended. Variables are read through CoreMemory, which goes to whichever core prepare made last.
 */
#include "image_on_the_core.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "emulated_processor.h"

namespace tarvik::board::isa {

class ImageOnTheCore::CoreMemory final : public VariableMemory {
 public:
  explicit CoreMemory(const ImageOnTheCore& image) : image_(image) {}
  void read(const ImageVariable& variable, std::span<std::byte> bytes) const override {
    // core_ is looked up at each read, so a read before prepare has no core to go to.
    const auto held = image_.core_->readMemory(static_cast<std::uint32_t>(variable.address), bytes.size());
    std::transform(held.begin(), held.end(), bytes.begin(), [](std::uint8_t b) { return std::byte{b}; });
  }

 private:
  const ImageOnTheCore& image_;
};

ImageOnTheCore::ImageOnTheCore(const std::filesystem::path& elf, Attach attach)
    : elf_(elf),
      image_(ElfImage::load(elf)),
      attach_(std::move(attach)),
      variables_(elf, [](const std::filesystem::path& /*source*/) { return true; }),
      memory_(std::make_unique<CoreMemory>(*this)) {}

ImageOnTheCore::~ImageOnTheCore() = default;

const VariableMemory& ImageOnTheCore::memory() const { return *memory_; }

void ImageOnTheCore::prepare(VirtualBoard& board) {
  core_ = std::make_unique<EmulatedCortexM3>(image_);
  board.replaceProcessor(std::make_unique<EmulatedProcessor>(board, *core_));
  if (attach_) {
    attach_(*core_, board);
  }
}

void ImageOnTheCore::run(VirtualBoard& board) {
  RunResult result;
  try {
    result = core_->run();
  } catch (const RunEnded&) {
  }
  // Recorded before the fault check, so they hold even when run throws.
  endTime = board.now();
  instructions = core_->instructions();
  if (result.fault) {
    throw std::runtime_error("the image faulted: " + result.fault->describe());
  }
}

std::uint32_t ImageOnTheCore::address(std::string_view name) const {
  const ImageVariables found = variables();
  // A linear search by exact name; with duplicate names, the first listed wins.
  const auto variable = std::find_if(found.begin(), found.end(), [&](const auto& v) { return v.name == name; });
  if (variable == found.end()) {
    throw std::runtime_error(elf_.filename().string() + " has no variable " + std::string(name));
  }
  return static_cast<std::uint32_t>(variable->address);
}

}  // namespace tarvik::board::isa
