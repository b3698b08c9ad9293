// IDirect3DVertexBuffer9: bytes of vertex data the buffer owns. Every pool keeps its
// memory with the buffer, so contents survive a device reset.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "d3d9/ref_counted.h"

namespace d3d9 {

class VertexBuffer final : public RefCounted<IDirect3DVertexBuffer9> {
 public:
  // IDirect3DDevice9::CreateVertexBuffer for `device`: a zero-filled buffer of
  // `length` bytes (at least 1); usage 0 or D3DUSAGE_WRITEONLY.
  static HRESULT Create(Object& device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                        IDirect3DVertexBuffer9** buffer);

  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  // Size 0 locks from the offset to the end. Locks nest; each needs an Unlock.
  HRESULT STDMETHODCALLTYPE Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData,
                                 DWORD Flags) override;
  HRESULT STDMETHODCALLTYPE Unlock() override;

  const Object* Owner() const noexcept { return device_.get(); }
  const std::vector<std::uint8_t>& Bytes() const noexcept { return bytes_; }

 private:
  VertexBuffer(Object& device, UINT length);
  ~VertexBuffer() override = default;

  Hold<Object> device_;
  std::vector<std::uint8_t> bytes_;
  unsigned locks_ = 0;
};

}  // namespace d3d9
