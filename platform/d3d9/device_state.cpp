/*
 * Decides which device states exist, where each is stored, which values it may take and what it
 * starts as. The slot functions turn a state's identifier into a pointer inside the caller's
 * structure, and the IsSupportedValue overloads judge a value without storing it. Neither does the
 * other's work, so a setter needs both answers before it writes through the pointer, while a
 * getter needs the slot alone. Nothing here keeps data of its own beyond a constant identity
 * matrix.
 */
#include "d3d9/device_state.h"

namespace d3d9 {

namespace {

constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// One list serves both the colour and the alpha operation of a stage.
bool IsTextureOp(DWORD op) {
  switch (op) {
    case D3DTOP_DISABLE:
    case D3DTOP_SELECTARG1:
    case D3DTOP_SELECTARG2:
    case D3DTOP_MODULATE:
    case D3DTOP_BUMPENVMAP:
      return true;
  }
  return false;
}

// The whole value is compared, so an argument combined with a modifier flag, such as D3DTA_DIFFUSE
// | D3DTA_COMPLEMENT, is refused.
bool IsTextureArgument(DWORD argument) {
  return argument == D3DTA_DIFFUSE || argument == D3DTA_CURRENT || argument == D3DTA_TEXTURE;
}

// The upper 16 bits say how coordinates are generated and the lower 16 which set is used.
// D3DTSS_TCI_CAMERASPACEPOSITION | 1 splits into that generation mode and set 1, and is accepted;
// a set number of kStageCount or more is refused.
bool IsCoordinateSource(DWORD index) {
  const DWORD generation = index & 0xffff0000u;
  const DWORD pair = index & 0xffffu;
  return pair < pipeline::kStageCount &&
         (generation == D3DTSS_TCI_PASSTHRU || generation == D3DTSS_TCI_CAMERASPACEPOSITION);
}

}  // namespace

DeviceState DefaultDeviceState(UINT backBufferWidth, UINT backBufferHeight,
                               bool hasDepthBuffer) {
  // Most defaults come from the member initialisers in the header. The code below adds those that
  // depend on the stage number, the back buffer or the presence of a depth buffer.
  DeviceState state;
  state.render.zEnable = hasDepthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
  for (DWORD stage = 0; stage < state.stages.size(); ++stage) {
    state.stages[stage].texCoordIndex = stage;
  }
  state.stages[0].colorOp = D3DTOP_MODULATE;
  state.stages[0].alphaOp = D3DTOP_SELECTARG1;
  // The matrices have no initialisers in DeviceState, so without these assignments they would hold
  // indeterminate values.
  state.world = state.view = state.projection = kIdentity;
  state.textureTransforms.fill(kIdentity);
  state.viewport = {.X = 0,
                    .Y = 0,
                    .Width = backBufferWidth,
                    .Height = backBufferHeight,
                    .MinZ = 0,
                    .MaxZ = 1};
  return state;
}

// The pointer leads into states itself: writing through it changes the state at once, and it is
// valid only as long as that object.
DWORD* RenderStateSlot(RenderStates& states, D3DRENDERSTATETYPE state) noexcept {
  switch (state) {
    case D3DRS_ZENABLE:
      return &states.zEnable;
    case D3DRS_ZWRITEENABLE:
      return &states.zWriteEnable;
    case D3DRS_CULLMODE:
      return &states.cullMode;
    case D3DRS_ZFUNC:
      return &states.zFunc;
  }
  return nullptr;
}

DWORD* SamplerStateSlot(SamplerStates& states, D3DSAMPLERSTATETYPE state) noexcept {
  switch (state) {
    case D3DSAMP_ADDRESSU:
      return &states.addressU;
    case D3DSAMP_ADDRESSV:
      return &states.addressV;
    case D3DSAMP_MAGFILTER:
      return &states.magFilter;
    case D3DSAMP_MINFILTER:
      return &states.minFilter;
    case D3DSAMP_MIPFILTER:
      return &states.mipFilter;
  }
  return nullptr;
}

DWORD* StageStateSlot(StageStates& states, D3DTEXTURESTAGESTATETYPE state) noexcept {
  switch (state) {
    case D3DTSS_COLOROP:
      return &states.colorOp;
    case D3DTSS_COLORARG1:
      return &states.colorArg1;
    case D3DTSS_COLORARG2:
      return &states.colorArg2;
    case D3DTSS_ALPHAOP:
      return &states.alphaOp;
    case D3DTSS_ALPHAARG1:
      return &states.alphaArg1;
    case D3DTSS_ALPHAARG2:
      return &states.alphaArg2;
    case D3DTSS_BUMPENVMAT00:
      return &states.bumpEnvMat[0];
    case D3DTSS_BUMPENVMAT01:
      return &states.bumpEnvMat[1];
    case D3DTSS_BUMPENVMAT10:
      return &states.bumpEnvMat[2];
    case D3DTSS_BUMPENVMAT11:
      return &states.bumpEnvMat[3];
    case D3DTSS_TEXCOORDINDEX:
      return &states.texCoordIndex;
    case D3DTSS_BUMPENVLSCALE:
      return &states.bumpEnvLScale;
    case D3DTSS_BUMPENVLOFFSET:
      return &states.bumpEnvLOffset;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
      return &states.textureTransformFlags;
  }
  return nullptr;
}

D3DMATRIX* TransformSlot(DeviceState& state, D3DTRANSFORMSTATETYPE transform) noexcept {
  if (transform == D3DTS_WORLD) return &state.world;
  if (transform == D3DTS_VIEW) return &state.view;
  if (transform == D3DTS_PROJECTION) return &state.projection;
  // The difference is signed so that transforms numbered below D3DTS_TEXTURE0 come out negative
  // and fail the range test. D3DTS_TEXTURE7 gives 7, while D3DTS_WORLDMATRIX(1) is 257 - 16 = 241
  // and yields null.
  const int stage = static_cast<int>(transform) - static_cast<int>(D3DTS_TEXTURE0);
  if (stage >= 0 && stage < pipeline::kStageCount) return &state.textureTransforms[stage];
  return nullptr;
}

bool IsSupportedValue(D3DRENDERSTATETYPE state, DWORD value) noexcept {
  switch (state) {
    case D3DRS_ZENABLE:
      return value == D3DZB_FALSE || value == D3DZB_TRUE;
    case D3DRS_ZWRITEENABLE:
      return value == FALSE || value == TRUE;
    case D3DRS_CULLMODE:
      // The range test relies on the enumerators being consecutive from 1 to 3, so 0 and 4 are
      // both refused.
      return value >= D3DCULL_NONE && value <= D3DCULL_CCW;
    case D3DRS_ZFUNC:
      return value >= D3DCMP_NEVER && value <= D3DCMP_ALWAYS;
  }
  return false;
}

bool IsSupportedValue(D3DSAMPLERSTATETYPE state, DWORD value) noexcept {
  switch (state) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
      return value == D3DTADDRESS_WRAP || value == D3DTADDRESS_CLAMP;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
    case D3DSAMP_MIPFILTER:
      // Accepts none, point and linear, which are 0, 1 and 2, for all three filters.
      return value <= D3DTEXF_LINEAR;
  }
  return false;
}

// The cases here have to match those of StageStateSlot: a state added to only one of the two would
// have a place but no accepted value, or the reverse.
bool IsSupportedValue(D3DTEXTURESTAGESTATETYPE state, DWORD value) noexcept {
  switch (state) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
      return IsTextureOp(value);
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
      return IsTextureArgument(value);
    case D3DTSS_TEXCOORDINDEX:
      return IsCoordinateSource(value);
    case D3DTSS_TEXTURETRANSFORMFLAGS:
      return value == D3DTTFF_DISABLE || value == D3DTTFF_COUNT2;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET:
      return true;  // any float pattern
  }
  return false;
}

}  // namespace d3d9
