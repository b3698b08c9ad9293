// The fast device's draws of a scene, held back and then shaded together, so that a
// pixel a later draw covers is never shaded for an earlier one: a background drawn
// over is not sampled, nor its texels worked out, for nothing. Each draw keeps a copy
// of its vertices and holds the textures it reads; the surfaces it reads or writes are
// marked, so that locking one or lending it to GDI makes the draws first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/page_memory.h"
#include "d3d9/draw_call.h"
#include "d3d9/helper_threads.h"
#include "d3d9/pending_draws.h"
#include "d3d9/ref_counted.h"
#include "d3d9/surface.h"
#include "d3d9/texture.h"

namespace d3d9 {

class DeferredDraws final : public PendingDraws {
 public:
  using Textures = std::array<Hold<Texture>, pipeline::kStageCount>;
  using Levels = std::array<pipeline::TextureLevel, pipeline::kStageCount>;

  // Draws with `helpers` beside the caller; they must outlive this object.
  explicit DeferredDraws(HelperThreads& helpers) noexcept : helpers_(helpers) {}
  DeferredDraws(const DeferredDraws&) = delete;
  DeferredDraws& operator=(const DeferredDraws&) = delete;
  ~DeferredDraws() { Finish(); }

  // Holds `call` back: one FastPixels covers, reading `vertexBytes` of vertices, its
  // stages' levels in `levels`, from `textures`, and drawing on `color` and `depth`
  // (null without one). False, holding nothing new, when it cannot be held; the
  // caller then finishes the others and draws it at once.
  bool Defer(const pipeline::DrawCall& call, std::size_t vertexBytes, const Levels& levels,
             const Textures& textures, Surface& color, Surface* depth) noexcept;

  // Makes the held draws, in the order they came, and unmarks their surfaces.
  void Finish() noexcept override;

 private:
  struct Held {
    pipeline::DrawCall call;  // its pointers lead into this record
    Levels levels;
    std::vector<std::uint8_t> vertices;
    Textures textures;
  };

  // Stamps for `call`'s target, with room for its primitives' after the held draws';
  // false when the plane cannot be had.
  bool MakeRoom(const pipeline::DrawCall& call);
  void Mark(Surface& surface);

  std::vector<std::unique_ptr<Held>> held_;
  std::vector<Hold<Surface>> marked_;
  std::uint64_t heldPrimitives_ = 0;
  platform::PageMemory stampMemory_;
  pipeline::Stamps stamps_;
  int stampWidth_ = 0, stampHeight_ = 0;
  std::uint32_t nextStamp_ = 1;  // 0 marks no triangle
  HelperThreads& helpers_;
};

}  // namespace d3d9
