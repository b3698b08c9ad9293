// The fast path against the reference: the same draw calls through Draw and
// DrawFast must leave every colour and depth value equal. The calls are the
// program's two passes over random-noise textures of several sizes and formats,
// and random triangles with coordinates far outside 0..1 under each state the
// fast kernels cover, plus states they leave to the reference pixels.
#include "d3d9/fast_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "d3d9/helper_threads.h"
#include "d3d9/pipeline.h"
#include "d3d9/testing/pipeline_test_support.h"

namespace d3d9::pipeline {
namespace {

using testing::TestTarget;

constexpr int kFrame = 256;

// A level of random bytes: every colour and (du, dv) pair, and -128.
struct NoiseLevel {
  std::vector<std::uint8_t> bytes;
  TextureLevel level;
  NoiseLevel(int width, int height, TexelFormat format, unsigned seed) {
    const int bytesPerTexel = format == TexelFormat::V8U8 ? 2 : 4;
    bytes.resize(std::size_t(width) * height * bytesPerTexel);
    std::mt19937 random(seed);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    level = {bytes.data(), width, height, width * bytesPerTexel, format};
  }
};

struct Frames {
  TestTarget reference{kFrame, kFrame}, fast{kFrame, kFrame};
};

// DrawFast with its rows shared with helper threads, as the device draws.
void DrawFastOnSeveralThreads(const DrawCall& call) {
  static HelperThreads helpers(3);
  DrawFast(call, helpers);
}

// Draws `call` into both targets of `frames`, the reference and the fast way.
void DrawBoth(DrawCall call, Frames& frames) {
  call.target = frames.reference.Bind();
  Draw(call);
  call.target = frames.fast.Bind();
  DrawFastOnSeveralThreads(call);
}

void ExpectSame(const Frames& frames, const std::string& what) {
  int differing = 0;
  for (int y = 0; y < kFrame; ++y) {
    for (int x = 0; x < kFrame; ++x) {
      if (frames.reference.Pixel(x, y) != frames.fast.Pixel(x, y) ||
          frames.reference.Depth(x, y) != frames.fast.Depth(x, y)) {
        if (differing++ == 0) {
          ADD_FAILURE() << what << ": first difference at (" << x << ", " << y << "): colour "
                        << std::hex << frames.reference.Pixel(x, y) << " / "
                        << frames.fast.Pixel(x, y) << ", depth " << std::dec
                        << frames.reference.Depth(x, y) << " / " << frames.fast.Depth(x, y);
        }
      }
    }
  }
  EXPECT_EQ(differing, 0) << what;
}

// The background pass: the pretransformed window-sized quad at depth 0.999999,
// stage 0 selecting its bilinear texture.
std::vector<testing::ScreenVertex144> BackgroundQuad(std::uint32_t diffuse) {
  const float z = 0.999999f;
  return {{0, 256, z, 1, diffuse, 0, 1},
          {0, 0, z, 1, diffuse, 0, 0},
          {256, 256, z, 1, diffuse, 1, 1},
          {256, 0, z, 1, diffuse, 1, 0}};
}

void SetImageStage(Stage& stage, const TextureLevel& level, Address address) {
  stage.texture = &level;
  stage.sampler = {address, address, Filter::Linear, Filter::Linear, Filter::None};
  stage.colorOp = StageOp::SelectArg1;
  stage.colorArg1 = StageArg::Texture;
}

DrawCall BackgroundCall(const std::vector<testing::ScreenVertex144>& quad,
                        const TextureLevel& image, Address address, Frames& frames) {
  DrawCall call = testing::MakeCall(quad, testing::kScreenFvf, Primitive::TriangleStrip,
                                    frames.reference.Bind());
  SetImageStage(call.stages[0], image, address);
  return call;
}

// The lens pass as the program sets it: a 512-unit square at z = 0 seen from 620
// units through a 45 degree perspective, the bump map on stage 0 and the image
// on stage 1 from the camera-space position through the COUNT2 matrix.
std::vector<testing::WorldVertex202> LensQuad() {
  return {{-256, -256, 0, 0, 1, 0, 0},
          {-256, 256, 0, 0, 0, 0, 0},
          {256, -256, 0, 1, 1, 0, 0},
          {256, 256, 0, 1, 0, 0, 0}};
}

DrawCall LensCall(const std::vector<testing::WorldVertex202>& quad, const TextureLevel& bump,
                  const TextureLevel& image, Frames& frames) {
  DrawCall call = testing::MakeCall(quad, testing::kWorldFvf, Primitive::TriangleStrip,
                                    frames.reference.Bind());
  const float cotangent = static_cast<float>(1 / std::tan(std::atan(1.0) / 2));
  const float q = 3000.0f / 2999.0f;
  call.view[3][2] = 620;
  std::memset(call.projection, 0, sizeof call.projection);
  call.projection[0][0] = call.projection[1][1] = cotangent;
  call.projection[2][2] = q;
  call.projection[2][3] = 1;
  call.projection[3][2] = -q;
  Stage& bumpStage = call.stages[0];
  bumpStage.texture = &bump;
  bumpStage.sampler.magFilter = bumpStage.sampler.minFilter = Filter::Linear;
  bumpStage.colorOp = StageOp::BumpEnvMap;
  bumpStage.bumpEnvMat[0][0] = bumpStage.bumpEnvMat[1][1] = 0.2f;
  bumpStage.bumpEnvLScale = 1;
  Stage& imageStage = call.stages[1];
  SetImageStage(imageStage, image, Address::Clamp);
  imageStage.texCoordSource = TexCoordSource::CameraSpacePosition;
  imageStage.transformTexCoords = true;
  const float w = q * 620 + 1;
  std::memset(imageStage.textureTransform, 0, sizeof imageStage.textureTransform);
  imageStage.textureTransform[0][0] = cotangent / w * 0.41f;
  imageStage.textureTransform[1][1] = cotangent / w * -0.41f;
  imageStage.textureTransform[3][0] = imageStage.textureTransform[3][1] = 0.5f;
  return call;
}

struct ImageCase {
  int width, height;
  TexelFormat format;
};

TEST(FastPixels, BothPassesOfTheProgramMatchTheReference) {
  const ImageCase images[] = {{256, 256, TexelFormat::X8R8G8B8},
                              {512, 128, TexelFormat::X8R8G8B8},
                              {64, 64, TexelFormat::A8R8G8B8},
                              {1, 1, TexelFormat::X8R8G8B8},
                              {1024, 2048, TexelFormat::A8R8G8B8}};
  const NoiseLevel bump(256, 256, TexelFormat::V8U8, 7);
  unsigned seed = 11;
  for (const ImageCase& c : images) {
    const NoiseLevel image(c.width, c.height, c.format, seed++);
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
    Frames frames;
    const auto background = BackgroundQuad(0xFFFFFFFF);
    DrawCall first = BackgroundCall(background, image.level, Address::Wrap, frames);
    first.stages[0].alphaOp = StageOp::SelectArg1;  // the device's default: the texture's alpha
    const auto lens = LensQuad();
    const DrawCall second = LensCall(lens, bump.level, image.level, frames);
    ASSERT_TRUE(FastPixels(first).Specialised()) << what;
    ASSERT_TRUE(FastPixels(second).Specialised()) << what;
    DrawBoth(first, frames);
    DrawBoth(second, frames);
    ExpectSame(frames, what);
  }
}

// Random triangles over the frame, their coordinates spread far beyond 0..1 and
// their diffuse alpha varying, so that wrapping, clamping and rounding are
// exercised at every kind of value.
std::vector<testing::ScreenVertex144> RandomTriangles(unsigned seed, float coordinateRange) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> position(-40, kFrame + 40), depth(0, 1),
      rhw(0.05f, 2), coordinate(-coordinateRange, coordinateRange);
  std::vector<testing::ScreenVertex144> vertices(3 * 60);
  for (auto& v : vertices) {
    v = {position(random), position(random), depth(random), rhw(random),
         static_cast<std::uint32_t>(random()), coordinate(random), coordinate(random)};
  }
  return vertices;
}

struct StateCase {
  const char* name;
  Address address;
  bool zEnable, zWriteEnable;
  Compare zFunc;
  int imageSize;
  bool textureAlpha;  // else the diffuse alpha
  bool specialised;
};

TEST(FastPixels, RandomTrianglesMatchTheReferenceInEveryState) {
  const StateCase cases[] = {
      {"wrap, depth tested and written", Address::Wrap, true, true, Compare::LessEqual, 64, false,
       true},
      {"wrap, texture alpha", Address::Wrap, true, true, Compare::LessEqual, 64, true, true},
      {"clamp, depth tested and written", Address::Clamp, true, true, Compare::LessEqual, 64,
       false, true},
      {"clamp, texture alpha", Address::Clamp, true, true, Compare::LessEqual, 64, true, true},
      {"wrap, depth tested only", Address::Wrap, true, false, Compare::LessEqual, 32, false, true},
      {"clamp, no depth test", Address::Clamp, false, false, Compare::LessEqual, 16, false, true},
      {"greater (reference pixels)", Address::Wrap, true, true, Compare::Greater, 64, false,
       false},
      {"wrap on 48 texels (reference pixels)", Address::Wrap, true, true, Compare::LessEqual, 48,
       false, false},
      {"clamp on 48 texels", Address::Clamp, true, true, Compare::LessEqual, 48, false, true},
  };
  const float ranges[] = {1.5f, 300.0f, 3e9f};
  for (const StateCase& c : cases) {
    const NoiseLevel image(c.imageSize, c.imageSize, TexelFormat::A8R8G8B8, 5);
    for (float range : ranges) {
      const auto triangles = RandomTriangles(static_cast<unsigned>(range) + 1, range);
      Frames frames;
      DrawCall call = BackgroundCall(triangles, image.level, c.address, frames);
      call.primitive = Primitive::TriangleList;
      call.primitiveCount = static_cast<std::uint32_t>(triangles.size() / 3);
      call.cullMode = Cull::None;
      call.zEnable = c.zEnable;
      call.zWriteEnable = c.zWriteEnable;
      call.zFunc = c.zFunc;
      if (c.textureAlpha) call.stages[0].alphaOp = StageOp::SelectArg1;
      EXPECT_EQ(FastPixels(call).Specialised(), c.specialised) << c.name;
      DrawBoth(call, frames);
      ExpectSame(frames, std::string(c.name) + ", coordinates within " + std::to_string(range));
    }
  }
}

// A lens whose stage-0 map is read with wrap and whose coordinates reach far
// outside the maps: the bump lookup wraps and the moved image lookup clamps.
TEST(FastPixels, LensWithCoordinatesFarOutsideTheMapsMatchesTheReference) {
  const NoiseLevel bump(32, 64, TexelFormat::V8U8, 21);
  const NoiseLevel image(128, 128, TexelFormat::X8R8G8B8, 22);
  auto quad = LensQuad();
  for (auto& v : quad) {
    v.u1 = v.u1 * 37 - 18.25f;
    v.v1 = v.v1 * -53 + 7.5f;
  }
  Frames frames;
  DrawCall call = LensCall(quad, bump.level, image.level, frames);
  call.stages[0].bumpEnvMat[0][1] = -0.7f;
  call.stages[0].bumpEnvMat[1][0] = 1.3f;
  ASSERT_TRUE(FastPixels(call).Specialised());
  DrawBoth(call, frames);
  ExpectSame(frames, "lens");
}

// Alpha 32, 64 and 128 at 1/w 1, 1/2 and 1/4: the alpha over w is the same at every
// vertex, yet the alpha itself still varies across the triangle.
TEST(FastPixels, AnAlphaFlatOnlyOverWStillVariesAsInTheReference) {
  const NoiseLevel image(64, 64, TexelFormat::A8R8G8B8, 9);
  const std::vector<testing::ScreenVertex144> triangle = {
      {0, 0, 0.5f, 1.0f, 0x20FFFFFF, 0, 0},
      {256, 0, 0.5f, 0.5f, 0x40FFFFFF, 1, 0},
      {0, 256, 0.5f, 0.25f, 0x80FFFFFF, 0, 1}};
  Frames frames;
  DrawCall call = BackgroundCall(triangle, image.level, Address::Wrap, frames);
  call.primitive = Primitive::TriangleList;
  call.primitiveCount = 1;
  call.cullMode = Cull::None;
  ASSERT_TRUE(FastPixels(call).Specialised());
  DrawBoth(call, frames);
  EXPECT_NE(frames.reference.Pixel(2, 2) >> 24, frames.reference.Pixel(2, 200) >> 24);
  ExpectSame(frames, "alpha flat over w");
}

// A level's stored texels handed out one by one, as a level worked out when read.
class TexelsOf final : public TexelSource {
 public:
  explicit TexelsOf(const TextureLevel& stored) : stored_(stored) {}
  std::uint32_t Texel32(int x, int y) const noexcept override {
    std::uint32_t word;
    std::memcpy(&word, stored_.bits + y * stored_.pitchBytes + x * 4, 4);
    return stored_.format == TexelFormat::X8R8G8B8 ? word | 0xFF000000u : word;
  }
  bool Fill(std::uint8_t*, std::size_t) const noexcept override { return false; }

  // The level with its texels from here.
  TextureLevel Level() const {
    TextureLevel level = stored_;
    level.bits = nullptr;
    level.source = this;
    return level;
  }

 private:
  const TextureLevel& stored_;
};

// The kernels read a worked-out level's texels from its source, and draw what the
// reference draws from the same texels stored.
TEST(FastPixels, LevelsWorkedOutFromTheirSourceDrawAsTheStoredOnes) {
  const ImageCase images[] = {{256, 256, TexelFormat::X8R8G8B8},
                              {64, 64, TexelFormat::A8R8G8B8},
                              {1, 1, TexelFormat::X8R8G8B8},
                              {512, 128, TexelFormat::A8R8G8B8}};
  const NoiseLevel bump(256, 256, TexelFormat::V8U8, 7);
  unsigned seed = 41;
  for (const ImageCase& c : images) {
    const NoiseLevel image(c.width, c.height, c.format, seed++);
    const TexelsOf source(image.level);
    const TextureLevel workedOut = source.Level();
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
    Frames frames;
    const auto background = BackgroundQuad(0xFFFFFFFF);
    const auto lens = LensQuad();
    DrawCall first = BackgroundCall(background, image.level, Address::Wrap, frames);
    first.stages[0].alphaOp = StageOp::SelectArg1;
    DrawCall second = LensCall(lens, bump.level, image.level, frames);
    for (DrawCall* call : {&first, &second}) {
      call->target = frames.reference.Bind();
      Draw(*call);
    }
    first.stages[0].texture = &workedOut;
    second.stages[1].texture = &workedOut;
    for (DrawCall* call : {&first, &second}) {
      ASSERT_TRUE(FastPixels::Covers(*call)) << what;
      call->target = frames.fast.Bind();
      DrawFastOnSeveralThreads(*call);
    }
    ExpectSame(frames, what);
  }
  // Random triangles far outside the level, wrapped and clamped.
  const NoiseLevel image(32, 32, TexelFormat::A8R8G8B8, 51);
  const TexelsOf source(image.level);
  const TextureLevel workedOut = source.Level();
  for (const Address address : {Address::Wrap, Address::Clamp}) {
    const auto triangles = RandomTriangles(3, 300.0f);
    Frames frames;
    DrawCall call = BackgroundCall(triangles, image.level, address, frames);
    call.primitive = Primitive::TriangleList;
    call.primitiveCount = static_cast<std::uint32_t>(triangles.size() / 3);
    call.cullMode = Cull::None;
    call.stages[0].alphaOp = StageOp::SelectArg1;
    Draw(call);
    call.stages[0].texture = &workedOut;
    call.target = frames.fast.Bind();
    DrawFastOnSeveralThreads(call);
    ExpectSame(frames, address == Address::Wrap ? "random triangles, wrap" : "random triangles, clamp");
  }
}

// A worked-out level in a draw the kernels do not cover must be stored first.
TEST(FastPixels, OnlyTheKernelsCoverLevelsWorkedOutFromTheirSource) {
  const NoiseLevel image(64, 64, TexelFormat::X8R8G8B8, 61);
  const TexelsOf source(image.level);
  const TextureLevel workedOut = source.Level();
  const auto quad = BackgroundQuad(0xFFFFFFFF);
  Frames frames;
  DrawCall call = BackgroundCall(quad, workedOut, Address::Wrap, frames);
  EXPECT_TRUE(FastPixels::Covers(call));
  call.stages[0].sampler.magFilter = Filter::Point;
  EXPECT_FALSE(FastPixels::Covers(call));
}

// States the kernels do not cover still draw, through the reference pixels.
TEST(FastPixels, OtherStageChainsFallBackToTheReferencePixels) {
  const NoiseLevel image(64, 64, TexelFormat::X8R8G8B8, 31);
  const auto quad = BackgroundQuad(0x80C04020);
  struct Variation {
    const char* name;
    void (*apply)(Stage& stage0, Stage& stage1);
  };
  const Variation variations[] = {
      {"modulate", [](Stage& s, Stage&) { s.colorOp = StageOp::Modulate; }},
      {"alpha modulated",
       [](Stage& s, Stage&) {
         s.alphaOp = StageOp::Modulate;
         s.alphaArg1 = StageArg::Texture;
       }},
      {"point filter", [](Stage& s, Stage&) { s.sampler.magFilter = Filter::Point; }},
      {"a second stage", [](Stage&, Stage& t) { t.colorOp = StageOp::SelectArg2; }},
  };
  for (const Variation& v : variations) {
    Frames frames;
    DrawCall call = BackgroundCall(quad, image.level, Address::Wrap, frames);
    v.apply(call.stages[0], call.stages[1]);
    EXPECT_FALSE(FastPixels(call).Specialised()) << v.name;
    DrawBoth(call, frames);
    ExpectSame(frames, v.name);
    EXPECT_TRUE(frames.fast.Drawn(100, 100)) << v.name;
  }
}

}  // namespace
}  // namespace d3d9::pipeline
