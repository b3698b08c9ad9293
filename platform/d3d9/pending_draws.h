// Draws still to be made that read or write a surface, so that whoever is about to
// look at or change the surface can have them made first.
#pragma once

namespace d3d9 {

class PendingDraws {
 public:
  // Makes every pending draw; afterwards none is pending.
  virtual void Finish() noexcept = 0;

 protected:
  ~PendingDraws() = default;
};

}  // namespace d3d9
