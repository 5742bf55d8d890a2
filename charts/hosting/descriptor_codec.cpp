// Encoding and decoding of the state-variable descriptor text.
#include "descriptor_codec.h"

#include <charconv>
#include <stdexcept>

#include <fmt/format.h>

namespace tarvik::chart {

namespace {

constexpr std::string_view kHeader = "100 S1x";

std::string encodeEntry(const DescriptorEntry& entry) {
  return fmt::format("{{M[{}],M[{}],T\"{}\",}}", entry.type, entry.srcId, entry.name);
}

class ChunkParser {
 public:
  explicit ChunkParser(std::string_view text) : text_(text) {}

  Array::Ptr parse() {
    expect(kHeader);
    const auto count = static_cast<std::size_t>(number());
    std::vector<std::string> fields;
    do {
      fields.push_back(quoted('\''));
    } while (accept(','));
    auto result = Array::structMatrix(1, count, fields);
    expect("{");
    for (std::size_t element = 0; element < count; ++element) {
      if (element > 0) expect(",");
      expect("{");
      for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f > 0) expect(",");
        result->setField(element, fields[f], value());
      }
      expect("}");
    }
    expect("}");
    if (position_ != text_.size()) fail("text after the closing brace");
    return result;
  }

 private:
  [[noreturn]] void fail(std::string_view what) const {
    throw std::invalid_argument(fmt::format("descriptor chunk, offset {}: {}", position_, what));
  }

  bool accept(char c) {
    if (position_ < text_.size() && text_[position_] == c) {
      ++position_;
      return true;
    }
    return false;
  }

  void expect(std::string_view literal) {
    if (text_.substr(position_, literal.size()) != literal) fail(fmt::format("expected \"{}\"", literal));
    position_ += literal.size();
  }

  long number() {
    long parsed = 0;
    const char* begin = text_.data() + position_;
    const auto [end, ec] = std::from_chars(begin, text_.data() + text_.size(), parsed);
    if (ec != std::errc()) fail("expected a number");
    position_ += static_cast<std::size_t>(end - begin);
    return parsed;
  }

  std::string quoted(char quote) {
    if (!accept(quote)) fail(fmt::format("expected {}", quote));
    const std::size_t close = text_.find(quote, position_);
    if (close == std::string_view::npos) fail("unterminated text");
    std::string content(text_.substr(position_, close - position_));
    position_ = close + 1;
    return content;
  }

  // M[number], T"text", or nothing (an empty field).
  Array::Ptr value() {
    if (accept('M')) {
      expect("[");
      const long parsed = number();
      expect("]");
      return Array::doubleScalar(static_cast<double>(parsed));
    }
    if (accept('T')) return Array::string(quoted('"'));
    if (position_ < text_.size() && (text_[position_] == '}' || text_[position_] == ',')) {
      return Array::doubleMatrix(0, 0);
    }
    fail("expected M[...], T\"...\" or an empty field");
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

std::string encodeDescriptorChunk(const std::vector<DescriptorEntry>& entries) {
  std::string chunk = fmt::format("{}{}'type','srcId','name','auxInfo'{{", kHeader, entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) chunk += ',';
    chunk += encodeEntry(entries[i]);
  }
  chunk += '}';
  return chunk;
}

std::vector<std::string> encodeDescriptor(const std::vector<DescriptorEntry>& entries) {
  std::vector<std::string> chunks;
  for (std::size_t first = 0; first < entries.size(); first += kDescriptorChunkSize) {
    const std::size_t last = std::min(entries.size(), first + kDescriptorChunkSize);
    chunks.push_back(
        encodeDescriptorChunk({entries.begin() + static_cast<long>(first), entries.begin() + static_cast<long>(last)}));
  }
  return chunks;
}

Array::Ptr decodeDescriptorChunk(std::string_view chunk) { return ChunkParser(chunk).parse(); }

}  // namespace tarvik::chart
