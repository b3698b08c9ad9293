#include "d3d9/vertex_processing.h"

namespace d3d9::pipeline {
namespace {

using Vec4 = std::array<float, 4>;

// Row vector on the left: p' = p * M.
Vec4 Transform(const Vec4& p, const float (&m)[4][4]) {
  Vec4 out{};
  for (int column = 0; column < 4; ++column) {
    out[column] =
        p[0] * m[0][column] + p[1] * m[1][column] + p[2] * m[2][column] + p[3] * m[3][column];
  }
  return out;
}

// The vector a stage's coordinates start from, before its texture transform.
// A plain pair extends as (u, v, 1, 0), so the matrix's third row translates it.
Vec4 GeneratedCoordinates(const Stage& stage, const InputVertex& in, const Vec4& camera) {
  if (stage.texCoordSource == TexCoordSource::CameraSpacePosition) {
    return {camera[0], camera[1], camera[2], 1.0f};
  }
  const std::uint32_t pair = stage.texCoordPair;
  if (pair >= static_cast<std::uint32_t>(in.texturePairs)) return {0.0f, 0.0f, 1.0f, 0.0f};
  return {in.tex[pair][0], in.tex[pair][1], 1.0f, 0.0f};
}

// The transform keeps only u and v, without projection.
std::array<float, 2> StageCoordinates(const Stage& stage, const InputVertex& in,
                                      const Vec4& camera) {
  const Vec4 generated = GeneratedCoordinates(stage, in, camera);
  if (!stage.transformTexCoords) return {generated[0], generated[1]};
  const Vec4 transformed = Transform(generated, stage.textureTransform);
  return {transformed[0], transformed[1]};
}

void SetDiffuse(std::uint32_t argb, ShadedVertex& out) {
  out.varyings[kDiffuseVarying + 0] = static_cast<float>((argb >> 16) & 0xFF);
  out.varyings[kDiffuseVarying + 1] = static_cast<float>((argb >> 8) & 0xFF);
  out.varyings[kDiffuseVarying + 2] = static_cast<float>(argb & 0xFF);
  out.varyings[kDiffuseVarying + 3] = static_cast<float>(argb >> 24);
}

ShadedVertex Shade(const DrawCall& call, const InputVertex& in, bool pretransformed) {
  ShadedVertex out;
  // Pretransformed vertices have no camera space; their screen position stands in.
  Vec4 camera = {in.position[0], in.position[1], in.position[2], 1.0f};
  if (pretransformed) {
    out.position = in.position;
  } else {
    camera = Transform(Transform(camera, call.world), call.view);
    out.position = Transform(camera, call.projection);
  }
  SetDiffuse(in.diffuse, out);
  for (int stage = 0; stage < kStageCount; ++stage) {
    const auto uv = StageCoordinates(call.stages[stage], in, camera);
    out.varyings[StageVarying(stage) + 0] = uv[0];
    out.varyings[StageVarying(stage) + 1] = uv[1];
  }
  return out;
}

}  // namespace

ShadedVertex ProcessVertex(const DrawCall& call, const VertexLayout& layout, std::uint32_t index) {
  const InputVertex in = ReadVertex(layout, call.vertices + std::size_t{index} * call.stride);
  return Shade(call, in, layout.pretransformed);
}

}  // namespace d3d9::pipeline
