// End to end: LCD_Char_1 drives the controller model while the VCD writer listens. The LCD's bus
// read back from the dump and decoded as the controller takes it (RS, R/W and DB7..DB4 as E falls,
// a byte's high half first) must be what the component sent, at the HD44780U's bus timing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LCD_Char_1.h"
#include "file_text.h"
#include "scratch_directory.h"
#include "vcd_readback.h"
#include "vcd_writer.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The controller's bus timing at 2.7 to 4.5 V (HD44780U datasheet), in ns.
constexpr Nanoseconds kEnableCycleMin = 1000;
constexpr Nanoseconds kEnablePulseMin = 450;
constexpr Nanoseconds kAddressSetUpMin = 60;
constexpr Nanoseconds kAddressHoldMin = 20;
constexpr Nanoseconds kDataHoldMin = 10;

// The lines in the order their levels are kept below.
constexpr const char* kLines[] = {"lcd_rs", "lcd_rw", "lcd_e", "lcd_d4", "lcd_d5", "lcd_d6", "lcd_d7"};
enum Line : std::size_t { Rs, Rw, E, D4 };

struct Strobe {
  bool rs = false;
  bool read = false;
  std::uint8_t nibble = 0;
  Nanoseconds rose = 0;
  Nanoseconds fell = 0;
};

struct DecodedBus {
  std::vector<Strobe> strobes;
  std::vector<std::string> timingFaults;
};

// Samples the bus as E falls, before any other change of that instant, and checks each edge
// against the controller's minimum times. (Data set-up, 195 ns before E falls, is shorter than
// the pulse: data that does not move while E is high meets it.)
DecodedBus decodeBus(const VcdContents& vcd) {
  struct Edge {
    Nanoseconds at;
    std::size_t line;
    bool level;
  };
  std::vector<Edge> edges;
  bool level[std::size(kLines)] = {};
  for (std::size_t line = 0; line < std::size(kLines); ++line) {
    const auto& history = vcd.of(kLines[line]);
    for (std::size_t i = 0; i < history.size(); ++i) {
      if (i == 0) {
        level[line] = history[i].level == '1';
      } else {
        edges.push_back({history[i].at, line, history[i].level == '1'});
      }
    }
  }
  // E last within an instant, so that its checks see the other lines' changes of that instant.
  std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
    return a.at != b.at ? a.at < b.at : (a.line == E) < (b.line == E);
  });

  DecodedBus bus;
  const auto fault = [&bus](Nanoseconds at, std::string_view what) {
    bus.timingFaults.push_back(fmt::format("#{}: {}", at, what));
  };
  Nanoseconds lastChange[std::size(kLines)] = {};
  Nanoseconds rose = -kEnableCycleMin;
  Nanoseconds fell = -kEnableCycleMin;
  for (std::size_t i = 0; i < edges.size();) {
    const Nanoseconds at = edges[i].at;
    std::size_t end = i;
    for (; end < edges.size() && edges[end].at == at; ++end) {
      const Edge& edge = edges[end];
      if (edge.line != E) {
        if (level[E]) {
          fault(at, fmt::format("{} moved while E was high", kLines[edge.line]));
        } else if (at - fell < (edge.line < D4 ? kAddressHoldMin : kDataHoldMin)) {
          fault(at, fmt::format("{} not held after E fell", kLines[edge.line]));
        }
        lastChange[edge.line] = at;
      } else if (edge.level) {
        if (at - rose < kEnableCycleMin) {
          fault(at, "enable cycle too short");
        }
        if (at - std::max(lastChange[Rs], lastChange[Rw]) < kAddressSetUpMin) {
          fault(at, "RS or R/W set up too late");
        }
        rose = at;
      } else {
        if (at - rose < kEnablePulseMin) {
          fault(at, "enable pulse too short");
        }
        Strobe strobe{.rs = level[Rs], .read = level[Rw], .rose = rose, .fell = at};
        for (std::size_t bit = 0; bit < 4; ++bit) {
          strobe.nibble = static_cast<std::uint8_t>(strobe.nibble | (level[D4 + bit] ? 1u << bit : 0u));
        }
        bus.strobes.push_back(strobe);
        fell = at;
      }
    }
    for (; i < end; ++i) {
      level[edges[i].line] = edges[i].level;
    }
  }
  return bus;
}

struct Transfer {
  bool rs = false;
  bool read = false;
  std::uint8_t byte = 0;
  Nanoseconds at = 0;  // its second half's E fall
  bool operator==(const Transfer& other) const { return rs == other.rs && read == other.read && byte == other.byte; }
};

void PrintTo(const Transfer& t, std::ostream* out) {
  *out << fmt::format("{} {} 0x{:02X}", t.read ? "read" : "write", t.rs ? "data" : "instruction", t.byte);
}

// Pairs the strobes of a 4-bit interface into bytes, high half first.
std::vector<Transfer> bytesOf(const std::vector<Strobe>& strobes) {
  std::vector<Transfer> transfers;
  for (std::size_t i = 0; i + 1 < strobes.size(); i += 2) {
    const Strobe& high = strobes[i];
    const Strobe& low = strobes[i + 1];
    EXPECT_TRUE(high.rs == low.rs && high.read == low.read) << "halves of one byte differ at #" << low.fell;
    transfers.push_back({.rs = high.rs,
                         .read = high.read,
                         .byte = static_cast<std::uint8_t>(high.nibble << 4 | low.nibble),
                         .at = low.fell});
  }
  EXPECT_EQ(strobes.size() % 2, 0u) << "a half byte is left over";
  return transfers;
}

class VcdLcdBus : public ::testing::Test {
 protected:
  // Starts LCD_Char_1, then writes `text` from row 1 column 3; returns the dump and when Start
  // returned.
  VcdContents record(const std::string& text, Nanoseconds& started) {
    const auto path = dir_ / "lcd.vcd";
    ScopedBoard board;
    {
      VcdWriter vcd(path);
      board->observers.attach(&vcd);
      LCD_Char_1_Start();
      started = board->now();
      LCD_Char_1_Position(1, 3);
      LCD_Char_1_PrintString(text.c_str());
      board->scheduler.advanceTo(board->now() + kMillisecond);
      vcd.finish(board->now());
      board->observers.detach(&vcd);
    }
    // What the decoding must find is what the controller took.
    EXPECT_EQ(board->lcd.model.visibleRowText(1), "   " + text + std::string(13 - text.size(), ' '));
    return readVcd(test_support::fileText(path));
  }

  test_support::ScratchDirectory dir_;
};

TEST_F(VcdLcdBus, DecodedAtEsFallingEdgesTheBusCarriesTheComponentsBytesInTime) {
  const std::string text = "Temp : 23";
  Nanoseconds started = 0;
  const VcdContents vcd = record(text, started);
  const DecodedBus bus = decodeBus(vcd);
  EXPECT_THAT(bus.timingFaults, IsEmpty());

  // The interface reset: three lone half-bytes "8-bit interface", a flag read (two strobes, as
  // the controller is still 8 bits wide), and the lone half-byte that selects 4 bits.
  ASSERT_GT(bus.strobes.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const Strobe& s = bus.strobes[i];
    EXPECT_FALSE(s.rs) << i;
    EXPECT_EQ(s.read, i == 3 || i == 4) << i;
    if (!s.read) {
      EXPECT_EQ(s.nibble, i < 3 ? 0x3 : 0x2) << i;
    }
  }
  for (const Strobe& s : bus.strobes) {
    EXPECT_EQ(s.fell - s.rose, 450) << "E high for the enable pulse width, at #" << s.fell;
  }

  const std::vector<Transfer> transfers = bytesOf({bus.strobes.begin() + 6, bus.strobes.end()});
  std::vector<Transfer> written;
  std::vector<Transfer> sinceLastWrite;
  for (const Transfer& t : transfers) {
    if (t.at < started) {
      continue;
    }
    if (t.read) {
      sinceLastWrite.push_back(t);
      continue;
    }
    // Each byte goes out once the flag reads clear, after reads that found it set while the
    // controller executed the byte before. The reads show the address counter too: 0 after
    // Start (it ends with "home"), then the position's 0x43; it moves on after a character 4 us
    // after the flag drops (tADD), later than the component reads it, so that each read still
    // shows the cell of the character before.
    const std::size_t n = written.size();
    const std::uint8_t counter = n == 0 ? 0x00 : static_cast<std::uint8_t>(0x43 + (n > 1 ? n - 2 : 0));
    ASSERT_FALSE(sinceLastWrite.empty()) << "no flag read before byte " << n;
    for (std::size_t i = 0; i < sinceLastWrite.size(); ++i) {
      const bool busy = i + 1 < sinceLastWrite.size();
      EXPECT_EQ(sinceLastWrite[i],
                (Transfer{.read = true, .byte = static_cast<std::uint8_t>((busy ? 0x80 : 0x00) | counter)}))
          << "read " << i << " before byte " << n;
    }
    EXPECT_GT(sinceLastWrite.size(), n == 0 ? 0u : 1u) << "byte " << n << " found the controller idle at once";
    sinceLastWrite.clear();
    written.push_back(t);
  }
  std::vector<Transfer> expected = {{.rs = false, .byte = 0x80 | 0x43}};  // row 1 column 3
  for (const char c : text) {
    expected.push_back({.rs = true, .byte = static_cast<std::uint8_t>(c)});
  }
  EXPECT_THAT(written, ElementsAreArray(expected));
}

}  // namespace
}  // namespace tarvik::board
