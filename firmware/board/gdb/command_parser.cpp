// Reading the payloads of gdb's packets.
#include "command_parser.h"

#include <array>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "binary_escapes.h"
#include "hex_digits.h"

namespace tarvik::board::gdb {
namespace {

using Parsed = std::variant<Command, ParseError>;

// Every message starts with the packet's letter or name, for example "m: expected ADDRESS,LENGTH
// but found 'x'".
ParseError refuse(std::string_view packet, std::string_view what) { return {fmt::format("{}: {}", packet, what)}; }

// Field text in a message: short, and with anything unprintable shown as \xHH so that a binary
// packet cannot garble the line.
std::string quoted(std::string_view field) {
  // Only the first 24 characters are shown, and a longer field ends in "..." inside the closing
  // quote.
  constexpr std::size_t kShown = 24;
  std::string text = "'";
  for (const char c : field.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    // Printable ASCII from 0x20 to 0x7E is kept as it is, so byte 0x01 appears as \x01.
    text += (byte >= 0x20 && byte < 0x7F) ? std::string(1, c) : fmt::format("\\x{:02x}", byte);
  }
  text += field.size() > kShown ? "...'" : "'";
  return text;
}

// The text before the first `separator` and the rest after it, or nothing without one.
std::optional<std::pair<std::string_view, std::string_view>> splitAt(std::string_view text, char separator) {
  // The split happens only at the first separator, and any later ones stay in the second part.
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  return std::pair{text.substr(0, at), text.substr(at + 1)};
}

// Whatever parseHexNumber refuses becomes a ParseError that names the field and shows its quoted
// text.
std::variant<std::uint32_t, ParseError> number(std::string_view packet, std::string_view name, std::string_view text) {
  if (const std::optional<std::uint32_t> value = parseHexNumber(text)) {
    return *value;
  }
  return refuse(packet, fmt::format("the {} {} is not a 32-bit hex number", name, quoted(text)));
}

std::variant<ThreadId, ParseError> threadId(std::string_view packet, std::string_view text) {
  // "-1" is tested before the hex parse and stands for all threads.
  if (text == "-1") {
    return kAllThreads;
  }
  // A leading 'p' is the process-and-thread form, and it is refused outright.
  if (!text.empty() && text.front() == 'p') {
    return refuse(packet, fmt::format("the thread {} names a process, and this target has none", quoted(text)));
  }
  if (const std::optional<std::uint32_t> value = parseHexNumber(text)) {
    return ThreadId{*value};
  }
  return refuse(packet, fmt::format("the thread {} is neither -1 nor a hex number", quoted(text)));
}

struct AddressAndLength {
  std::uint32_t address;
  std::uint32_t length;
};

// This changes only ASCII letters, and it is used only to capitalise the field names in the
// "expected X,Y" message.
std::string upperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// "addr,len", the start of m, M, X, Z and z packets (and "offset,length" of qXfer's).
std::variant<AddressAndLength, ParseError> addressAndLength(std::string_view packet, std::string_view text,
                                                            std::string_view firstName = "address",
                                                            std::string_view secondName = "length") {
  // "20000000,4" gives address 0x20000000 and length 4, and text with no comma is refused before
  // either number is read.
  const auto parts = splitAt(text, ',');
  if (!parts) {
    return refuse(
        packet, fmt::format("expected {},{} but found {}", upperCase(firstName), upperCase(secondName), quoted(text)));
  }
  const auto first = number(packet, firstName, parts->first);
  if (const auto* error = std::get_if<ParseError>(&first)) return *error;
  const auto second = number(packet, secondName, parts->second);
  if (const auto* error = std::get_if<ParseError>(&second)) return *error;
  return AddressAndLength{std::get<std::uint32_t>(first), std::get<std::uint32_t>(second)};
}

// M and X: "addr,len:data", with the data's byte count equal to len.
Parsed writeMemory(std::string_view packet, std::string_view text, bool binary) {
  // The split is at the first ':' because the address and length contain none, so any ':' inside
  // binary data stays in the data.
  const auto parts = splitAt(text, ':');
  if (!parts) {
    return refuse(packet, "expected ADDRESS,LENGTH:DATA but found no ':'");
  }
  const auto range = addressAndLength(packet, parts->first);
  if (const auto* error = std::get_if<ParseError>(&range)) return *error;
  const auto [address, length] = std::get<AddressAndLength>(range);
  // X carries escaped binary data and M carries pairs of hex digits.
  std::optional<std::vector<std::uint8_t>> bytes =
      binary ? unescapeBinary(parts->second) : parseHexBytes(parts->second);
  if (!bytes) {
    return refuse(packet, binary ? "the data ends inside an escape" : "the data is not pairs of hex digits");
  }
  // The count is taken after decoding, so "M20000000,2:abcd" passes with two bytes while
  // "M20000000,3:abcd" is refused.
  if (bytes->size() != length) {
    return refuse(packet, fmt::format("the length says {} bytes but the data holds {}", length, bytes->size()));
  }
  return command::WriteMemory{address, std::move(*bytes)};
}

Parsed breakpoint(std::string_view packet, std::string_view text, bool insert) {
  // The type number indexes this array, so Z0 is Software and Z4 is AccessWatch.
  constexpr std::array kKinds{BreakKind::Software, BreakKind::Hardware, BreakKind::WriteWatch, BreakKind::ReadWatch,
                              BreakKind::AccessWatch};
  const auto parts = splitAt(text, ',');
  if (!parts) {
    return refuse(packet, fmt::format("expected TYPE,ADDRESS,KIND but found {}", quoted(text)));
  }
  const auto type = number(packet, "type", parts->first);
  if (const auto* error = std::get_if<ParseError>(&type)) return *error;
  // A type above 4 is not treated as an error; it becomes Unsupported, named by the letter and the
  // type text, for example "Z5".
  if (std::get<std::uint32_t>(type) >= kKinds.size()) {
    return command::Unsupported{std::string(packet) + std::string(parts->first)};
  }
  const BreakKind kind = kKinds[std::get<std::uint32_t>(type)];
  // The field after the address is carried in the length slot, and error messages call it "kind".
  const auto range = addressAndLength(packet, parts->second, "address", "kind");
  if (const auto* error = std::get_if<ParseError>(&range)) return *error;
  const auto [address, length] = std::get<AddressAndLength>(range);
  if (insert) {
    return command::InsertBreakpoint{kind, address, length};
  }
  return command::RemoveBreakpoint{kind, address, length};
}

// c and s take an optional address; C and S a signal first, then an optional ";addr".
Parsed resume(std::string_view packet, std::string_view text, ResumeMode mode, bool withSignal) {
  if (withSignal) {
    // C and S put a two-digit signal first, which may be followed by ';' and an address.
    const auto parts = splitAt(text, ';');
    const std::string_view signal = parts ? parts->first : text;
    // The signal is checked but not kept, because Resume has no place for it, so "C05;8000"
    // resumes at 0x8000.
    if (signal.size() != 2 || !parseHexNumber(signal)) {
      return refuse(packet, fmt::format("the signal {} is not two hex digits", quoted(signal)));
    }
    if (!parts) {
      return command::Resume{mode, std::nullopt};
    }
    text = parts->second;
  } else if (text.empty()) {
    return command::Resume{mode, std::nullopt};
  }
  const auto address = number(packet, "address", text);
  if (const auto* error = std::get_if<ParseError>(&address)) return *error;
  return command::Resume{mode, std::get<std::uint32_t>(address)};
}

// "vCont;action[:thread];...": c, s, and C or S with a signal, which is dropped.
Parsed resumeThreads(std::string_view actions) {
  // Every error from this function is labelled "vCont".
  constexpr std::string_view packet = "vCont";
  if (actions.empty()) {
    return refuse(packet, "no action");
  }
  command::ResumeThreads resume;
  // Each pass consumes one ";action[:thread]", and it leaves actions either empty or starting at
  // the next ';'.
  while (!actions.empty()) {
    if (actions.front() != ';') {
      return refuse(packet, fmt::format("expected ';' before {}", quoted(actions)));
    }
    actions.remove_prefix(1);
    const std::size_t end = actions.find(';');
    std::string_view action = actions.substr(0, end);
    // The next ';' is left in place so the check at the top of the loop can confirm it on the next
    // pass.
    actions = end == std::string_view::npos ? std::string_view() : actions.substr(end);

    command::ThreadAction parsed;
    // A thread follows the ':'; without one, parsed.thread stays as a default-constructed
    // ThreadAction leaves it.
    if (const auto parts = splitAt(action, ':')) {
      const auto thread = threadId(packet, parts->second);
      if (const auto* error = std::get_if<ParseError>(&thread)) return *error;
      parsed.thread = std::get<ThreadId>(thread);
      action = parts->first;
    }
    // A signal form is exactly three characters, the letter and two hex digits, so "C05" is
    // accepted and "C5" is refused.
    const bool continues = action == "c" || (action.size() == 3 && action.front() == 'C');
    const bool steps = action == "s" || (action.size() == 3 && action.front() == 'S');
    // The test runs in this order so that a plain "c" or "s" skips the signal check, while "Cxy"
    // fails the hex parse.
    if ((!continues && !steps) || (action.size() == 3 && !parseHexNumber(action.substr(1)))) {
      return refuse(packet, fmt::format("the action {} is not c, s, Csig or Ssig", quoted(action)));
    }
    parsed.mode = continues ? ResumeMode::Continue : ResumeMode::Step;
    resume.actions.push_back(parsed);
  }
  return resume;
}

Parsed verbose(std::string_view payload) {
  // The exact match comes first because the name taken below stops at '?' and would read "vCont?"
  // as "vCont".
  if (payload == "vCont?") {
    return command::QueryResumeActions{};
  }
  // The name ends at the first ';', ':' or '?', so "vFile:open:..." is named "vFile".
  const std::string_view name = payload.substr(0, payload.find_first_of(";:?"));
  if (name == "vCont") {
    // The actions are passed on with their leading ';', which resumeThreads requires.
    return resumeThreads(payload.substr(name.size()));
  }
  return command::Unsupported{std::string(name)};
}

// qXfer:features:read:annex:offset,length; other objects and operations are not ours.
Parsed transfer(std::string_view payload) {
  constexpr std::string_view kFeatures = "qXfer:features:read:";
  // Only the features object is read; any other qXfer object or operation becomes Unsupported.
  if (payload.substr(0, kFeatures.size()) != kFeatures) {
    return command::Unsupported{"qXfer"};
  }
  // The annex runs to the next ':', so "qXfer:features:read:target.xml:0,3fb" gives annex
  // "target.xml", offset 0 and length 0x3fb.
  const auto parts = splitAt(payload.substr(kFeatures.size()), ':');
  if (!parts) {
    return refuse("qXfer", "expected ANNEX:OFFSET,LENGTH after features:read:");
  }
  const auto window = addressAndLength("qXfer", parts->second, "offset", "length");
  if (const auto* error = std::get_if<ParseError>(&window)) return *error;
  const auto [offset, length] = std::get<AddressAndLength>(window);
  return command::ReadFeatures{std::string(parts->first), offset, length};
}

Parsed query(std::string_view payload) {
  // The name ends at the first ':', ',' or ';', and rest keeps that separator.
  const std::string_view name = payload.substr(0, payload.find_first_of(":,;"));
  const std::string_view rest = payload.substr(name.size());
  if (name == "qSupported") {
    command::QuerySupported supported;
    // The separator after the name is skipped, and the features are split at ';', so
    // "qSupported:swbreak+;hwbreak+" gives two entries.
    for (std::string_view features = rest.empty() ? rest : rest.substr(1); !features.empty();) {
      const std::size_t end = features.find(';');
      supported.gdbFeatures.emplace_back(features.substr(0, end));
      features = end == std::string_view::npos ? std::string_view() : features.substr(end + 1);
    }
    return supported;
  }
  if (name == "qXfer") return transfer(payload);
  if (name == "qRcmd") {
    if (rest.empty() || rest.front() != ',') {
      return refuse(name, "expected ',' and the command in hex");
    }
    // The monitor command arrives as hex pairs and is decoded into its text.
    const std::optional<std::vector<std::uint8_t>> command = parseHexBytes(rest.substr(1));
    if (!command) {
      return refuse(name, "the command is not pairs of hex digits");
    }
    return command::Monitor{std::string(command->begin(), command->end())};
  }
  if (name == "qAttached") return command::QueryAttached{};
  // These queries match only when nothing follows the name; with trailing text they fall through
  // to Unsupported.
  if (name == "qC" && rest.empty()) return command::QueryCurrentThread{};
  if (name == "qfThreadInfo" && rest.empty()) return command::QueryThreadList{true};
  if (name == "qsThreadInfo" && rest.empty()) return command::QueryThreadList{false};
  return command::Unsupported{std::string(name)};
}

// A packet that takes nothing after its letter.
Parsed exactly(std::string_view payload, Command command) {
  // For example "gx" is refused, and the message names the unexpected 'x'.
  if (payload.size() != 1) {
    return refuse(payload.substr(0, 1),
                  fmt::format("unexpected {} after the packet's letter", quoted(payload.substr(1))));
  }
  return command;
}

Parsed writeRegisters(std::string_view values) {
  // Each register takes eight hex digits, so 128 digits give 16 values; an empty payload is
  // refused.
  if (values.empty() || values.size() % 8 != 0) {
    return refuse("G", fmt::format("{} hex digits are not a whole number of 32-bit registers", values.size()));
  }
  command::WriteRegisters write;
  for (std::size_t i = 0; i < values.size(); i += 8) {
    // The eight-digit value text goes to parseRegisterHex, and the register is identified in
    // messages by its index, i / 8.
    const std::optional<std::uint32_t> value = parseRegisterHex(values.substr(i, 8));
    if (!value) {
      return refuse("G", fmt::format("register {}'s value {} is not hex", i / 8, quoted(values.substr(i, 8))));
    }
    write.values.push_back(*value);
  }
  return write;
}

Parsed writeRegister(std::string_view text) {
  // The register number before '=' is read as a hex number and the value after it by
  // parseRegisterHex, as in "Pf=01000000".
  const auto parts = splitAt(text, '=');
  if (!parts) {
    return refuse("P", "expected NUMBER=VALUE");
  }
  const auto registerNumber = number("P", "register number", parts->first);
  if (const auto* error = std::get_if<ParseError>(&registerNumber)) return *error;
  const std::optional<std::uint32_t> value = parseRegisterHex(parts->second);
  if (!value) {
    return refuse("P", fmt::format("the value {} is not 8 hex digits", quoted(parts->second)));
  }
  return command::WriteRegister{std::get<std::uint32_t>(registerNumber), *value};
}

Parsed selectThread(std::string_view text) {
  // The first character chooses the operation, g or c, and the thread follows it, as in "Hg0" or
  // "Hc-1".
  if (text.empty() || (text.front() != 'g' && text.front() != 'c')) {
    return refuse("H", fmt::format("the operation {} is neither g nor c", quoted(text.substr(0, 1))));
  }
  const auto thread = threadId("H", text.substr(1));
  if (const auto* error = std::get_if<ParseError>(&thread)) return *error;
  return command::SelectThread{text.front(), std::get<ThreadId>(thread)};
}

}  // namespace

std::variant<Command, ParseError> parseCommand(std::string_view payload) {
  if (payload.empty()) {
    // An empty payload gets an Unsupported with an empty name, not an error.
    return command::Unsupported{};
  }
  // The single letter is the label that sub-parsers put in front of their error messages.
  const std::string_view letter = payload.substr(0, 1);
  const std::string_view rest = payload.substr(1);
  switch (payload.front()) {
    case '?': return exactly(payload, command::QueryHaltReason{});
    case 'g': return exactly(payload, command::ReadRegisters{});
    case 'G': return writeRegisters(rest);
    case 'p': {
      const auto registerNumber = number(letter, "register number", rest);
      if (const auto* error = std::get_if<ParseError>(&registerNumber)) return *error;
      return command::ReadRegister{std::get<std::uint32_t>(registerNumber)};
    }
    case 'P': return writeRegister(rest);
    case 'm': {
      const auto range = addressAndLength(letter, rest);
      if (const auto* error = std::get_if<ParseError>(&range)) return *error;
      return command::ReadMemory{std::get<AddressAndLength>(range).address, std::get<AddressAndLength>(range).length};
    }
    case 'M': return writeMemory(letter, rest, false);
    case 'X': return writeMemory(letter, rest, true);
    case 'Z': return breakpoint(letter, rest, true);
    case 'z': return breakpoint(letter, rest, false);
    case 'c': return resume(letter, rest, ResumeMode::Continue, false);
    case 's': return resume(letter, rest, ResumeMode::Step, false);
    case 'C': return resume(letter, rest, ResumeMode::Continue, true);
    case 'S': return resume(letter, rest, ResumeMode::Step, true);
    case 'b':
      // Only "bc" and "bs" are reverse resumes; anything else starting with 'b' becomes
      // Unsupported.
      if (rest == "c") return command::ReverseResume{ResumeMode::Continue};
      if (rest == "s") return command::ReverseResume{ResumeMode::Step};
      return command::Unsupported{std::string(letter)};
    case 'k': return exactly(payload, command::Kill{});
    case 'D':
      // "D;pid" comes only from a gdb told of processes, which we never do; the pid adds nothing.
      if (!rest.empty() && rest.front() != ';') {
        return refuse(letter, fmt::format("unexpected {} after the packet's letter", quoted(rest)));
      }
      return command::Detach{};
    case 'v': return verbose(payload);
    case 'q': return query(payload);
    case 'Q':
      // Only the exact text "QStartNoAckMode" is recognised; any other Q packet becomes
      // Unsupported, named up to its first ':', ';' or ','.
      if (payload == "QStartNoAckMode") return command::StartNoAckMode{};
      return command::Unsupported{std::string(payload.substr(0, payload.find_first_of(":;,")))};
    case 'H': return selectThread(rest);
    case 'T': {
      // T takes the same thread forms as vCont and H, so a 'p' form or non-hex text is refused.
      const auto thread = threadId(letter, rest);
      if (const auto* error = std::get_if<ParseError>(&thread)) return *error;
      return command::IsThreadAlive{std::get<ThreadId>(thread)};
    }
    // Any other first character becomes Unsupported and is named by that letter alone.
    default: return command::Unsupported{std::string(letter)};
  }
}

}  // namespace tarvik::board::gdb
