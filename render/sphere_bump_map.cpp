#include <math.h>

#include "render/renderer.h"

// Maps an angle in radians to texel units: +-pi/2 becomes +-64.
static const float K = 40.7436638f;

// Height of the hemisphere of radius r over a texel at squared distance d from
// its centre; 0 outside the disc.
static float SphereHeight(float d, int r)
{
    double r2 = (double)r * r;
    if (r2 < d)
        return 0.0f;
    return (float)sqrt(r2 - d);
}

// Signed texel value for the slope between two heights: the arctangent of the
// height step, scaled, rounded to single precision and truncated toward zero.
static int SlopeValue(float hHere, float hNext)
{
    float value = (float)(K * atan((double)hHere - (double)hNext));
    return (int)value;
}

HRESULT CreateSphereBumpMap(int width, int height)
{
    if (g_pBumpTexture != NULL) {
        g_pBumpTexture->Release();
        g_pBumpTexture = NULL;
    }
    if (FAILED(g_pd3dDevice->CreateTexture(width, height, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED,
                                           &g_pBumpTexture, NULL))) {
        g_pBumpTexture = NULL;
        return E_FAIL;
    }

    // A texture that cannot be written is no displacement map: drop it.
    D3DLOCKED_RECT locked;
    if (FAILED(g_pBumpTexture->LockRect(0, &locked, NULL, 0))) {
        g_pBumpTexture->Release();
        g_pBumpTexture = NULL;
        return E_FAIL;
    }

    // The centre is the texel (r, r), not the geometric centre, and the radius
    // comes from the width alone.
    int r = width >> 1;
    for (int y = 0; y < height; y++) {
        BYTE* pRow = (BYTE*)locked.pBits + y * locked.Pitch;
        int yn = (y == height - 1) ? y : y + 1;
        for (int x = 0; x < width; x++) {
            int xn = (x == width - 1) ? x : x + 1;
            int d0 = (x - r) * (x - r) + (y - r) * (y - r);
            int d1 = (xn - r) * (xn - r) + (y - r) * (y - r);
            int d2 = (x - r) * (x - r) + (yn - r) * (yn - r);
            float h0 = SphereHeight((float)d0, r);
            float h1 = SphereHeight((float)d1, r);
            float h2 = SphereHeight((float)d2, r);
            int u = SlopeValue(h0, h1);
            int v = SlopeValue(h0, h2);
            pRow[x * 2 + 0] = (BYTE)(u & 0xFF);
            pRow[x * 2 + 1] = (BYTE)(v & 0xFF);
        }
    }

    g_pBumpTexture->UnlockRect(0);
    return S_OK;
}
