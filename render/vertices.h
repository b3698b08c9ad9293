// The vertex records of the scene's two quads and their vertex formats, shared
// by the code that fills the buffers and the code that draws them.
#pragma once

#include <d3d9.h>

// A pre-transformed vertex of the background quad, in window pixels.
struct ScreenVertex {
    FLOAT x, y, z, rhw;
    DWORD diffuse;
    FLOAT tu, tv;
};
#define D3DFVF_SCREENVERTEX (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1)

// A world-space vertex of the lens square; the second pair is never written or
// read, since the image stage takes its coordinates from the camera-space position.
struct LensVertex {
    FLOAT x, y, z;
    FLOAT tu1, tv1;
    FLOAT tu2, tv2;
};
#define D3DFVF_LENSVERTEX (D3DFVF_XYZ | D3DFVF_TEX2)
