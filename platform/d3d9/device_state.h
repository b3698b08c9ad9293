// Everything a device remembers between calls that Reset sets back: render,
// sampler and texture-stage states, transforms, the viewport, the vertex format
// and the objects bound to it. Only the states the pipeline honours are kept;
// setting any other, or a value the pipeline does not implement, is refused.
#pragma once

#include <d3d9.h>

#include <array>

#include "d3d9/draw_call.h"
#include "d3d9/ref_counted.h"
#include "d3d9/texture.h"
#include "d3d9/vertex_buffer.h"

namespace d3d9 {

inline constexpr DWORD kSamplerCount = pipeline::kStageCount;

struct RenderStates {
  DWORD zEnable = D3DZB_FALSE;
  DWORD zWriteEnable = TRUE;
  DWORD cullMode = D3DCULL_CCW;
  DWORD zFunc = D3DCMP_LESSEQUAL;
};

struct SamplerStates {
  DWORD addressU = D3DTADDRESS_WRAP;
  DWORD addressV = D3DTADDRESS_WRAP;
  DWORD magFilter = D3DTEXF_POINT;
  DWORD minFilter = D3DTEXF_POINT;
  DWORD mipFilter = D3DTEXF_NONE;
};

// Floating-point states hold their 32-bit patterns, as the platform passes them.
struct StageStates {
  DWORD colorOp = D3DTOP_DISABLE;
  DWORD colorArg1 = D3DTA_TEXTURE;
  DWORD colorArg2 = D3DTA_CURRENT;
  DWORD alphaOp = D3DTOP_DISABLE;
  DWORD alphaArg1 = D3DTA_TEXTURE;
  DWORD alphaArg2 = D3DTA_CURRENT;
  std::array<DWORD, 4> bumpEnvMat{};  // M00, M01, M10, M11
  DWORD bumpEnvLScale = 0;
  DWORD bumpEnvLOffset = 0;
  DWORD texCoordIndex = 0;
  DWORD textureTransformFlags = D3DTTFF_DISABLE;
};

struct StreamSource {
  Hold<VertexBuffer> buffer;
  UINT offset = 0;
  UINT stride = 0;
};

struct DeviceState {
  RenderStates render;
  std::array<SamplerStates, kSamplerCount> samplers;
  std::array<StageStates, pipeline::kStageCount> stages;
  D3DMATRIX world;
  D3DMATRIX view;
  D3DMATRIX projection;
  std::array<D3DMATRIX, pipeline::kStageCount> textureTransforms;
  D3DVIEWPORT9 viewport{};
  std::array<Hold<Texture>, pipeline::kStageCount> textures;
  DWORD fvf = 0;
  StreamSource stream;
};

// The state of a device just created or reset with that back buffer.
DeviceState DefaultDeviceState(UINT backBufferWidth, UINT backBufferHeight,
                               bool hasDepthBuffer);

// The place a state is kept, or null for a state the device does not keep.
DWORD* RenderStateSlot(RenderStates& states, D3DRENDERSTATETYPE state) noexcept;
DWORD* SamplerStateSlot(SamplerStates& states, D3DSAMPLERSTATETYPE state) noexcept;
DWORD* StageStateSlot(StageStates& states, D3DTEXTURESTAGESTATETYPE state) noexcept;
D3DMATRIX* TransformSlot(DeviceState& state, D3DTRANSFORMSTATETYPE transform) noexcept;

// Whether the pipeline implements that value of the state.
bool IsSupportedValue(D3DRENDERSTATETYPE state, DWORD value) noexcept;
bool IsSupportedValue(D3DSAMPLERSTATETYPE state, DWORD value) noexcept;
bool IsSupportedValue(D3DTEXTURESTAGESTATETYPE state, DWORD value) noexcept;

}  // namespace d3d9
