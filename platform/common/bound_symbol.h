// Binding a function of a library opened at run time to a typed pointer.
#pragma once

#include <dlfcn.h>

namespace platform {

// Sets `out` to the function `name` of the library `handle`; false when it has none.
template <class Function>
bool BindSymbol(void* handle, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(handle, name));
  return out != nullptr;
}

}  // namespace platform
