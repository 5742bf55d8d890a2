// Loading a block library and calling its mexFunction.
#include "simulator/loaded_library.h"

#include <dlfcn.h>

#include <fmt/format.h>

namespace tarvik::sim {

using chart::Array;

namespace {

#ifdef TARVIK_LIBFUZZER
// libFuzzer keeps pointers to the coverage counters of every instrumented module it has seen, so a
// library must stay mapped once loaded; a later load finds it as the last run left it, as a
// simulator that keeps its plug-ins loaded between runs would.
constexpr int kKeepMapped = RTLD_NODELETE;
#else
constexpr int kKeepMapped = 0;
#endif

}  // namespace

LoadedLibrary::LoadedLibrary(const std::filesystem::path& path, std::ostream& console) : host_(console) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepMapped);
  if (!handle_) throw LoadError(fmt::format("cannot load the block library {}: {}", path.string(), dlerror()));
  entry_ = reinterpret_cast<Entry>(dlsym(handle_, "mexFunction"));
  if (!entry_) {
    dlclose(handle_);
    throw LoadError(fmt::format("{} is not a block library: it has no mexFunction", path.string()));
  }
  chart::HostBinding binding{&host_};
  entry_(chart::HostBindingCall, nullptr, 0, reinterpret_cast<const Array**>(&binding));
}

LoadedLibrary::~LoadedLibrary() { dlclose(handle_); }

void LoadedLibrary::throwIfFailed() {
  if (auto text = host_.takeError()) throw LibraryError(*text);
}

Array::Ptr LoadedLibrary::command(const std::vector<Array::Ptr>& arguments) {
  std::vector<const Array*> inputs;
  for (const auto& argument : arguments) inputs.push_back(argument.get());
  Array* output = nullptr;
  entry_(1, &output, static_cast<int>(inputs.size()), inputs.data());
  Array::Ptr answer(output);
  throwIfFailed();
  return answer;
}

Array::Ptr LoadedLibrary::command(std::string_view word, const std::vector<double>& numbers) {
  std::vector<Array::Ptr> arguments;
  arguments.push_back(Array::string(word));
  for (double number : numbers) arguments.push_back(Array::doubleScalar(number));
  return command(arguments);
}

Array::Ptr LoadedLibrary::method(chart::Block& block, int flag, const Array* argument) {
  chart::BlockCall call{&block, flag, argument, nullptr};
  entry_(chart::BlockMethodCall, nullptr, 0, reinterpret_cast<const Array**>(&call));
  Array::Ptr result(call.result);
  throwIfFailed();
  return result;
}

}  // namespace tarvik::sim
