// The protocol's bytes alone: hex numbers and bytes, the escapes of binary data, the packet's
// frame and checksum, and the reader that turns a stream into packets, acknowledgements and
// interrupt requests.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "binary_escapes.h"
#include "hex_digits.h"
#include "packet_frame.h"
#include "packet_reader.h"

namespace tarvik::board::gdb {
namespace {

// Text as bytes, to compare with the vectors the decoders return.
std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(HexDigits, ReadsThirtyTwoBitNumbersAndNothingElse) {
  struct Case {
    std::string_view digits;
    std::optional<std::uint32_t> value;
  };
  // Nine significant digits overflow, but sixteen whose first eight are zeros do not, since the
  // limit counts value bits, not digits.
  const Case cases[] = {
      {"0", 0},
      {"1f", 0x1f},
      {"DEADbeef", 0xdeadbeef},
      {"ffffffff", 0xffffffff},
      {"0000000020000000", 0x20000000},  // leading zeros do not count against the width
      {"100000000", std::nullopt},       // 33 bits
      {"", std::nullopt},
      {"12g", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseHexNumber(c.digits), c.value) << "'" << c.digits << "'";
  }
}

TEST(HexDigits, BytesGoAsTwoLowerCaseDigitsAndComeBackFromEitherCase) {
  const std::array<std::uint8_t, 4> bytes{0x00, 0x7f, 0xa5, 0xff};
  EXPECT_EQ(toHex(bytes), "007fa5ff");
  EXPECT_EQ(parseHexBytes("007FA5ff"), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  // An empty string is zero bytes, not a refusal, while "abc" fails on its odd count.
  EXPECT_EQ(parseHexBytes(""), std::vector<std::uint8_t>{});
  EXPECT_EQ(parseHexBytes("abc"), std::nullopt);
  EXPECT_EQ(parseHexBytes("0g"), std::nullopt);
  // 'O', 'K' and newline are 0x4f, 0x4b and 0x0a.
  EXPECT_EQ(toHex(std::string_view("OK\n")), "4f4b0a");
}

TEST(HexDigits, RegisterValuesTravelInTheTargetsByteOrder) {
  EXPECT_EQ(registerHex(0x20001000), "00100020");
  EXPECT_EQ(registerHex(0x08000135), "35010008");
  EXPECT_EQ(parseRegisterHex("35010008"), 0x08000135u);
  // Seven and nine digits are refused; only exactly eight are read.
  EXPECT_EQ(parseRegisterHex("3501000"), std::nullopt);
  EXPECT_EQ(parseRegisterHex("350100080"), std::nullopt);
  EXPECT_EQ(parseRegisterHex("3501000x"), std::nullopt);
}

TEST(BinaryEscapes, EscapeExactlyTheFramingBytes) {
  // The literal is split after each escaped byte because a \x escape takes every following hex
  // digit, so "\x04b" would be one character. Each of '$' 0x24, '#' 0x23, '}' 0x7d and '*' 0x2a
  // becomes '}' and then the byte XOR 0x20: 0x04, 0x03, ']' and 0x0a.
  EXPECT_EQ(escapeBinary(std::string_view("a$b#c}d*e")),
            "a}\x04"
            "b}\x03"
            "c}]d}\x0a"
            "e");
  // 0x03 (an interrupt between packets) needs no escape inside one.
  EXPECT_EQ(escapeBinary(std::string_view("\x03\x00\xff", 3)), std::string("\x03\x00\xff", 3));
}

TEST(BinaryEscapes, EveryByteComesBackAndNoFramingByteIsLeftBare) {
  std::vector<std::uint8_t> all(256);
  for (std::size_t i = 0; i < all.size(); ++i) {
    all[i] = static_cast<std::uint8_t>(i);
  }
  const std::string escaped = escapeBinary(all);
  // Skipping the byte after each '}' lets escaped forms such as 0x04 or ']' pass, so only a bare
  // framing byte fails.
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '}') {
      ++i;  // the escaped byte itself
      continue;
    }
    EXPECT_NE(escaped[i], '$');
    EXPECT_NE(escaped[i], '#');
    EXPECT_NE(escaped[i], '*');
  }
  // A round trip of all 256 values must lose nothing.
  EXPECT_EQ(unescapeBinary(escaped), all);
}

TEST(BinaryEscapes, RefuseAnEscapeWithNothingAfterIt) {
  // A trailing '}' has no byte to undo, and the whole input fails.
  EXPECT_EQ(unescapeBinary("ab}"), std::nullopt);
  // ']' is 0x5d, and XOR 0x20 gives 0x7d, '}'.
  EXPECT_EQ(unescapeBinary("}]"), bytesOf("}"));
}

TEST(PacketFrame, ChecksumsAreTheOnesGdbSends) {
  // As gdb's own packet logs show them.
  EXPECT_EQ(framePacket("?"), "$?#3f");
  // 'g' alone is 0x67, so its checksum is the byte itself, and "OK" is 0x4f + 0x4b = 0x9a.
  EXPECT_EQ(framePacket("g"), "$g#67");
  EXPECT_EQ(framePacket("OK"), "$OK#9a");
  EXPECT_EQ(framePacket("QStartNoAckMode"), "$QStartNoAckMode#b0");
  EXPECT_EQ(framePacket("vMustReplyEmpty"), "$vMustReplyEmpty#3a");
  // No bytes sum to 0, still written as two digits.
  EXPECT_EQ(framePacket(""), "$#00");
  // The sum wraps modulo 256.
  EXPECT_EQ(framePacket(std::string(3, '\xff')), "$\xff\xff\xff#fd");
}

// Feeds one byte at a time and keeps the events in order.
std::vector<ReaderEvent> readAll(PacketReader& reader, std::string_view bytes) {
  std::vector<ReaderEvent> events;
  for (const char byte : bytes) {
    if (std::optional<ReaderEvent> event = reader.push(static_cast<std::uint8_t>(byte))) {
      events.push_back(std::move(*event));
    }
  }
  return events;
}

TEST(PacketReader, SortsTheStreamIntoWhatItMeans) {
  struct Case {
    std::string_view name;
    std::string bytes;
    std::vector<ReaderEvent> events;
  };
  // In "$g#68$g#67" the first frame sums to 0x67, not 0x68, and is corrupt, yet the second is
  // read. In "$m20$OK#9a" the second '$' drops "m20" with no event.
  const Case cases[] = {
      {"a packet", "$g#67", {PacketReceived{"g"}}},
      {"upper-case checksum digits", "$vMustReplyEmpty#3A", {PacketReceived{"vMustReplyEmpty"}}},
      {"acknowledgements", "+-+", {AckReceived{}, NackReceived{}, AckReceived{}}},
      {"an interrupt between packets", "$c#63\x03", {PacketReceived{"c"}, InterruptReceived{}}},
      {"0x03 inside a packet is data", framePacket("X0,1:\x03"), {PacketReceived{"X0,1:\x03"}}},
      {"a wrong checksum", "$g#68$g#67", {CorruptPacket{}, PacketReceived{"g"}}},
      {"a checksum that is not hex", "$g#6x$?#3f", {CorruptPacket{}, PacketReceived{"?"}}},
      {"noise between packets is skipped", "xyz\r\n$?#3f!", {PacketReceived{"?"}}},
      {"a '$' inside a packet starts it again", "$m20$OK#9a", {PacketReceived{"OK"}}},
      {"an empty packet", "$#00", {PacketReceived{""}}},
      {"escapes are left for the command to undo", framePacket("X0,1:}]"), {PacketReceived{"X0,1:}]"}}},
  };
  for (const Case& c : cases) {
    PacketReader reader;
    EXPECT_EQ(readAll(reader, c.bytes), c.events) << c.name;
  }
}

TEST(PacketReader, RefusesAPacketLongerThanTheLimitWithoutLosingTheNext) {
  // A limit of 8 payload bytes.
  PacketReader reader(8);
  const std::string fits = framePacket("12345678");
  const std::string tooLong = framePacket("123456789");
  std::string tooLongAndCorrupt = tooLong;
  // The last checksum digit is set to whichever of '0' or '1' differs from it, making the sum
  // wrong.
  tooLongAndCorrupt.back() = tooLongAndCorrupt.back() == '0' ? '1' : '0';
  // The corrupt oversized frame gives CorruptPacket, not OversizedPacket, because the checksum is
  // judged before the length.
  const std::vector<ReaderEvent> expected{PacketReceived{"12345678"}, OversizedPacket{9}, CorruptPacket{},
                                          PacketReceived{"?"}};
  EXPECT_EQ(readAll(reader, fits + tooLong + tooLongAndCorrupt + "$?#3f"), expected);
}

TEST(PacketReader, ReadsALongPacketPastTheLimitToItsEnd) {
  // A megabyte claimed as one packet: read through, nothing kept, and the stream still in step.
  PacketReader reader;
  const std::string huge(1 << 20, 'a');
  // OversizedPacket reports the full length read, 1048576, though none of it was kept.
  const std::vector<ReaderEvent> expected{OversizedPacket{huge.size()}, PacketReceived{"g"}};
  EXPECT_EQ(readAll(reader, framePacket(huge) + "$g#67"), expected);
}

}  // namespace
}  // namespace tarvik::board::gdb
