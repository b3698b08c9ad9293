// A shared library opened at run time, for the decoding libraries of the newer image
// formats. Linking them would load some fifty libraries (codecs, encoders, their
// helpers) at every start, for files that are mostly BMP, JPEG or PNG; opened on first
// use, only a file of that kind pays for them.
#pragma once

#include "common/bound_symbol.h"

#include <dlfcn.h>

#include <optional>
#include <utility>

namespace d3dx9 {

class SharedLibrary {
 public:
  // The library `soname`, or nullopt when it cannot be opened.
  static std::optional<SharedLibrary> Open(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return std::nullopt;
    return SharedLibrary(handle);
  }
  SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  SharedLibrary& operator=(SharedLibrary&&) = delete;
  ~SharedLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
  }

  // Sets `out` to the library's function `name`; false when it has none.
  template <class Function>
  bool Bind(const char* name, Function& out) const {
    return platform::BindSymbol(handle_, name, out);
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// The function table `Table` (a struct with a static `std::optional<Table> Load()`),
// loaded by the first call and kept until the process ends; null when its library or
// one of its functions is missing.
template <class Table>
const Table* LoadOnFirstUse() {
  static const std::optional<Table> table = Table::Load();
  return table ? &*table : nullptr;
}

}  // namespace d3dx9
