// The screen's text for given board states and terminal sizes: the LCD as it shows (dark when
// off), the glyph patterns beside it, pins, sensors, faults, the run's status, the serial lines
// that fit, the legend; and no line longer or more lines than the terminal has.
#include "panel_layout.h"

#include <algorithm>
#include <regex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "glyph_dots.h"
#include "trace_serial_fixture.h"
#include "view_keys.h"

namespace tarvik::board::live {
namespace {

// Every helper composes afresh from the members below, so a test changes facts, status, serial or
// keyMessage and then calls texts() or screen() to see the result.
class PanelLayoutTest : public ::testing::Test {
 protected:
  // Both rows are exactly 16 columns wide, with the degree sign counted as one column, which is
  // the width the tests expect between the LCD box's edges.
  PanelLayoutTest() { facts.screen = LcdScreen{true, {"Temp : 23 \u00B0C    ", "Tension : 3.7 V "}}; }

  // The default 40 rows by 100 columns holds the whole 21-row layout that
  // ASmallTerminalNamesWhatItLeftOut counts, so tests using the defaults see every panel.
  [[nodiscard]] PanelScreen screen(int rows = 40, int columns = 100, bool utf8 = true) const {
    return composePanel(PanelContent{facts, status, serial, keyMessage}, PanelSize{rows, columns, utf8});
  }
  [[nodiscard]] std::vector<PanelLine> compose(int rows = 40, int columns = 100, bool utf8 = true) const {
    return screen(rows, columns, utf8).lines;
  }
  // Only each line's text is kept, which is what most tests search; compose() keeps the PanelLine
  // objects for tests that measure columns().
  [[nodiscard]] std::vector<std::string> texts(int rows = 40, int columns = 100, bool utf8 = true) const {
    std::vector<std::string> lines;
    for (const PanelLine& line : compose(rows, columns, utf8)) {
      lines.push_back(line.text());
    }
    return lines;
  }
  // The index of the first line containing `piece`, or -1.
  [[nodiscard]] static int lineWith(const std::vector<std::string>& lines, std::string_view piece) {
    // Matching is by substring, so a piece may sit anywhere in the line; the first matching line
    // wins, which makes the order of results comparable across panels.
    const auto it = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& line) { return line.find(piece) != std::string::npos; });
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
  }
  [[nodiscard]] static bool shows(const std::vector<std::string>& lines, std::string_view piece) {
    return lineWith(lines, piece) >= 0;
  }

  // Sends `text` at line speed and lets the line end.
  void send(std::string_view text) {
    // The clock moves forward before each byte, so every byte gets a later timestamp than the one
    // before.
    for (const char c : text) {
      scheduler.advanceTo(scheduler.now() + kByteTime);
      serial.uartSent(static_cast<std::uint8_t>(c), scheduler.now());
    }
    scheduler.advanceTo(scheduler.now() + 10 * kMillisecond);
  }

  BoardFacts facts;
  LiveStatus status;
  Scheduler scheduler;
  // Declared after scheduler on purpose: members are built in declaration order, and this log is
  // built with a reference to the scheduler.
  SerialLog serial{scheduler, 200};
  std::string keyMessage;
};

// The box is found by its top corner, then expected as exactly four lines: the top border, the two
// LCD rows between side edges, and the bottom border.
TEST_F(PanelLayoutTest, LitRowsShowInTheLcdBox) {
  const auto lines = texts();
  EXPECT_TRUE(shows(lines, "LCD  display on"));
  const int top = lineWith(lines, "\u250C\u2500");
  ASSERT_GE(top, 0);
  EXPECT_NE(lines[static_cast<std::size_t>(top + 1)].find("\u2502Temp : 23 \u00B0C    \u2502"), std::string::npos);
  EXPECT_NE(lines[static_cast<std::size_t>(top + 2)].find("\u2502Tension : 3.7 V \u2502"), std::string::npos);
  EXPECT_NE(lines[static_cast<std::size_t>(top + 3)].find("\u2514\u2500"), std::string::npos);
}

// The text stays in facts.screen but must not reach the screen; the box instead holds 16 spaces
// between its edges.
TEST_F(PanelLayoutTest, ADarkDisplayShowsBlankRowsAndSaysSo) {
  facts.screen = LcdScreen{false, {"still in memory ", "                "}};
  const auto lines = texts();
  EXPECT_TRUE(shows(lines, "display off"));
  EXPECT_FALSE(shows(lines, "still in memory"));
  EXPECT_TRUE(shows(lines, "\u2502                \u2502"));
}

// Glyphs 2 and 5 are marked as shown, so both are drawn right of the box, in the order their
// labels appear on the heading line.
TEST_F(PanelLayoutTest, ShownGlyphsAreDrawnBesideTheLcdUnderTheirDigit) {
  facts.screen.rows[0] = "T \u2461 and \u2464        ";
  facts.glyphs[2] = GlyphRows{0x04, 0x0E, 0x15, 0x04, 0x04, 0x04, 0x04, 0x00};
  facts.glyphs[5] = GlyphRows{0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00};
  facts.glyphsShown = {2, 5};
  const auto lines = texts();

  const int heading = lineWith(lines, "LCD  display on");
  ASSERT_GE(heading, 0);
  const std::string& labels = lines[static_cast<std::size_t>(heading)];
  ASSERT_NE(labels.find("\u2461"), std::string::npos);
  EXPECT_LT(labels.find("\u2461"), labels.find("\u2464"));
  const auto two = glyphDots(facts.glyphs[2]);
  const auto five = glyphDots(facts.glyphs[5]);
  // Dot row k is looked for on the k-th line below the heading, right of the box's last edge
  // character on that line, with glyph 5's dots after glyph 2's.
  for (std::size_t row = 0; row < two.size(); ++row) {
    const std::string& line = lines[static_cast<std::size_t>(heading) + 1 + row];
    // Right of the box's edge on that row.
    const std::string_view edge = row == 0 ? "\u2510" : row == 3 ? "\u2518" : "\u2502";
    const std::size_t boxEnd = line.rfind(edge);
    ASSERT_NE(boxEnd, std::string::npos) << "row " << row << ": " << line;
    const std::size_t atTwo = line.find(two[row], boxEnd);
    ASSERT_NE(atTwo, std::string::npos) << "row " << row << ": " << line;
    EXPECT_NE(line.find(five[row], atTwo + two[row].size()), std::string::npos) << "row " << row << ": " << line;
  }
}

// With nothing faulty, the faults row reads "none"; the DS1621's negative reading is shown with
// two decimals, like the other sensors.
TEST_F(PanelLayoutTest, PinsSensorsAndFaults) {
  facts.setLevel(Wire::LED2, true);
  facts.setLevel(Wire::alim, true);
  facts.setLevel(Wire::SW1, false);
  facts.setLevel(Wire::Pin_7, true);
  facts.lm335Celsius = 21.5;
  facts.batteryVolts = 3.8;
  facts.ds1621Celsius = -5;
  auto lines = texts();
  for (const char* piece : {"LED2 on  LED3 off  CommandeDeclenchement (trip) off  alim (supply) on",
                            "SW1 pressed  BP1 released  BP2 released  Pin_7 1",
                            "LM335 21.50 \u00B0C   battery 3.80 V   DS1621 -5.00 \u00B0C", "Faults   none"}) {
    EXPECT_TRUE(shows(lines, piece)) << piece;
  }

  facts.faults.ds1621NackAtByte = 1;
  facts.faults.lcdStuckBusy = true;
  facts.faults.adcSarBatCount = 300;
  lines = texts();
  // Several faults share one row, joined by ", ", in the order this expected string gives.
  EXPECT_TRUE(shows(lines, "Faults   DS1621 NACK at byte 1, LCD stuck busy, ADC_SAR_BAT forced to 300"));
}

// Each pin is set away from rest, then back at rest, and its row must show the word for that state
// right after its name.
TEST_F(PanelLayoutTest, EveryPinShowsByItsWireTableNameInTheRowOfItsRole) {
  struct Words {
    WireRole role;
    std::string_view row;
    std::string_view atRest;
    std::string_view moved;
  };
  const Words table[] = {{WireRole::Output, "Outputs  ", "off", "on"},
                         {WireRole::PushButton, "Inputs   ", "released", "pressed"},
                         {WireRole::Input, "Inputs   ", "0", "1"}};
  for (const WireFacts& wire : kWires) {
    if (!isPin(wire.wire)) {
      continue;
    }
    // The lookup is dereferenced without a check, so every role a pin has in kWires must appear in
    // this table.
    const Words& words =
        *std::find_if(std::begin(table), std::end(table), [&](const Words& w) { return w.role == wire.role; });
    for (const bool moved : {false, true}) {
      // Back to the rest levels first, so that only the wire under test differs from rest.
      facts.levels = restLevels();
      // moved != restLevel yields the level opposite to rest when moved, and the rest level
      // otherwise; for example, a wire resting high gets low when moved.
      facts.setLevel(wire.wire, moved != wire.restLevel);
      const auto lines = texts();
      const int row = lineWith(lines, words.row);
      ASSERT_GE(row, 0) << words.row;
      // The name as the table spells it, then what the view adds in brackets, then the word.
      const std::regex shown(
          fmt::format("  {}( \\([a-z]+\\))? {}(  |$)", wire.name, moved ? words.moved : words.atRest));
      EXPECT_TRUE(std::regex_search(lines[static_cast<std::size_t>(row)], shown))
          << wire.name << (moved ? " moved: " : " at rest: ") << lines[static_cast<std::size_t>(row)];
    }
  }
}

TEST_F(PanelLayoutTest, StatusLineTellsTimePaceAndPort) {
  // With no pace yet the view prints "--", with the default asked factor of 1; with no port path
  // there is no serial port line.
  EXPECT_TRUE(shows(texts(), "virtual time 0.000000 s   pace -- (asked 1x)"));
  EXPECT_FALSE(shows(texts(), "BEHIND"));
  EXPECT_FALSE(shows(texts(), "serial port"));

  // 1,500,250 microseconds must print as 1.500250 s, and a pace of 0.4987 as 0.50x.
  status.now = 1'500'250 * kMicrosecond;
  status.askedFactor = 0.5;
  status.pace = 0.4987;
  status.behind = true;
  status.ptyPath = "/tmp/run/tty";
  status.ptyBytesDropped = 12;
  status.message = "falling behind";
  const auto lines = texts();
  EXPECT_EQ(lineWith(lines, "virtual time 1.500250 s   pace 0.50x (asked 0.5x)   BEHIND"), 0);
  EXPECT_EQ(lineWith(lines, "serial port /tmp/run/tty   12 bytes dropped"), 1);
  EXPECT_TRUE(shows(lines, "Run      falling behind"));
}

TEST_F(PanelLayoutTest, SerialLinesThatFitTheLatestLastWithNoteAndKeyBelow) {
  // Each "line NN\n" is 8 bytes, so 50 of them make the 400 bytes sent that the summary reports;
  // the one byte received below makes "1 received".
  for (int i = 0; i < 50; ++i) {
    send(fmt::format("line {:02}\n", i));
  }
  serial.uartReceived('A', RxOutcome::Held, scheduler.now());
  serial.note("ds1621 absent", scheduler.now());
  keyMessage = "a: ds1621 absent";
  const auto lines = texts(30, 100);
  EXPECT_TRUE(shows(lines, "Serial   400 bytes sent, 1 received"));
  const int first = lineWith(lines, "line ");
  ASSERT_GE(first, 0);
  const int last = lineWith(lines, "line 49");
  ASSERT_GT(last, first);
  // Consecutive, oldest first, ending with the latest, as the trace writes them.
  for (int i = first; i <= last; ++i) {
    EXPECT_NE(lines[static_cast<std::size_t>(i)].find(fmt::format(" s  tx    \"line {:02}\\n\"", 49 - (last - i))),
              std::string::npos)
        << lines[static_cast<std::size_t>(i)];
  }
  const int note = lineWith(lines, " s  ds1621 absent");
  ASSERT_GT(note, last);
  // The note is found by its text, but it must sit on the row headed "Note", after the serial
  // lines.
  EXPECT_EQ(lines[static_cast<std::size_t>(note)].substr(0, 9), "Note     ");
  EXPECT_GT(lineWith(lines, "Key      a: ds1621 absent"), last);
  EXPECT_GT(lineWith(lines, "q quit"), last);
}

TEST_F(PanelLayoutTest, TextFromOutsideCannotDriveTheTerminal) {
  // A newline, an escape sequence, a carriage return and a byte invalid as UTF-8 must each appear
  // escaped as visible text.
  status.ptyPath = "/tmp/a\nb\x1B[2J\xFF";
  status.message = "line\rover";
  const auto lines = texts();
  EXPECT_TRUE(shows(lines, "serial port /tmp/a\\nb\\x1B[2J\\xFF"));
  EXPECT_TRUE(shows(lines, "line\\rover"));
  for (const std::string& line : lines) {
    // No byte below 0x20 may survive on any line, whatever the escaping does.
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        << line;
  }
}

// Without UTF-8, the degree sign becomes "deg", the box is drawn with "+", "-" and "|", and the
// glyph label becomes "[0]".
TEST_F(PanelLayoutTest, AsciiTerminalsGetAsciiOnly) {
  facts.screen.rows[1] = "\u24EA bar          ";
  facts.glyphsShown = {0};
  facts.glyphs[0] = GlyphRows{0x1F, 0x1F, 0, 0, 0, 0, 0, 0};
  const auto lines = texts(40, 100, false);
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << line;
  }
  EXPECT_TRUE(shows(lines, "|Temp : 23 degC    |"));
  EXPECT_TRUE(shows(lines, "|[0] bar          |"));
  EXPECT_TRUE(shows(lines, "+----------------+"));
  EXPECT_TRUE(shows(lines, ":::::"));
}

TEST_F(PanelLayoutTest, AnySizeGivesExactlyItsRowsCutToItsColumns) {
  for (int i = 0; i < 40; ++i) {
    send(std::string(100, 'x') + "\n");
  }
  status.ptyPath = std::string(200, 'p');
  struct Size {
    int rows;
    int columns;
  };
  // The sizes include zero, negative rows, zero columns with rows, a single cell, and one larger
  // than the content in both directions.
  for (const Size size : {Size{0, 0}, Size{-3, 80}, Size{1, 1}, Size{3, 10}, Size{10, 40}, Size{24, 80}, Size{40, 100},
                          Size{25, 0}, Size{200, 300}}) {
    for (const bool utf8 : {true, false}) {
      // The 100-character serial lines and the 200-character port path are wider than most of
      // these terminals, so lines must be cut.
      const auto lines = compose(size.rows, size.columns, utf8);
      EXPECT_EQ(lines.size(), static_cast<std::size_t>(std::max(size.rows, 0))) << size.rows << "x" << size.columns;
      for (const PanelLine& line : lines) {
        EXPECT_LE(line.columns(), static_cast<std::size_t>(std::max(size.columns, 0)))
            << size.rows << "x" << size.columns << ": " << line.text();
      }
    }
  }
  // The legend outlasts the rest in a short terminal.
  EXPECT_TRUE(shows(texts(6, 80), "q quit"));
  // At 24 rows, the row the faults use is still kept.
  EXPECT_TRUE(shows(texts(24, 80), "Faults"));
}

// The legend wraps by the width the terminal shows, which ASCII makes wider ("deg" for the
// degree sign): no key's words are ever cut at the right edge.
TEST_F(PanelLayoutTest, EveryKeyOfTheLegendShowsWholeAtAnyWidth) {
  // Every width from 40 to 300 columns is tried in both encodings, so any width at which a key's
  // words would wrap mid-phrase shows up.
  for (int columns = 40; columns <= 300; ++columns) {
    for (const bool utf8 : {true, false}) {
      const auto lines = texts(60, columns, utf8);
      for (const KeyBinding& binding : keyBindings()) {
        // A binding with two keys is shown as "a/b"; any other is shown as its keys' text.
        const std::string keys = binding.keys.size() == 2 ? fmt::format("{}/{}", binding.keys[0], binding.keys[1])
                                                          : std::string(binding.keys);
        const std::string words = keys + " " + shownSpelling(legendWords(binding), utf8);
        EXPECT_TRUE(shows(lines, words)) << words << " at " << columns << (utf8 ? " columns" : " ASCII columns");
      }
    }
  }
}

TEST_F(PanelLayoutTest, ASmallTerminalNamesWhatItLeftOut) {
  // Each panel by its name in the notice and the heading its first row begins with.
  struct Panel {
    std::string_view name;
    std::string_view heading;
  };
  const Panel panels[] = {
      {"status", "tarvik live"}, {"serial port", "serial port"}, {"LCD", "LCD  display"}, {"outputs", "Outputs  "},
      {"inputs", "Inputs   "},   {"sensors", "Sensors  "},       {"faults", "Faults   "}, {"serial", "Serial   "},
      {"note", "Note     "},     {"key", "Key      "},           {"run", "Run      "},    {"keys", "Keys     "},
  };
  struct Case {
    int rows;
    bool pty;
    std::vector<std::string> leftOut;
  };
  // At 100 columns the board takes 13 rows, the serial section 2, and note, key, run and the
  // legend 6: 21 in all.
  const Case cases[] = {
      {21, false, {}},
      {20, false, {"serial"}},
      {18, false, {"faults", "serial"}},
      {14, false, {"outputs", "inputs", "sensors", "faults", "serial"}},
      {12, false, {"part of LCD", "outputs", "inputs", "sensors", "faults", "serial"}},
      {6, false, {"status", "LCD", "outputs", "inputs", "sensors", "faults", "serial", "note"}},
      {6, true, {"status", "serial port", "LCD", "outputs", "inputs", "sensors", "faults", "serial", "note"}},
      {2,
       false,
       {"status", "LCD", "outputs", "inputs", "sensors", "faults", "serial", "note", "key", "run", "part of keys"}},
      {1,
       false,
       {"status", "LCD", "outputs", "inputs", "sensors", "faults", "serial", "note", "key", "run", "part of keys"}},
  };
  for (const Case& c : cases) {
    // The serial port panel exists only with a port path, so the same size names it only in the
    // case with a pty.
    status.ptyPath = c.pty ? std::optional<std::string>("out/b.pty") : std::nullopt;
    const PanelScreen composed = screen(c.rows, 100);
    EXPECT_EQ(composed.leftOut, c.leftOut) << c.rows << " rows";
    std::vector<std::string> lines;
    for (const PanelLine& line : composed.lines) {
      lines.push_back(line.text());
    }
    const auto startsWith = [&lines](std::string_view heading) {
      return std::any_of(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.starts_with(heading); });
    };
    const std::string notice = fmt::format("{}{}", kLeftOutNotice, fmt::join(c.leftOut, ", "));
    const int noticeRow = lineWith(lines, kLeftOutNotice);
    // With one row there is no room for the notice, so nothing is listed even though much is left
    // out.
    if (c.leftOut.empty() || c.rows == 1) {
      EXPECT_EQ(noticeRow, -1) << c.rows << " rows";
    } else {
      ASSERT_GE(noticeRow, 0) << c.rows << " rows";
      // The notice row equals the full notice cut to the terminal's 100 columns.
      EXPECT_EQ(lines[static_cast<std::size_t>(noticeRow)], firstColumns(notice, 100)) << c.rows << " rows";
      // Right above what is kept of the bottom rows: note, key, run and the legend.
      for (std::size_t row = static_cast<std::size_t>(noticeRow) + 1; row < lines.size(); ++row) {
        // A row may also start with a blank heading's width of spaces, which continues the row
        // above it.
        const std::string_view start = std::string_view(lines[row]).substr(0, kHeadingWidth);
        EXPECT_TRUE(start == "Note     " || start == "Key      " || start == "Run      " || start == "Keys     " ||
                    start == std::string(kHeadingWidth, ' '))
            << c.rows << " rows, row " << row << ": " << lines[row];
      }
    }
    // What the notice names is gone; what it does not name is there.
    for (const Panel& panel : panels) {
      if (panel.name == "serial port" && !c.pty) {
        continue;
      }
      // Which of its rows a panel cut short keeps depends on the panel.
      if (std::find(c.leftOut.begin(), c.leftOut.end(), fmt::format("part of {}", panel.name)) != c.leftOut.end()) {
        continue;
      }
      const bool named = std::find(c.leftOut.begin(), c.leftOut.end(), panel.name) != c.leftOut.end();
      // The heading must show exactly when the panel is not named: a panel named in the notice has
      // no heading on screen, and any other one does.
      EXPECT_NE(startsWith(panel.heading), named) << panel.name << " at " << c.rows << " rows";
    }
  }
}

}  // namespace
}  // namespace tarvik::board::live
