// A block library loaded into this process, with its own host services: text commands and block
// method calls through its mexFunction, each ending in a result or the library's error.
#pragma once

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosting/array.h"
#include "hosting/block.h"
#include "simulator/sim_host.h"

namespace tarvik::sim {

// The library ended a call with this text.
class LibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The library cannot be found or loaded, or is not a block library.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LoadedLibrary {
 public:
  LoadedLibrary(const std::filesystem::path& path, std::ostream& console);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  SimHost& host() { return host_; }

  // A text command; returns its answer (null when it gave none).
  chart::Array::Ptr command(const std::vector<chart::Array::Ptr>& arguments);
  chart::Array::Ptr command(std::string_view word, const std::vector<double>& numbers = {});
  // A block method; returns what the method gave back (the saved state of mdlGetSimState).
  chart::Array::Ptr method(chart::Block& block, int flag, const chart::Array* argument = nullptr);

 private:
  using Entry = void (*)(int, chart::Array**, int, const chart::Array**);
  void throwIfFailed();

  void* handle_ = nullptr;
  Entry entry_ = nullptr;
  SimHost host_;
};

}  // namespace tarvik::sim
