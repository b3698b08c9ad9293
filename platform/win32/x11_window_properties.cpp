/*
 * Sets window-manager properties on an X11 window and sends the startup-notification message,
 * through libX11 functions looked up at run time. Load opens the library and binds the whole
 * function table or returns null, so the methods call through the table without checking it. They
 * keep no state between calls: the display and window come from the caller each time. Only
 * CompleteStartup flushes explicitly; the other methods leave their last requests in Xlib's
 * buffer.
 */
#include "win32/x11_window_properties.h"

#include "common/bound_symbol.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace win32 {

using platform::BindSymbol;

// decltype takes each signature from the Xlib headers without using the function itself, so the
// program does not have to be linked against libX11.
struct X11WindowProperties::Functions {
  decltype(&::XInternAtom) InternAtom = nullptr;
  decltype(&::XChangeProperty) ChangeProperty = nullptr;
  decltype(&::XAllocSizeHints) AllocSizeHints = nullptr;
  decltype(&::XGetWMNormalHints) GetWMNormalHints = nullptr;
  decltype(&::XSetWMNormalHints) SetWMNormalHints = nullptr;
  decltype(&::XFree) Free = nullptr;
  decltype(&::XSendEvent) SendEvent = nullptr;
  decltype(&::XFlush) Flush = nullptr;
};

namespace {

// Each size of the icon: its width, its height, then its pixels as ARGB, row by row.
constexpr std::uint32_t kProgramIcon[] = {
#include "window_icon_cardinals.inc"
};

// The message's value in the startup-notification syntax: quoted, with quotes
// and backslashes escaped.
std::string Quoted(const std::string& value) {
  std::string out = "\"";
  for (const char c : value) {
    // The backslash goes in before the character it escapes: a"b becomes "a\"b" with the outer
    // quotes.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

X11WindowProperties::X11WindowProperties(void* handle)
    : handle_(handle), x_(std::make_unique<Functions>()) {}

// Gives back only the reference that Load took; a library that SDL also holds open stays loaded.
X11WindowProperties::~X11WindowProperties() { dlclose(handle_); }

std::unique_ptr<X11WindowProperties> X11WindowProperties::Load() {
  void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  // From here on the object owns the handle, so the null return for a missing function closes the
  // library too.
  std::unique_ptr<X11WindowProperties> properties(new X11WindowProperties(handle));
  Functions& x = *properties->x_;
  if (!(BindSymbol(handle, "XInternAtom", x.InternAtom) &&
        BindSymbol(handle, "XChangeProperty", x.ChangeProperty) &&
        BindSymbol(handle, "XAllocSizeHints", x.AllocSizeHints) &&
        BindSymbol(handle, "XGetWMNormalHints", x.GetWMNormalHints) &&
        BindSymbol(handle, "XSetWMNormalHints", x.SetWMNormalHints) &&
        BindSymbol(handle, "XFree", x.Free) && BindSymbol(handle, "XSendEvent", x.SendEvent) &&
        BindSymbol(handle, "XFlush", x.Flush))) {
    return nullptr;
  }
  return properties;
}

void X11WindowProperties::ShowProgramIcon(const X11Window& window) const {
  auto* display = static_cast<Display*>(window.display);
  const Atom icon = x_->InternAtom(display, "_NET_WM_ICON", False);
  // Xlib takes the items of a 32-bit property as longs. They go in pieces, which
  // keeps the copy small and each request within what any server accepts; the
  // window is not mapped yet, so no window manager reads a part of the icon.
  constexpr std::size_t kPiece = 8192;
  std::vector<long> items(kPiece);
  // An icon of 20000 items would go as 8192, 8192 and 3616: the first piece replaces the property
  // and the later ones append to it. The buffer is reused, and count keeps leftovers of the
  // previous piece out of a shorter last one.
  for (std::size_t start = 0; start < std::size(kProgramIcon); start += kPiece) {
    const std::size_t count = std::min(kPiece, std::size(kProgramIcon) - start);
    std::copy_n(kProgramIcon + start, count, items.begin());
    x_->ChangeProperty(display, window.window, icon, XA_CARDINAL, 32,
                       start == 0 ? PropModeReplace : PropModeAppend,
                       reinterpret_cast<const unsigned char*>(items.data()),
                       static_cast<int>(count));
  }
}

void X11WindowProperties::MarkAsDialog(const X11Window& window) const {
  auto* display = static_cast<Display*>(window.display);
  // The property's value is itself an atom, so its address is passed as the data, as one 32-bit
  // item.
  Atom dialog = x_->InternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  x_->ChangeProperty(display, window.window, x_->InternAtom(display, "_NET_WM_WINDOW_TYPE", False),
                     XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
}

void X11WindowProperties::LetWindowManagerPlace(const X11Window& window) const {
  auto* display = static_cast<Display*>(window.display);
  XSizeHints* hints = x_->AllocSizeHints();
  if (hints == nullptr) return;
  long supplied = 0;
  // Zero means the window has no such hints, so there is no position to drop. Otherwise the hints
  // are read, changed and written back whole, which keeps the size limits among them.
  if (x_->GetWMNormalHints(display, window.window, hints, &supplied) != 0) {
    hints->flags &= ~(USPosition | PPosition);
    x_->SetWMNormalHints(display, window.window, hints);
  }
  // Xlib allocated the structure, so XFree releases it, whether or not hints were found.
  x_->Free(hints);
}

void X11WindowProperties::CompleteStartup(const X11Window& window,
                                          const std::string& startupId) const {
  auto* display = static_cast<Display*>(window.display);
  const std::string message = "remove: ID=" + Quoted(startupId);
  const Atom begin = x_->InternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
  const Atom more = x_->InternAtom(display, "_NET_STARTUP_INFO", False);
  // The message goes to the root window in pieces of 20 bytes, its final NUL included.
  for (std::size_t sent = 0; sent <= message.size(); sent += 20) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    // The same window in each event lets a receiver put the pieces of one message together.
    event.xclient.window = window.window;
    event.xclient.message_type = sent == 0 ? begin : more;
    event.xclient.format = 8;
    const std::size_t length = std::min<std::size_t>(20, message.size() + 1 - sent);
    std::memcpy(event.xclient.data.b, message.c_str() + sent, length);
    x_->SendEvent(display, DefaultRootWindow(display), False, PropertyChangeMask, &event);
  }
  // Without the flush the events could wait in Xlib's buffer until some later request.
  x_->Flush(display);
}

}  // namespace win32
