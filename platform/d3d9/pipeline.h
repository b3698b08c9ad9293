// The fixed-function pipeline's core: a plain draw record in, pixels out. It knows
// nothing of interfaces, reference counts or HRESULTs; the device face fills the
// record from its state and resources for every draw.
#pragma once

#include <array>
#include <cstdint>

namespace d3d9::pipeline {

enum class TexelFormat { X8R8G8B8, A8R8G8B8, X1R5G5B5, R5G6B5, L8, V8U8 };

// One mip level of a texture, read-only.
struct TextureLevel {
  const std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitchBytes = 0;
  TexelFormat format = TexelFormat::X8R8G8B8;
};

enum class Address { Wrap, Clamp };
enum class Filter { None, Point, Linear };

struct Sampler {
  Address addressU = Address::Wrap;
  Address addressV = Address::Wrap;
  Filter magFilter = Filter::Point;
  Filter minFilter = Filter::Point;
  Filter mipFilter = Filter::None;
};

// Values as the platform's D3DTOP_*, D3DTA_* and D3DTSS_TCI_* / D3DTTFF_* constants.
struct Stage {
  const TextureLevel* texture = nullptr;  // top level only; null: samples (0, 0, 0, 1)
  Sampler sampler;
  std::uint32_t colorOp = 1;  // D3DTOP_DISABLE
  std::uint32_t colorArg1 = 2;  // D3DTA_TEXTURE
  std::uint32_t colorArg2 = 1;  // D3DTA_CURRENT
  std::uint32_t alphaOp = 1;
  std::uint32_t alphaArg1 = 2;
  std::uint32_t alphaArg2 = 1;
  float bumpEnvMat[2][2] = {{0, 0}, {0, 0}};  // [0][0] = M00, [0][1] = M01, ...
  float bumpEnvLScale = 0;
  float bumpEnvLOffset = 0;
  std::uint32_t texCoordIndex = 0;  // pair index | D3DTSS_TCI_* generation mode
  std::uint32_t textureTransformFlags = 0;  // D3DTTFF_*
  float textureTransform[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

inline constexpr int kStageCount = 8;

struct Viewport {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  float minZ = 0;
  float maxZ = 1;
};

// The render target: X8R8G8B8 colour and D16 depth, both top row first.
struct Target {
  std::uint8_t* color = nullptr;
  int colorPitchBytes = 0;
  std::uint16_t* depth = nullptr;  // null: no depth buffer
  int depthPitchBytes = 0;
  int width = 0;
  int height = 0;
};

enum class Primitive { TriangleList, TriangleStrip };

struct DrawCall {
  Primitive primitive = Primitive::TriangleList;
  const std::uint8_t* vertices = nullptr;  // the stream at the first vertex to draw
  std::uint32_t vertexCount = 0;  // readable vertices from `vertices` on
  std::uint32_t stride = 0;
  std::uint32_t fvf = 0;
  std::uint32_t primitiveCount = 0;
  float world[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float projection[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  Viewport viewport;
  std::uint32_t cullMode = 3;  // D3DCULL_*
  bool zEnable = true;
  bool zWriteEnable = true;
  std::uint32_t zFunc = 4;  // D3DCMP_*
  std::array<Stage, kStageCount> stages;
  Target target;
};

// Draws the primitives into the target. The caller has checked that the record
// is consistent (enough vertices for primitiveCount, a stride that holds the FVF).
// Allocates nothing.
void Draw(const DrawCall& call) noexcept;

// Draws the same pixels and depths as Draw, bit for bit, with the per-pixel work
// of the common state combinations specialised once per draw (fast_pixels.h)
// and, on a target of 64 rows or more, the two halves of its rows drawn on two
// threads. Allocates only a thread's start.
void DrawFast(const DrawCall& call) noexcept;

}  // namespace d3d9::pipeline
