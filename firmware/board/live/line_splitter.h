// A stream buffer that hands each finished line to a function, so that a writer made for a
// stream (the trace) can feed a screen instead.
#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace tarvik::board::live {

class LineSplitter final : public std::streambuf {
 public:
  // `line` gets each line without its line feed.
  explicit LineSplitter(std::function<void(std::string_view)> line);

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  void take(std::string_view text);

  std::function<void(std::string_view)> line_;
  std::string pending_;
};

}  // namespace tarvik::board::live
