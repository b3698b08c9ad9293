#include <math.h>
#include <string.h>

#include "render/renderer.h"
#include "render/vertices.h"

// A device that keeps asking for a reset that does not take is reset this many
// times for one frame; after that the frame is left as it is and the program goes on.
static const int MAX_RESET_RETRIES = 3;

// Strength of the displacement, and the lens's enlargement of the image.
static const FLOAT BUMP_STRENGTH = 0.2f;
static const FLOAT LENS_SCALE = 0.41f;

static DWORD FloatBits(FLOAT f)
{
    DWORD bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Maps a camera-space position of the lens square to image coordinates: the
// middle of the image, enlarged, upright, centred on (0.5, 0.5).
static D3DMATRIX LensTextureMatrix(const D3DMATRIX& matView, const D3DMATRIX& matProj)
{
    FLOAT d = sqrtf(matView._41 * matView._41 + matView._42 * matView._42 +
                    matView._43 * matView._43);
    FLOAT w = matProj._33 * d + matProj._34;

    D3DMATRIX m;
    ZeroMemory(&m, sizeof(m));
    m._11 = (matProj._11 / w) * LENS_SCALE;
    m._22 = (matProj._22 / w) * -LENS_SCALE;
    m._41 = 0.5f;
    m._42 = 0.5f;
    return m;
}

void DrawScene()
{
    // Background: the whole image stretched over the window.
    g_pd3dDevice->SetTexture(0, g_pImageTexture);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    g_pd3dDevice->SetFVF(D3DFVF_SCREENVERTEX);
    g_pd3dDevice->SetStreamSource(0, g_pScreenVB, 0, sizeof(ScreenVertex));
    g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);

    // Lens: the displacement map bends the enlarged image's lookups.
    g_pd3dDevice->SetTexture(0, g_pBumpTexture);
    g_pd3dDevice->SetTexture(1, g_pImageTexture);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, FloatBits(BUMP_STRENGTH));
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, FloatBits(0.0f));
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, FloatBits(0.0f));
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, FloatBits(BUMP_STRENGTH));
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, FloatBits(1.0f));
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, FloatBits(0.0f));
    g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);

    D3DMATRIX matView, matProj;
    g_pd3dDevice->GetTransform(D3DTS_VIEW, &matView);
    g_pd3dDevice->GetTransform(D3DTS_PROJECTION, &matProj);
    D3DMATRIX matTexture = LensTextureMatrix(matView, matProj);
    g_pd3dDevice->SetTransform(D3DTS_TEXTURE1, &matTexture);
    g_pd3dDevice->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    g_pd3dDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX,
                                       D3DTSS_TCI_CAMERASPACEPOSITION | 1);

    g_pd3dDevice->SetFVF(D3DFVF_LENSVERTEX);
    g_pd3dDevice->SetStreamSource(0, g_pLensVB, 0, sizeof(LensVertex));
    g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

static void DrawAndPresent()
{
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        DrawScene();
        g_pd3dDevice->EndScene();
        g_pd3dDevice->SetTexture(0, NULL);
        g_pd3dDevice->SetTexture(1, NULL);
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

void Render()
{
    if (g_pd3dDevice == NULL)
        return;
    DrawAndPresent();
    for (int retry = 0; retry < MAX_RESET_RETRIES; retry++) {
        if (g_pd3dDevice->TestCooperativeLevel() != D3DERR_DEVICENOTRESET)
            return;
        g_pd3dDevice->Reset(&g_d3dpp);
        InitScene();
        DrawAndPresent();
    }
}
