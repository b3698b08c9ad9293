// The device's drawing calls: scenes, clears, and DrawPrimitive, which checks the
// call against the stream and hands the pipeline a plain record of the state.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "d3d9/device.h"
#include "d3d9/fast_pixels.h"
#include "d3d9/pipeline.h"
#include "d3d9/vertex_format.h"

namespace d3d9 {

namespace {

// Turns Direct3D scene, clear and draw calls into work for the pipeline core. A draw is checked
// against the bound stream, then the device's states are translated by the small converters into a
// DrawCall, whose stages point at texture levels held locally for that call. On a HAL device a
// covered draw may be held back in the deferred queue, while a REF device draws at once. Held
// draws share the back and depth buffers with later work, so Clear, EndScene and a draw that
// cannot be queued finish the queue before going on.
pipeline::Address ToAddress(DWORD mode) {
  return mode == D3DTADDRESS_CLAMP ? pipeline::Address::Clamp : pipeline::Address::Wrap;
}

pipeline::Filter ToFilter(DWORD filter) {
  switch (filter) {
    case D3DTEXF_POINT:
      return pipeline::Filter::Point;
    case D3DTEXF_LINEAR:
      return pipeline::Filter::Linear;
  }
  // Any other filter, anisotropic included, becomes None.
  return pipeline::Filter::None;
}

// Operations the core does not run end the cascade as DISABLE does.
pipeline::StageOp ToStageOp(DWORD op) {
  switch (op) {
    case D3DTOP_SELECTARG1:
      return pipeline::StageOp::SelectArg1;
    case D3DTOP_SELECTARG2:
      return pipeline::StageOp::SelectArg2;
    case D3DTOP_MODULATE:
      return pipeline::StageOp::Modulate;
    case D3DTOP_BUMPENVMAP:
      return pipeline::StageOp::BumpEnvMap;
  }
  return pipeline::StageOp::Disable;
}

// Argument modifiers are ignored; any source but DIFFUSE and TEXTURE reads as CURRENT.
pipeline::StageArg ToStageArg(DWORD argument) {
  // The low four bits name the source, so the complement and alpha-replicate bits fall away:
  // D3DTA_TEXTURE with D3DTA_COMPLEMENT is 0x12, which masks to 2 and reads as Texture.
  constexpr DWORD kSelectMask = 0xF;
  switch (argument & kSelectMask) {
    case D3DTA_DIFFUSE:
      return pipeline::StageArg::Diffuse;
    case D3DTA_TEXTURE:
      return pipeline::StageArg::Texture;
  }
  return pipeline::StageArg::Current;
}

// Values outside NEVER..ALWAYS compare as the default, LESSEQUAL.
pipeline::Compare ToCompare(DWORD func) {
  switch (func) {
    case D3DCMP_NEVER:
      return pipeline::Compare::Never;
    case D3DCMP_LESS:
      return pipeline::Compare::Less;
    case D3DCMP_EQUAL:
      return pipeline::Compare::Equal;
    case D3DCMP_GREATER:
      return pipeline::Compare::Greater;
    case D3DCMP_NOTEQUAL:
      return pipeline::Compare::NotEqual;
    case D3DCMP_GREATEREQUAL:
      return pipeline::Compare::GreaterEqual;
    case D3DCMP_ALWAYS:
      return pipeline::Compare::Always;
  }
  return pipeline::Compare::LessEqual;
}

pipeline::Cull ToCull(DWORD mode) {
  switch (mode) {
    case D3DCULL_CW:
      return pipeline::Cull::Clockwise;
    case D3DCULL_CCW:
      return pipeline::Cull::CounterClockwise;
  }
  // D3DCULL_NONE and unknown modes both keep every triangle.
  return pipeline::Cull::None;
}

// `to` is a reference to the array, so sizeof yields all 64 bytes; as a plain pointer parameter it
// would yield only the pointer's size. Rows and columns keep their order.
void CopyMatrix(const D3DMATRIX& from, float (&to)[4][4]) { std::memcpy(to, from.m, sizeof to); }

// Builds one stage record from three sets of states. The texture level is kept by pointer, not
// copied, so it must outlive the use of the stage, and later changes to it are seen through the
// stage. Only the count in the low byte of the transform flags is looked at; D3DTTFF_PROJECTED
// (256) lies above it and has no effect.
pipeline::Stage ToStage(const StageStates& states, const SamplerStates& sampler,
                        const D3DMATRIX& transform, const pipeline::TextureLevel* texture) {
  pipeline::Stage stage;
  stage.texture = texture;
  stage.sampler = {.addressU = ToAddress(sampler.addressU),
                   .addressV = ToAddress(sampler.addressV),
                   .magFilter = ToFilter(sampler.magFilter),
                   .minFilter = ToFilter(sampler.minFilter),
                   .mipFilter = ToFilter(sampler.mipFilter)};
  stage.colorOp = ToStageOp(states.colorOp);
  stage.colorArg1 = ToStageArg(states.colorArg1);
  stage.colorArg2 = ToStageArg(states.colorArg2);
  stage.alphaOp = ToStageOp(states.alphaOp);
  stage.alphaArg1 = ToStageArg(states.alphaArg1);
  stage.alphaArg2 = ToStageArg(states.alphaArg2);
  // The states hold float bit patterns, so they are reinterpreted, not converted: 0x3F800000
  // becomes 1.0, where a numeric cast would give 1065353216.
  stage.bumpEnvMat[0][0] = std::bit_cast<float>(states.bumpEnvMat[0]);
  stage.bumpEnvMat[0][1] = std::bit_cast<float>(states.bumpEnvMat[1]);
  stage.bumpEnvMat[1][0] = std::bit_cast<float>(states.bumpEnvMat[2]);
  stage.bumpEnvMat[1][1] = std::bit_cast<float>(states.bumpEnvMat[3]);
  stage.bumpEnvLScale = std::bit_cast<float>(states.bumpEnvLScale);
  stage.bumpEnvLOffset = std::bit_cast<float>(states.bumpEnvLOffset);
  // The high word picks a generation mode; any but camera-space position reads the pair.
  stage.texCoordSource = (states.texCoordIndex & 0xFFFF0000u) == D3DTSS_TCI_CAMERASPACEPOSITION
                             ? pipeline::TexCoordSource::CameraSpacePosition
                             : pipeline::TexCoordSource::Pair;
  // The low word is the pair number whatever the generation mode: 0x00020001 selects camera-space
  // position and still records pair 1, which is read only when the source is Pair.
  stage.texCoordPair = states.texCoordIndex & 0xFFFFu;
  // Any count (COUNT1..4) multiplies by the matrix.
  stage.transformTexCoords = (states.textureTransformFlags & 0xFFu) != D3DTTFF_DISABLE;
  CopyMatrix(transform, stage.textureTransform);
  return stage;
}

// Stores the deferred top levels the draw would read stored: all of them on the
// reference device, which stays the plain reference; on the fast one those of a draw
// its own kernels do not cover, since only they work texels out as they read them.
HRESULT StoreLevelsRead(const std::array<Hold<Texture>, pipeline::kStageCount>& textures,
                        bool worksTexelsOut, const pipeline::DrawCall& call,
                        std::array<pipeline::TextureLevel, pipeline::kStageCount>& levels) {
  const bool deferred = std::any_of(levels.begin(), levels.end(),
                                    [](const pipeline::TextureLevel& l) { return l.source; });
  // Coverage is asked about only when some level is deferred; otherwise there is nothing to store.
  if (!deferred || (worksTexelsOut && pipeline::FastPixels::Covers(call))) return D3D_OK;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    // A level has a source only if it was filled from a bound texture, so textures[i] is not null
    // past this point.
    if (!levels[i].source) continue;
    if (const HRESULT stored = textures[i]->StoreTopLevel(); FAILED(stored)) return stored;
    // Fetched again because the old record still describes the deferred level. It is overwritten
    // in place since the call's stages already point at these elements.
    levels[i] = textures[i]->TopLevelForDraw();
  }
  return D3D_OK;
}

// Vertices the primitives read, counted wide so no count can wrap.
std::uint64_t VerticesNeeded(D3DPRIMITIVETYPE type, UINT primitiveCount) {
  // Ten triangles need 30 vertices as a list but 12 as a strip, where each one after the first
  // adds a single vertex.
  return type == D3DPT_TRIANGLELIST ? std::uint64_t{primitiveCount} * 3
                                    : std::uint64_t{primitiveCount} + 2;
}

}  // namespace

HRESULT Device::BeginScene() {
  // Scenes do not nest: a second BeginScene fails and leaves the open scene as it was.
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  // Held draws must reach the buffers before the scene counts as ended.
  deferred_.Finish();
  inScene_ = false;
  return D3D_OK;
}

// Works inside or outside a scene. All arguments are checked before anything is touched, so a
// refused call clears nothing and leaves held draws queued.
HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                      DWORD) {
  constexpr DWORD kKnownFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
  const bool zWanted = (Flags & D3DCLEAR_ZBUFFER) != 0;
  // D16 has no stencil bits to clear.
  if ((Count > 0 && !pRects) || Flags == 0 || (Flags & ~kKnownFlags) != 0 ||
      (Flags & D3DCLEAR_STENCIL) != 0 || (zWanted && (!depthBuffer_ || !(Z >= 0 && Z <= 1)))) {
    // The negated range test on Z also refuses NaN, for which both comparisons are false.
    return D3DERR_INVALIDCALL;
  }
  // Draws issued before the clear must land first, or they would later paint over the cleared
  // pixels.
  deferred_.Finish();

  const D3DVIEWPORT9& v = state_.viewport;
  const D3DRECT whole{static_cast<LONG>(v.X), static_cast<LONG>(v.Y),
                      static_cast<LONG>(v.X + v.Width), static_cast<LONG>(v.Y + v.Height)};
  // Maps 0..1 onto the full D16 range, rounding to nearest: 1 gives 65535 and 0.5 gives 32767.5,
  // stored as 32768.
  const auto depth = static_cast<std::uint16_t>(std::lround(Z * 65535.0f));
  // With a zero count pRects is ignored and the viewport itself is the one rectangle.
  const DWORD rectCount = Count > 0 ? Count : 1;
  for (DWORD i = 0; i < rectCount; ++i) {
    const D3DRECT& wanted = Count > 0 ? pRects[i] : whole;
    // Each rectangle is cut to the viewport. With a 640 by 480 viewport at the origin, (600,
    // 400)-(700, 500) clears columns 600 to 639 and rows 400 to 479. An inverted or outside
    // rectangle leaves the loops empty.
    const LONG x1 = std::max(wanted.x1, whole.x1);
    const LONG y1 = std::max(wanted.y1, whole.y1);
    const LONG x2 = std::min(wanted.x2, whole.x2);
    const LONG y2 = std::min(wanted.y2, whole.y2);
    for (LONG y = y1; y < y2; ++y) {
      if (Flags & D3DCLEAR_TARGET) {
        auto* row = backBuffer_->Bits() + static_cast<std::size_t>(y) * backBuffer_->Pitch();
        for (LONG x = x1; x < x2; ++x) std::memcpy(row + 4 * x, &Color, 4);
      }
      if (zWanted) {
        auto* row = depthBuffer_->Bits() + static_cast<std::size_t>(y) * depthBuffer_->Pitch();
        for (LONG x = x1; x < x2; ++x) std::memcpy(row + 2 * x, &depth, 2);
      }
    }
  }
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                              UINT PrimitiveCount) {
  if (!inScene_ || (PrimitiveType != D3DPT_TRIANGLELIST && PrimitiveType != D3DPT_TRIANGLESTRIP)) {
    return D3DERR_INVALIDCALL;
  }
  const StreamSource& stream = state_.stream;
  const std::optional<unsigned> vertexSize = VertexSize(state_.fvf);
  if (!stream.buffer || !vertexSize || stream.stride < *vertexSize) return D3DERR_INVALIDCALL;

  // Whole vertices from the stream offset on; the last one needs only its format's bytes.
  const std::vector<std::uint8_t>& bytes = stream.buffer->Bytes();
  // Computed in 64 bits, since StartVertex times stride can exceed 32.
  const std::uint64_t first =
      std::uint64_t{stream.offset} + std::uint64_t{StartVertex} * stream.stride;
  if (first + *vertexSize > bytes.size()) return D3DERR_INVALIDCALL;
  // With 92 bytes from the first vertex on, a stride of 24 and a 20-byte format, (92 - 20) / 24 +
  // 1 gives 4 vertices, though 92 / 24 is only 3. The check above keeps the subtraction from
  // wrapping.
  const std::uint64_t readable = (bytes.size() - first - *vertexSize) / stream.stride + 1;
  if (VerticesNeeded(PrimitiveType, PrimitiveCount) > readable) return D3DERR_INVALIDCALL;
  // An empty draw succeeds only after the stream checks. Returning here also guarantees at least
  // one vertex for the `needed - 1` below.
  if (PrimitiveCount == 0) return D3D_OK;

  pipeline::DrawCall call;
  call.primitive = PrimitiveType == D3DPT_TRIANGLELIST ? pipeline::Primitive::TriangleList
                                                       : pipeline::Primitive::TriangleStrip;
  call.vertices = bytes.data() + first;
  call.vertexCount = static_cast<std::uint32_t>(readable);
  call.stride = stream.stride;
  call.layout = LayoutOf(state_.fvf);
  call.primitiveCount = PrimitiveCount;
  CopyMatrix(state_.world, call.world);
  CopyMatrix(state_.view, call.view);
  CopyMatrix(state_.projection, call.projection);
  const D3DVIEWPORT9& v = state_.viewport;
  call.viewport = {.x = static_cast<int>(v.X),
                   .y = static_cast<int>(v.Y),
                   .width = static_cast<int>(v.Width),
                   .height = static_cast<int>(v.Height),
                   .minZ = v.MinZ,
                   .maxZ = v.MaxZ};
  call.cullMode = ToCull(state_.render.cullMode);
  // Depth testing needs both the state and a depth buffer; D3DZB_USEW counts as off.
  call.zEnable = state_.render.zEnable == D3DZB_TRUE && depthBuffer_;
  call.zWriteEnable = state_.render.zWriteEnable != FALSE;
  call.zFunc = ToCompare(state_.render.zFunc);

  // Must live until the draw is made or queued, as the stages hold pointers into it.
  std::array<pipeline::TextureLevel, pipeline::kStageCount> levels;
  for (std::size_t i = 0; i < call.stages.size(); ++i) {
    const Texture* texture = state_.textures[i].get();
    if (texture) levels[i] = texture->TopLevelForDraw();
    call.stages[i] = ToStage(state_.stages[i], state_.samplers[i], state_.textureTransforms[i],
                             texture ? &levels[i] : nullptr);
  }
  // Runs after the stages are filled, because coverage depends on them, and before any pixel is
  // drawn, so a failure leaves the target untouched by this call.
  const HRESULT stored = StoreLevelsRead(state_.textures, type_ == D3DDEVTYPE_HAL, call, levels);
  if (FAILED(stored)) return stored;

  call.target = {.color = backBuffer_->Bits(),
                 .colorPitchBytes = backBuffer_->Pitch(),
                 .depth = depthBuffer_ ? reinterpret_cast<std::uint16_t*>(depthBuffer_->Bits())
                                       : nullptr,
                 .depthPitchBytes = depthBuffer_ ? depthBuffer_->Pitch() : 0,
                 .width = static_cast<int>(presentation_.width),
                 .height = static_cast<int>(presentation_.height)};
  // The reference device runs the straightforward pipeline; the hardware one the
  // specialised path, which draws the same bits.
  if (type_ == D3DDEVTYPE_HAL) {
    // Only the vertices the primitives read are copied for a draw held back.
    const std::uint64_t needed = VerticesNeeded(PrimitiveType, PrimitiveCount);
    call.vertexCount = static_cast<std::uint32_t>(needed);
    // The last vertex counts only its format's bytes: 6 vertices with a stride of 24 and a 20-byte
    // format take 5 * 24 + 20 = 140. A full 144 could run past the buffer's end.
    const std::size_t vertexBytes = (needed - 1) * stream.stride + *vertexSize;
    if (!pipeline::FastPixels::Covers(call) ||
        !deferred_.Defer(call, vertexBytes, levels, state_.textures, *backBuffer_.get(),
                         depthBuffer_.get())) {
      // Reached when the draw is not covered or the queue declines it. Earlier held draws go
      // first, so that overlapping pixels and depth tests come out in call order.
      deferred_.Finish();
      pipeline::DrawFast(call, helpers_);
    }
  } else {
    pipeline::Draw(call);
  }
  return D3D_OK;
}

}  // namespace d3d9
