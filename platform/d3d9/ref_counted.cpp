#include "d3d9/ref_counted.h"

#include "d3d9/registry.h"

namespace d3d9 {

Object::Object() { ProcessRegistry().ObjectCreated(); }

Object::~Object() { ProcessRegistry().ObjectDestroyed(); }

void Object::RemoveHold() noexcept {
  if (--holds_ == 0 && references_ == 0) delete this;
}

ULONG Object::ReleaseClientReference() noexcept {
  if (references_ == 0) return 0;  // a release too many: ignored rather than freed twice
  const ULONG left = --references_;
  if (left == 0) {
    // Holding itself while it lets go of others: a cascade that comes back
    // to this object must not free it halfway through.
    AddHold();
    OnLastClientReference();
    RemoveHold();
  }
  return left;
}

}  // namespace d3d9
