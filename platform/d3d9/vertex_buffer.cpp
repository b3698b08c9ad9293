/*
 * Creates vertex buffers backed by a byte vector after checking the arguments, and hands out
 * pointers straight into that memory, counting locks so that an Unlock without a matching Lock
 * fails.
 */
#include "d3d9/vertex_buffer.h"

#include <new>

namespace d3d9 {

VertexBuffer::VertexBuffer(Object& device, UINT length) : device_(&device), bytes_(length) {}

HRESULT VertexBuffer::Create(Object& device, UINT length, DWORD usage, DWORD, D3DPOOL pool,
                             IDirect3DVertexBuffer9** buffer) {
  const bool knownPool =
      pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM;
  if (!buffer || length == 0 || (usage & ~DWORD{D3DUSAGE_WRITEONLY}) != 0 || !knownPool) {
    return D3DERR_INVALIDCALL;
  }
  try {
    *buffer = new VertexBuffer(device, length);
  } catch (const std::bad_alloc&) {
    return pool == D3DPOOL_SYSTEMMEM ? E_OUTOFMEMORY : D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

HRESULT VertexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD) {
  // Comparing the size with the space left, rather than adding it to the offset, avoids unsigned
  // wraparound: in a 64-byte buffer, offset 48 accepts sizes up to 16.
  if (!ppbData || OffsetToLock >= bytes_.size() ||
      SizeToLock > bytes_.size() - OffsetToLock) {
    return D3DERR_INVALIDCALL;
  }
  ++locks_;
  *ppbData = bytes_.data() + OffsetToLock;
  return D3D_OK;
}

HRESULT VertexBuffer::Unlock() {
  if (locks_ == 0) return D3DERR_INVALIDCALL;
  --locks_;
  return D3D_OK;
}

}  // namespace d3d9
