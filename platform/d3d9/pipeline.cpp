// Draw: assembles triangles from the vertex stream and runs each through
// clipping, set-up, rasterisation and the pixel pipeline.
#include "d3d9/pipeline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <span>

#include "d3d9/clipper.h"
#include "d3d9/fast_pixels.h"
#include "d3d9/helper_threads.h"
#include "d3d9/pixel_pipeline.h"
#include "d3d9/rasteriser.h"
#include "d3d9/triangle_setup.h"
#include "d3d9/vertex_processing.h"

namespace d3d9::pipeline {
namespace {

// Pixels inside both the viewport and the target.
PixelRect ClipRect(const DrawCall& call) {
  const Viewport& vp = call.viewport;
  PixelRect r;
  r.x0 = std::max(0, vp.x);
  r.y0 = std::max(0, vp.y);
  r.x1 = static_cast<int>(std::min<long long>(call.target.width, 0LL + vp.x + vp.width));
  r.y1 = static_cast<int>(std::min<long long>(call.target.height, 0LL + vp.y + vp.height));
  return r;
}

// The triangles the readable vertices hold, at most primitiveCount.
std::uint32_t TriangleCount(const DrawCall& call) {
  const std::uint32_t available = call.primitive == Primitive::TriangleList
                                      ? call.vertexCount / 3
                                      : (call.vertexCount >= 3 ? call.vertexCount - 2 : 0);
  return std::min(call.primitiveCount, available);
}

// One walk of draws shaded together, kWalk being FastPixels' depth walk or its colour
// walk. Stamps are counted from `first` by primitive; a fan clipped from one triangle
// shares its stamp, since its parts never overlap.
template <void (FastPixels::*kWalk)(const TriangleSetup&, const Stamps&, std::uint32_t) const>
class StampedPixels {
 public:
  StampedPixels(const DrawCall& call, const Stamps& stamps, std::uint32_t first)
      : pixels_(call), stamps_(stamps), first_(first) {}
  void ShadeTriangle(const TriangleSetup& triangle, std::uint32_t primitive) const {
    (pixels_.*kWalk)(triangle, stamps_, first_ + primitive);
  }

 private:
  FastPixels pixels_;
  const Stamps& stamps_;
  std::uint32_t first_;
};

// The reference pixels: the whole pixel pipeline for every covered pixel.
class ReferencePixels {
 public:
  explicit ReferencePixels(const DrawCall& call) : pixels_(call) {}
  void ShadeTriangle(const TriangleSetup& triangle) const {
    pipeline::Rasterise(triangle, [&](int x, int y, const EdgeValues& edges) {
      pixels_.Shade(triangle, x, y, edges);
    });
  }

 private:
  PixelPipeline pixels_;
};

// Clips, sets up and shades triangles; Pixels shades a set-up triangle's pixels.
template <class Pixels>
class TriangleDrawer {
 public:
  // Draws only into `clip`, a part of ClipRect(call).
  TriangleDrawer(const DrawCall& call, bool pretransformed, const PixelRect& clip,
                 const Pixels& pixels)
      : call_(call),
        pretransformed_(pretransformed),
        clip_(clip),
        clipper_(call.viewport),
        pixels_(pixels) {}

  // Draws the draw's primitive number `primitive`.
  void Draw(std::uint32_t primitive, const ShadedVertex& a, const ShadedVertex& b,
            const ShadedVertex& c) const {
    if (pretransformed_) {
      Rasterise(primitive, FromPretransformed(a), FromPretransformed(b), FromPretransformed(c));
      return;
    }
    const ClippedPolygon polygon = clipper_.Clip(a, b, c);
    if (polygon.count < 3) return;
    std::array<ScreenVertex, std::tuple_size_v<decltype(polygon.vertices)>> screen;
    for (int i = 0; i < polygon.count; ++i)
      screen[i] = ToScreen(polygon.vertices[i], call_.viewport);
    // Clipping keeps the winding, so every triangle of the fan culls alike.
    for (int i = 1; i + 1 < polygon.count; ++i) {
      Rasterise(primitive, screen[0], screen[i], screen[i + 1]);
    }
  }

  bool Empty() const { return clip_.x0 >= clip_.x1 || clip_.y0 >= clip_.y1; }

 private:
  void Rasterise(std::uint32_t primitive, const ScreenVertex& a, const ScreenVertex& b,
                 const ScreenVertex& c) const {
    TriangleSetup triangle;
    if (!SetupTriangle(a, b, c, call_.cullMode, clip_, triangle)) return;
    if constexpr (requires { pixels_.ShadeTriangle(triangle, primitive); }) {
      pixels_.ShadeTriangle(triangle, primitive);
    } else {
      pixels_.ShadeTriangle(triangle);
    }
  }

  const DrawCall& call_;
  bool pretransformed_;
  PixelRect clip_;
  Clipper clipper_;
  const Pixels& pixels_;
};

// Each vertex is processed once; a strip keeps the last three in a ring.
template <class Drawer>
void DrawStrip(const DrawCall& call, const VertexLayout& layout, std::uint32_t triangles,
               const Drawer& drawer) {
  std::array<ShadedVertex, 3> ring;
  ring[0] = ProcessVertex(call, layout, 0);
  ring[1] = ProcessVertex(call, layout, 1);
  for (std::uint32_t k = 0; k < triangles; ++k) {
    ring[(k + 2) % 3] = ProcessVertex(call, layout, k + 2);
    const ShadedVertex& first = ring[k % 3];
    const ShadedVertex& second = ring[(k + 1) % 3];
    // Odd triangles swap their first two vertices to keep the strip's winding.
    if (k % 2 == 0) {
      drawer.Draw(k, first, second, ring[(k + 2) % 3]);
    } else {
      drawer.Draw(k, second, first, ring[(k + 2) % 3]);
    }
  }
}

template <class Drawer>
void DrawList(const DrawCall& call, const VertexLayout& layout, std::uint32_t triangles,
              const Drawer& drawer) {
  for (std::uint32_t k = 0; k < triangles; ++k) {
    drawer.Draw(k, ProcessVertex(call, layout, 3 * k), ProcessVertex(call, layout, 3 * k + 1),
                ProcessVertex(call, layout, 3 * k + 2));
  }
}

template <class Pixels>
void DrawWith(const DrawCall& call, const PixelRect& clip, const Pixels& pixels) {
  const VertexLayout& layout = call.layout;
  if (!layout.supported || !call.vertices || !call.target.color) return;
  const TriangleDrawer<Pixels> drawer(call, layout.pretransformed, clip, pixels);
  const std::uint32_t triangles = TriangleCount(call);
  if (drawer.Empty() || triangles == 0) return;
  if (call.primitive == Primitive::TriangleList) {
    DrawList(call, layout, triangles, drawer);
  } else {
    DrawStrip(call, layout, triangles, drawer);
  }
}

// Below this many rows waking the helpers costs more than it saves.
constexpr int kRowsWorthAThread = 64;
// Rows are handed out in bands of this many, so that a thread the system holds back
// leaves the rest to the others instead of the frame waiting for its share. The last
// quarter goes in narrower bands, so that the threads end closer together; every band
// sets its draws up again, which makes narrow ones throughout cost more than they save.
constexpr int kRowsPerBand = 16;
constexpr int kRowsPerLastBand = 4;

// The first row of band `band` of rows y0..y1, y1 or beyond when there is no such band.
int BandTop(int y0, int y1, int band) {
  const int wide = (y1 - y0) * 3 / 4 / kRowsPerBand;
  if (band <= wide) return y0 + band * kRowsPerBand;
  return y0 + wide * kRowsPerBand + (band - wide) * kRowsPerLastBand;
}

// Draws bands of rows y0..y1 with `drawRows` until none is left, taking the next
// from `nextBand`.
template <class RowDrawer>
void DrawBands(int y0, int y1, std::atomic<int>& nextBand, const RowDrawer& drawRows) {
  for (int band = nextBand++; BandTop(y0, y1, band) < y1; band = nextBand++) {
    drawRows(BandTop(y0, y1, band), std::min(y1, BandTop(y0, y1, band + 1)));
  }
}

// Rows y0..y1 drawn by `drawRows`, in bands by this thread and `helpers` at once when
// there are rows enough.
template <class RowDrawer>
void DrawRows(int y0, int y1, HelperThreads& helpers, const RowDrawer& drawRows) {
  if (y1 - y0 < kRowsWorthAThread) {
    drawRows(y0, y1);
    return;
  }
  std::atomic<int> nextBand = 0;
  helpers.Share([&] { DrawBands(y0, y1, nextBand, drawRows); });
}

// ClipRect(call) within rows y0..y1.
PixelRect ClipRows(const DrawCall& call, int y0, int y1) {
  PixelRect rows = ClipRect(call);
  rows.y0 = std::max(rows.y0, y0);
  rows.y1 = std::min(rows.y1, y1);
  return rows;
}

}  // namespace

void Draw(const DrawCall& call) noexcept {
  DrawWith(call, ClipRect(call), ReferencePixels(call));
}

// Every pixel is still shaded by the same triangles in the same order, from edge
// values that are exact integers wherever a triangle's walk starts, so the bands draw
// what one walk draws.
void DrawFast(const DrawCall& call, HelperThreads& helpers) noexcept {
  const PixelRect whole = ClipRect(call);
  DrawRows(whole.y0, whole.y1, helpers, [&](int y0, int y1) {
    DrawWith(call, ClipRows(call, y0, y1), FastPixels(call));
  });
}

void DrawFastTogether(std::span<const DrawCall> calls, const Stamps& stamps,
                      std::uint32_t firstStamp, HelperThreads& helpers) noexcept {
  if (calls.empty()) return;
  DrawRows(0, calls.front().target.height, helpers, [&](int y0, int y1) {
    std::uint32_t first = firstStamp;
    for (const DrawCall& call : calls) {
      DrawWith(call, ClipRows(call, y0, y1),
               StampedPixels<&FastPixels::ClaimTriangle>(call, stamps, first));
      first += call.primitiveCount;
    }
    first = firstStamp;
    for (const DrawCall& call : calls) {
      DrawWith(call, ClipRows(call, y0, y1),
               StampedPixels<&FastPixels::ShadeClaimed>(call, stamps, first));
      first += call.primitiveCount;
    }
  });
}

}  // namespace d3d9::pipeline
