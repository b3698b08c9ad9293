// The fixed-function pipeline's core: a plain draw record in, pixels out. It knows
// nothing of interfaces, reference counts or HRESULTs; the device face fills the
// record (draw_call.h) from its state and resources for every draw.
#pragma once

#include <span>

#include "d3d9/draw_call.h"

namespace d3d9 {
class HelperThreads;
}  // namespace d3d9

namespace d3d9::pipeline {

// Draws the primitives into the target. The caller has checked that the record
// is consistent (enough vertices for primitiveCount, a stride that holds the layout's record).
// Allocates nothing.
void Draw(const DrawCall& call) noexcept;

// Draws the same pixels and depths as Draw, bit for bit, with the per-pixel work
// of the common state combinations specialised once per draw (fast_pixels.h)
// and, on a target of 64 rows or more, bands of its rows drawn by this thread and
// `helpers` at once. Allocates nothing.
void DrawFast(const DrawCall& call, HelperThreads& helpers) noexcept;

// DrawFast for each of `calls` in turn, all on one target, with the same pixels and
// depths, but each pixel shaded once: a first walk over them all tests and writes the
// depths and marks in `stamps` the triangle whose colour each pixel keeps, a second
// shades only those. Every call must be covered by FastPixels. Primitive k of a call
// is stamped with `firstStamp` plus the primitive counts of the calls before it plus
// k, so stamps of earlier walks in the plane must all lie outside that range.
// Allocates nothing.
void DrawFastTogether(std::span<const DrawCall> calls, const Stamps& stamps,
                      std::uint32_t firstStamp, HelperThreads& helpers) noexcept;

}  // namespace d3d9::pipeline
