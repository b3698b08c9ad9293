// Draw: assembles triangles from the vertex stream and runs each through
// clipping, set-up, rasterisation and the pixel pipeline.
#include "d3d9/pipeline.h"

#include <algorithm>
#include <array>

#include "d3d9/clipper.h"
#include "d3d9/pixel_pipeline.h"
#include "d3d9/rasteriser.h"
#include "d3d9/triangle_setup.h"
#include "d3d9/vertex_input.h"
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

class TriangleDrawer {
 public:
  TriangleDrawer(const DrawCall& call, bool pretransformed)
      : call_(call),
        pretransformed_(pretransformed),
        clip_(ClipRect(call)),
        clipper_(call.viewport),
        pixels_(call) {}

  void Draw(const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c) const {
    if (pretransformed_) {
      Rasterise(FromPretransformed(a), FromPretransformed(b), FromPretransformed(c));
      return;
    }
    const ClippedPolygon polygon = clipper_.Clip(a, b, c);
    if (polygon.count < 3) return;
    std::array<ScreenVertex, std::tuple_size_v<decltype(polygon.vertices)>> screen;
    for (int i = 0; i < polygon.count; ++i)
      screen[i] = ToScreen(polygon.vertices[i], call_.viewport);
    // Clipping keeps the winding, so every triangle of the fan culls alike.
    for (int i = 1; i + 1 < polygon.count; ++i) Rasterise(screen[0], screen[i], screen[i + 1]);
  }

  bool Empty() const { return clip_.x0 >= clip_.x1 || clip_.y0 >= clip_.y1; }

 private:
  void Rasterise(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) const {
    TriangleSetup triangle;
    if (!SetupTriangle(a, b, c, call_.cullMode, clip_, triangle)) return;
    pipeline::Rasterise(triangle, [&](int x, int y, const EdgeValues& edges) {
      pixels_.Shade(triangle, x, y, edges);
    });
  }

  const DrawCall& call_;
  bool pretransformed_;
  PixelRect clip_;
  Clipper clipper_;
  PixelPipeline pixels_;
};

// Each vertex is processed once; a strip keeps the last three in a ring.
void DrawStrip(const DrawCall& call, const VertexLayout& layout, std::uint32_t triangles,
               const TriangleDrawer& drawer) {
  std::array<ShadedVertex, 3> ring;
  ring[0] = ProcessVertex(call, layout, 0);
  ring[1] = ProcessVertex(call, layout, 1);
  for (std::uint32_t k = 0; k < triangles; ++k) {
    ring[(k + 2) % 3] = ProcessVertex(call, layout, k + 2);
    const ShadedVertex& first = ring[k % 3];
    const ShadedVertex& second = ring[(k + 1) % 3];
    // Odd triangles swap their first two vertices to keep the strip's winding.
    if (k % 2 == 0) {
      drawer.Draw(first, second, ring[(k + 2) % 3]);
    } else {
      drawer.Draw(second, first, ring[(k + 2) % 3]);
    }
  }
}

void DrawList(const DrawCall& call, const VertexLayout& layout, std::uint32_t triangles,
              const TriangleDrawer& drawer) {
  for (std::uint32_t k = 0; k < triangles; ++k) {
    drawer.Draw(ProcessVertex(call, layout, 3 * k), ProcessVertex(call, layout, 3 * k + 1),
                ProcessVertex(call, layout, 3 * k + 2));
  }
}

}  // namespace

void Draw(const DrawCall& call) noexcept {
  const VertexLayout layout = LayoutOf(call.fvf);
  if (!layout.supported || !call.vertices || !call.target.color) return;
  const TriangleDrawer drawer(call, layout.pretransformed);
  const std::uint32_t triangles = TriangleCount(call);
  if (drawer.Empty() || triangles == 0) return;
  if (call.primitive == Primitive::TriangleList) {
    DrawList(call, layout, triangles, drawer);
  } else {
    DrawStrip(call, layout, triangles, drawer);
  }
}

}  // namespace d3d9::pipeline
