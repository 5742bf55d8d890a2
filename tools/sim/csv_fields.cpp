// Splitting and writing CSV fields with quotes.
#include "csv_fields.h"

#include <cctype>

namespace tarvik::sim {

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::optional<std::vector<CsvField>> splitCsvFields(std::string_view line) {
  std::vector<CsvField> fields;
  std::size_t i = 0;
  while (true) {
    std::size_t start = i;
    while (start < line.size() && isSpace(line[start]) && line[start] != ',') ++start;
    std::string text;
    if (start < line.size() && line[start] == '"') {
      std::size_t j = start + 1;
      bool closed = false;
      while (j < line.size()) {
        if (line[j] == '"') {
          if (j + 1 < line.size() && line[j + 1] == '"') {
            text += '"';
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        text += line[j++];
      }
      if (!closed) return std::nullopt;
      // Only spaces may follow the closing quote within the field.
      while (j < line.size() && line[j] != ',') {
        if (!isSpace(line[j])) return std::nullopt;
        ++j;
      }
      i = j;
    } else {
      const std::size_t comma = line.find(',', start);
      const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
      text = trimmed(line.substr(start, end - start));
      i = end;
    }
    fields.push_back({std::move(text), fields.size() + 1});
    if (i >= line.size()) return fields;
    ++i;  // the comma
  }
}

std::string csvField(std::string_view text) {
  std::string flat;
  for (char c : text) flat += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  const bool quoted = flat.find_first_of(",\"") != std::string::npos ||
                      (!flat.empty() && (isSpace(flat.front()) || isSpace(flat.back())));
  if (!quoted) return flat;
  std::string field = "\"";
  for (char c : flat) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + '"';
}

}  // namespace tarvik::sim
