/*
 * Copies each draw into a record of its own, marks the surfaces it touches, and later hands the
 * whole group to one shading pass. Defer takes a draw in, MakeRoom first secures stamp numbers for
 * its primitives, and Finish empties the group. Held draws share one target and one plane of
 * stamps, so a new target, a full group or a shortage of stamps makes them first.
 */
#include "d3d9/deferred_draws.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "d3d9/pipeline.h"

namespace d3d9 {
namespace {

// More draws than this in a scene are made in groups, so that what they hold stays small.
constexpr std::size_t kMostHeld = 64;

bool SameTarget(const pipeline::Target& a, const pipeline::Target& b) {
  return a.color == b.color && a.depth == b.depth && a.width == b.width && a.height == b.height;
}

}  // namespace

bool DeferredDraws::Defer(const pipeline::DrawCall& call, std::size_t vertexBytes,
                          const Levels& levels, const Textures& textures, Surface& color,
                          Surface* depth) noexcept {
  if (!held_.empty() && (held_.size() == kMostHeld ||
                         !SameTarget(held_.front()->call.target, call.target))) {
    Finish();
  }
  try {
    if (!MakeRoom(call)) return false;
    auto held = std::make_unique<Held>(Held{call, levels, {}, textures});
    held->vertices.assign(call.vertices, call.vertices + vertexBytes);
    // The copied call must not lean on the caller's memory, so it is pointed at the record's own
    // vertices and levels. The record is on the heap, so these pointers stay good when held_
    // grows.
    held->call.vertices = held->vertices.data();
    for (std::size_t i = 0; i < held->call.stages.size(); ++i) {
      if (call.stages[i].texture) held->call.stages[i].texture = &held->levels[i];
    }
    // Room for the colour target, the depth buffer and one top level per stage is taken before the
    // push, so that Mark cannot run out of memory with the draw already held.
    marked_.reserve(marked_.size() + pipeline::kStageCount + 2);
    held_.reserve(held_.size() + 1);
    held_.push_back(std::move(held));
  } catch (const std::bad_alloc&) {
    return false;
  }
  heldPrimitives_ += call.primitiveCount;
  Mark(color);
  if (depth) Mark(*depth);
  for (const Hold<Texture>& texture : textures) {
    if (texture) Mark(texture->TopLevelSurface());
  }
  return true;
}

bool DeferredDraws::MakeRoom(const pipeline::DrawCall& call) {
  const std::uint64_t primitives = call.primitiveCount;
  const int width = call.target.width, height = call.target.height;
  if (width != stampWidth_ || height != stampHeight_) {
    Finish();
    stampMemory_ = platform::PageMemory(std::size_t{4} * static_cast<std::size_t>(width) *
                                            static_cast<std::size_t>(height),
                                        platform::PageMemory::Touch::Now);
    stamps_ = {.first = reinterpret_cast<std::uint32_t*>(stampMemory_.data()), .pitch = width};
    stampWidth_ = width;
    stampHeight_ = height;
    nextStamp_ = 1;
  }
  constexpr std::uint64_t kStamps = std::numeric_limits<std::uint32_t>::max();
  // With nextStamp_ at 4294967290, 3 primitives held and 4 new, the sum 4294967297 is over the
  // limit. Finishing moves nextStamp_ to 4294967293, which plus 4 is still over, so the plane is
  // wiped and numbering restarts at 1.
  if (nextStamp_ + heldPrimitives_ + primitives > kStamps) {
    Finish();
    if (nextStamp_ + primitives > kStamps) {
      if (1 + primitives > kStamps) return false;
      // Every stamp given out is wiped, so none can be taken for a new one.
      std::memset(stampMemory_.data(), 0, stampMemory_.size());
      nextStamp_ = 1;
    }
  }
  return true;
}

void DeferredDraws::Mark(Surface& surface) {
  surface.AwaitDraws(this);
  marked_.emplace_back(&surface);
}

void DeferredDraws::Finish() noexcept {
  if (held_.empty()) return;
  // Taken first: a surface unmarked cannot call back in while the draws are made.
  const std::vector<std::unique_ptr<Held>> held = std::exchange(held_, {});
  for (const Hold<Surface>& surface : marked_) surface->AwaitDraws(nullptr);
  marked_.clear();
  std::vector<pipeline::DrawCall> calls;
  try {
    calls.reserve(held.size());
    for (const auto& h : held) calls.push_back(h->call);
    pipeline::DrawFastTogether(calls, stamps_, nextStamp_, helpers_);
  } catch (const std::bad_alloc&) {
    // No room even for the list: each draw alone, with what it held.
    for (const auto& h : held) pipeline::DrawFast(h->call, helpers_);
  }
  // Moves on whichever way the draws were made; MakeRoom has kept the sum within 32 bits.
  nextStamp_ += static_cast<std::uint32_t>(heldPrimitives_);
  heldPrimitives_ = 0;
}

}  // namespace d3d9
