/*
 * Keeps window classes in a list in the order they were registered. Register checks a record, asks
 * Find whether the name is taken and hands out the next atom; Find accepts either a name or an
 * atom.
 */
#include "win32/window_class_registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace win32 {
namespace {

// Atoms for registered classes live above the integer-atom range.
constexpr ATOM kFirstClassAtom = 0xC000;

// Such a value is a number in pointer form and must not be dereferenced, so this is asked before
// the name is read.
bool IsAtomName(LPCSTR name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

bool SameName(const std::string& a, const char* b) {
  const std::size_t length = std::strlen(b);
  // Comparing lengths first keeps std::equal from reading past b. tolower is undefined for
  // negative values, hence the casts.
  return a.size() == length && std::equal(a.begin(), a.end(), b, [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

ATOM WindowClassRegistry::Register(const WNDCLASSEXA& record) {
  // The null and atom tests must stay ahead of the ones that read the name.
  if (record.cbSize != sizeof(WNDCLASSEXA) || record.lpfnWndProc == nullptr ||
      record.lpszClassName == nullptr || IsAtomName(record.lpszClassName) ||
      *record.lpszClassName == '\0' || Find(record.lpszClassName)) {
    return 0;
  }
  // The first class gets 0xC000, the second 0xC001. Classes are removed only all together, so the
  // count never repeats an atom in use.
  const auto atom = static_cast<ATOM>(kFirstClassAtom + classes_.size());
  classes_.push_back({atom, record.lpszClassName, record.lpfnWndProc});
  return atom;
}

std::optional<WindowClass> WindowClassRegistry::Find(LPCSTR nameOrAtom) const {
  if (nameOrAtom == nullptr) return std::nullopt;
  const auto found = std::find_if(classes_.begin(), classes_.end(), [&](const WindowClass& c) {
    return IsAtomName(nameOrAtom) ? c.atom == reinterpret_cast<std::uintptr_t>(nameOrAtom)
                                  : SameName(c.name, nameOrAtom);
  });
  if (found == classes_.end()) return std::nullopt;
  // A copy, so it stays valid when the list grows or is cleared.
  return *found;
}

}  // namespace win32
