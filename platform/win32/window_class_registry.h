// Window classes as RegisterClassExA records them: a name (compared without
// regard to ASCII case) and the procedure that new windows of the class get.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace win32 {

struct WindowClass {
  ATOM atom = 0;
  std::string name;
  WNDPROC procedure = nullptr;
};

class WindowClassRegistry {
 public:
  // Records the class; 0 for a malformed record or a name already taken.
  ATOM Register(const WNDCLASSEXA& record);
  // Finds a class by name or by atom (a "name" pointer below 0x10000, as MAKEINTATOM makes).
  std::optional<WindowClass> Find(LPCSTR nameOrAtom) const;
  void Clear() { classes_.clear(); }

 private:
  std::vector<WindowClass> classes_;
};

}  // namespace win32
