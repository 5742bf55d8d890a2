// The separator of an input CSV's cells: ',' as RFC 4180 writes it, ';' as spreadsheets write it
// where the decimal mark is the comma (the cells' decimal commas are then read as points), or tab.
// Given with --separator, or recognised from the header line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvik::sim {

// The separator --separator names: ",", ";" or "tab" (a tab character too). Throws UsageError
// naming --separator for another text.
char inputSeparator(std::string_view text);

// The separator as messages write it: ',', ';' or tab.
std::string separatorName(char separator);

// Whether a character is one of the separators a file may have.
bool isSeparator(char c);

// Advice for a file whose cells seem separated by `found` rather than as the run took them:
// "if that separates its cells, give --separator ;".
std::string separatorAdvice(char found);

// The one of ',', ';' and tab that the header line holds outside its quoted fields; ',' when it
// holds none (a header of one column). Throws UsageError, naming the file and line, for a header
// that holds more than one of them.
char recogniseSeparator(std::string_view header, std::string_view source, std::size_t line);

// Whether cells separated so may write their decimals with a comma.
inline bool readsDecimalCommas(char separator) { return separator == ';'; }

}  // namespace tarvik::sim
