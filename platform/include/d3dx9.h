// The D3DX9 utility kit surface the program uses: the texture loader and the two
// left-handed matrix builders. Our own declarations, with the kit's names and values.
#pragma once

#include <d3d9.h>

#define D3DX_PI ((FLOAT)3.141592654f)

#define D3DXERR_INVALIDDATA ((HRESULT)0x88760B59)

struct D3DXVECTOR3 : D3DVECTOR {
  D3DXVECTOR3() = default;
  D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz) : D3DVECTOR{fx, fy, fz} {}
};

struct D3DXMATRIX : D3DMATRIX {
  D3DXMATRIX() = default;
};

// Loads an image file into a managed texture: sizes rounded up to powers of two,
// the full mip chain, the format taken from the image. On failure the texture
// variable is left untouched: D3DXERR_INVALIDDATA for a missing, unreadable or
// unrecognised file, D3DERR_INVALIDCALL for an empty one; the thread's last error then
// holds the reason, in words through FormatMessageA (the system's for a file that
// cannot be read, the reader's for one it refuses, such as "PNG: the file ends before
// its pixels do").
HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                          LPDIRECT3DTEXTURE9* ppTexture);

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye,
                                      const D3DXVECTOR3* pAt, const D3DXVECTOR3* pUp);
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect,
                                              FLOAT zn, FLOAT zf);
