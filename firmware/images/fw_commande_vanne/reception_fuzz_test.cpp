// Random input for fw_commande_vanne's receive path, meant to run under the address and
// undefined-behaviour sanitizers: AnalyserTrame on frames of every length held in buffers of
// exactly their size, and the image's own polling loop on the virtual board fed a million
// random bytes. Any access outside trameCommande or past a frame's NUL is the sanitizers' to
// report; the tests check that the loop keeps answering and only ever sends whole replies.
// The random numbers come from SeededRandom, so a seed replays the same bytes on every library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "component_types.h"
#include "seeded_random.h"
#include "virtual_board/virtual_board.h"

int tarvik_image_main();
int8 AnalyserTrame(char8 const identifiant[], char8 trame[]);
extern char8 trameCommande[256];
extern uint8 i;
extern char8 caractere;
extern int8 commande;

namespace {

using tarvik::board::kMillisecond;
using tarvik::board::Nanoseconds;
using tarvik::board::RunEnded;
using tarvik::board::RxOutcome;
using tarvik::board::ScopedBoard;
using tarvik::board::Wire;
using tarvik::test_support::SeededRandom;

constexpr char8 kIdentifiant[] = "001223";
constexpr std::string_view kReponseContact = "00122321\r\n";
constexpr std::string_view kReponsePasContact = "00122320\r\n";

// The image's variables start at zero, as after a reset, for every run.
void resetImage() {
  std::memset(trameCommande, 0, sizeof trameCommande);
  i = 0;
  caractere = 0;
  commande = 0;
}

// A frame copied into a heap block of exactly its length plus the NUL, so that a read past the
// NUL lands outside the block.
int8 analyser(std::string_view frame) {
  auto buffer = std::make_unique<char8[]>(frame.size() + 1);
  std::memcpy(buffer.get(), frame.data(), frame.size());
  buffer[frame.size()] = '\0';
  return AnalyserTrame(kIdentifiant, buffer.get());
}

// AnalyserTrame is instrumented like the rest of the image, so it needs a board to charge.
class CommandeVanneAnalyserTrame : public ::testing::Test {
 protected:
  ScopedBoard board_;
};

TEST_F(CommandeVanneAnalyserTrame, GivesTheDigitAfterTheIdentifierOrMinusOne) {
  struct Case {
    std::string_view frame;
    int expected;
  };
  // Kept as laid out: a formatter would put each half of a split literal on a line of its own.
  // clang-format off
  const Case cases[] = {
      {"0012233", 3},    {"0012230", 0},       {"0012239", 9},       {"0012232 suite", 2},
      {"001223", 0},     {"001223A", 0},       {"001223/", 0},       {"001223:", 0},
      {"001223\xB3", 0}, {"00122", -1},        {"", -1},             {"0", -1},
      {"1012233", -1},   {"0012243", -1},      {"001 2233", -1},     {"\xFF" "012233", -1},
      {"0012234", 4},    {"00122300122333", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(analyser(c.frame), c.expected) << "frame \"" << c.frame << '"';
  }
}

// Random frames, half of them addressed to this board: the code is the reference's, and a
// frame of any length is read only up to its NUL.
TEST_F(CommandeVanneAnalyserTrame, RandomFramesOfEveryLength) {
  SeededRandom random(20240611u);
  for (int essai = 0; essai < 100'000; ++essai) {
    std::string frame;
    if (random.oneIn(2)) {
      frame = std::string(kIdentifiant).substr(0, random.below(7));
    }
    const auto total = random.between<std::size_t>(0, 300);
    while (frame.size() < total) {
      frame.push_back(static_cast<char>(random.between(1, 255)));
    }
    int expected = -1;
    if (frame.size() >= 6 && frame.compare(0, 6, kIdentifiant) == 0) {
      const char digit = frame.size() > 6 ? frame[6] : '\0';
      expected = digit >= '0' && digit <= '9' ? digit - '0' : 0;
    }
    ASSERT_EQ(analyser(frame), expected) << "essai " << essai;
  }
}

// Records what the image sends and how many received bytes it was handed.
class Link final : public tarvik::board::BoardObserver {
 public:
  void uartSent(std::uint8_t byte, Nanoseconds /*at*/) override { sent.push_back(static_cast<char>(byte)); }
  void uartReceived(std::uint8_t /*byte*/, RxOutcome outcome, Nanoseconds /*at*/) override {
    if (outcome != RxOutcome::Lost) {
      ++held;
    }
  }
  std::string sent;
  std::uint64_t held = 0;
};

// Bytes that reach every branch of the loop often: command frames for this board and others,
// carriage returns, line feeds, NULs and receive errors among random bytes. Now and then a
// line runs for hundreds of bytes without a carriage return, so that the index wraps.
class RandomStream {
 public:
  explicit RandomStream(std::uint32_t seed) : random_(seed) {}

  std::string chunk(std::size_t size) {
    std::string bytes;
    if (longLine_ == 0 && coinFlip(40)) {
      longLine_ = 200 + random_.below(600);
    }
    while (bytes.size() < size) {
      const unsigned tirage = random_.below(100);
      const bool mayEnd = longLine_ == 0;
      if (longLine_ > 0) --longLine_;
      if (tirage < 40) {
        const auto octet = static_cast<char>(random_.below(256));
        bytes.push_back(octet == '\r' && !mayEnd ? 'x' : octet);
      } else if (tirage < 55) bytes.push_back(mayEnd ? '\r' : 'x');
      else if (tirage < 60) bytes.push_back('\n');
      else if (tirage < 64) bytes.push_back('\0');
      else if (tirage < 84) bytes += kIdentifiant;
      else bytes.push_back(static_cast<char>('0' + random_.below(10)));
    }
    return bytes;
  }
  bool coinFlip(unsigned oneIn) { return random_.oneIn(oneIn); }

 private:
  SeededRandom random_;
  unsigned longLine_ = 0;
};

// Feeds the stream a chunk at a time, each once the previous one has arrived, and holds back
// while a trip runs (the loop does not read then, so the bytes would only be lost). Then ends
// with a lone carriage return, to close whatever frame is open, and a state request.
class Feeder {
 public:
  Feeder(tarvik::board::VirtualBoard& board, Link& link, std::uint32_t seed, std::uint64_t bytes)
      : board_(board), link_(link), stream_(seed), target_(bytes) {
    slot_ = board_.scheduler.addEvent("fuzz feeder", [this] { next(); });
    board_.scheduler.schedule(slot_, 1100 * kMillisecond);  // after the start-up wait
  }

  // How much the image had sent when the final state request went out.
  [[nodiscard]] std::size_t sentBeforeRequest() const { return sentBeforeRequest_; }

 private:
  enum class Phase { Random, Close, Ask, Done };

  void send(std::string_view bytes) {
    board_.uart.model.receive({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  }

  void next() {
    auto& uart = board_.uart.model;
    if (!board_.pins.level(Wire::CommandeDeclenchement) || board_.now() < uart.receiveIdleAt()) {
      board_.scheduler.schedule(slot_, std::max(board_.now() + 10 * kMillisecond, uart.receiveIdleAt()));
      return;
    }
    switch (phase_) {
      case Phase::Random:
        if (link_.held >= target_) {
          phase_ = Phase::Close;
          break;
        }
        if (stream_.coinFlip(50)) {
          board_.pins.drive(Wire::BP2, !board_.pins.level(Wire::BP2));
        }
        if (stream_.coinFlip(200)) {
          uart.receiveFramingError(0x33);
        }
        send(stream_.chunk(64));
        // Back to back: bytes that arrive while the loop echoes or replies overflow the
        // holding buffer, as they would on the board.
        board_.scheduler.schedule(slot_, uart.receiveIdleAt());
        return;
      case Phase::Close:
        board_.pins.drive(Wire::BP2, true);
        send("\r");
        phase_ = Phase::Ask;
        break;
      case Phase::Ask:
        sentBeforeRequest_ = link_.sent.size();
        send("0012232\r");
        phase_ = Phase::Done;
        break;
      case Phase::Done: board_.context().requestStop(); return;
    }
    // Room for the frame's work (an LCD echo, a reply) before the next chunk.
    board_.scheduler.schedule(slot_, uart.receiveIdleAt() + 20 * kMillisecond);
  }

  tarvik::board::VirtualBoard& board_;
  Link& link_;
  RandomStream stream_;
  std::uint64_t target_;
  tarvik::board::Scheduler::Slot slot_ = 0;
  Phase phase_ = Phase::Random;
  std::size_t sentBeforeRequest_ = 0;
};

// A million bytes in all handed to the polling loop, in four seeded runs that ctest can spread
// over the cores: frames of any length included, the buffer wraps instead of overflowing,
// nothing but whole state replies goes out, and at the end the image still answers.
class CommandeVanneReceptionFuzz : public ::testing::TestWithParam<std::uint32_t> {};

constexpr std::uint64_t kBytesPerRun = 250'000;

TEST_P(CommandeVanneReceptionFuzz, RandomBytesThroughTheLoop) {
  resetImage();
  ScopedBoard board;
  Link link;
  board->observers.attach(&link);
  Feeder feeder(*board, link, GetParam(), kBytesPerRun);
  try {
    tarvik_image_main();
  } catch (const RunEnded&) {
  }

  EXPECT_GE(link.held, kBytesPerRun);
  ASSERT_EQ(link.sent.size() % 10, 0u) << "a reply was cut short";
  std::size_t replies = 0;
  for (std::size_t at = 0; at < link.sent.size(); at += 10) {
    const std::string_view reply = std::string_view(link.sent).substr(at, 10);
    ASSERT_TRUE(reply == kReponseContact || reply == kReponsePasContact) << "at byte " << at << ": " << reply;
    ++replies;
  }
  EXPECT_GT(replies, 20u);
  EXPECT_EQ(std::string_view(link.sent).substr(feeder.sentBeforeRequest()), kReponseContact);
  EXPECT_EQ(commande, 2);
  EXPECT_TRUE(board->pins.level(Wire::CommandeDeclenchement));
}

INSTANTIATE_TEST_SUITE_P(Seeds, CommandeVanneReceptionFuzz, ::testing::Values(7u, 1021u, 65537u, 2147483647u));

}  // namespace
