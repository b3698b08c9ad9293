// The record one draw hands the pipeline core: the vertex stream, the
// transforms, the texture stages and the target, all in the core's own terms.
// The device face translates its states into it for every draw.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "d3d9/texel_source.h"

namespace d3d9::pipeline {

enum class TexelFormat { X8R8G8B8, A8R8G8B8, X1R5G5B5, R5G6B5, L8, V8U8 };

// One mip level of a texture, read-only: stored at `bits`, or, with `source` set
// and `bits` null, worked out when read.
struct TextureLevel {
  const std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitchBytes = 0;
  TexelFormat format = TexelFormat::X8R8G8B8;
  const TexelSource* source = nullptr;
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

// A stage's colour or alpha operation. Disable also stands for any operation
// the core does not run: as a colour operation it ends the cascade, as an alpha
// operation it passes the current alpha on.
enum class StageOp { Disable, SelectArg1, SelectArg2, Modulate, BumpEnvMap };

// Where an operation's argument comes from; Current is the diffuse colour at stage 0.
enum class StageArg { Current, Diffuse, Texture };

// Where a stage's texture coordinates come from before its texture transform.
enum class TexCoordSource { Pair, CameraSpacePosition };

struct Stage {
  const TextureLevel* texture = nullptr;  // top level only; null: samples (0, 0, 0, 1)
  Sampler sampler;
  StageOp colorOp = StageOp::Disable;
  StageArg colorArg1 = StageArg::Texture;
  StageArg colorArg2 = StageArg::Current;
  StageOp alphaOp = StageOp::Disable;
  StageArg alphaArg1 = StageArg::Texture;
  StageArg alphaArg2 = StageArg::Current;
  float bumpEnvMat[2][2] = {{0, 0}, {0, 0}};  // [0][0] = M00, [0][1] = M01, ...
  float bumpEnvLScale = 0;
  float bumpEnvLOffset = 0;
  TexCoordSource texCoordSource = TexCoordSource::Pair;
  std::uint32_t texCoordPair = 0;  // the vertex's pair, when the source is Pair
  bool transformTexCoords = false;  // through textureTransform, keeping u and v
  float textureTransform[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

inline constexpr int kStageCount = 8;

inline constexpr int kMaxTexturePairs = 8;

// Byte offsets of the fields of one vertex record.
struct VertexLayout {
  bool supported = false;       // false: a position format the core does not draw
  bool pretransformed = false;  // screen position and rhw in place of a model position
  int diffuseOffset = -1;       // -1: no diffuse colour
  int texturePairs = 0;
  std::array<int, kMaxTexturePairs> texOffsets{};
  std::array<int, kMaxTexturePairs> texComponents{};  // 1 to 4 floats per set
};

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

// For draws shaded together, one stamp per pixel of the target: the stamp of the
// triangle whose colour the pixel takes.
struct Stamps {
  std::uint32_t* first = nullptr;
  int pitch = 0;  // stamps from one row to the next
  std::uint32_t* At(int x, int y) const {
    return first + static_cast<std::ptrdiff_t>(y) * pitch + x;
  }
};

enum class Primitive { TriangleList, TriangleStrip };

// Which winding on the screen (Y down) is dropped.
enum class Cull { None, Clockwise, CounterClockwise };

// The depth test: passes when the incoming value compares so with the stored one.
enum class Compare { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

struct DrawCall {
  Primitive primitive = Primitive::TriangleList;
  const std::uint8_t* vertices = nullptr;  // the stream at the first vertex to draw
  std::uint32_t vertexCount = 0;  // readable vertices from `vertices` on
  std::uint32_t stride = 0;
  VertexLayout layout;
  std::uint32_t primitiveCount = 0;
  float world[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float projection[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  Viewport viewport;
  Cull cullMode = Cull::CounterClockwise;
  bool zEnable = true;
  bool zWriteEnable = true;
  Compare zFunc = Compare::LessEqual;
  std::array<Stage, kStageCount> stages;
  Target target;
};

}  // namespace d3d9::pipeline
