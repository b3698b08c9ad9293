/*
 * Builds what a frame needs before it can be drawn: fixed device states, the image and
 * displacement textures, the two quads and the camera. InitScene runs the steps and can be
 * repeated, since each resource is released before it is made again. DrawScene later uses the
 * buffers and textures through the shared globals and reads the camera's matrices back from the
 * device.
 */
#include <d3dx9.h>

#include "common/failure_report.h"
#include "common/image_path.h"
#include "render/renderer.h"
#include "render/vertices.h"

// Just in front of the far plane (bits 0x3F7FFFEF).
static const FLOAT BACKGROUND_Z = 0.99999899f;

static void CreateScreenQuad()
{
    if (g_pScreenVB != NULL) {
        g_pScreenVB->Release();
        g_pScreenVB = NULL;
    }
    // Managed buffers survive a device reset, which is why Render can call Reset without releasing
    // them.
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(4 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY,
                                                D3DFVF_SCREENVERTEX, D3DPOOL_MANAGED,
                                                &g_pScreenVB, NULL))) {
        g_pScreenVB = NULL;
        return;
    }
    ScreenVertex* v;
    if (FAILED(g_pScreenVB->Lock(0, 0, (void**)&v, 0)))
        return;
    // The strip runs bottom left, top left, bottom right, top right, so its first triangle is
    // clockwise and passes the culling of counter-clockwise faces.
    v[0] = ScreenVertex{0.0f, 256.0f, BACKGROUND_Z, 1.0f, 0xFFFFFFFF, 0.0f, 1.0f};
    v[1] = ScreenVertex{0.0f, 0.0f, BACKGROUND_Z, 1.0f, 0xFFFFFFFF, 0.0f, 0.0f};
    v[2] = ScreenVertex{256.0f, 256.0f, BACKGROUND_Z, 1.0f, 0xFFFFFFFF, 1.0f, 1.0f};
    v[3] = ScreenVertex{256.0f, 0.0f, BACKGROUND_Z, 1.0f, 0xFFFFFFFF, 1.0f, 0.0f};
    g_pScreenVB->Unlock();
}

static void SetLensVertex(LensVertex* v, FLOAT x, FLOAT y, FLOAT tu1, FLOAT tv1)
{
    v->x = x;
    v->y = y;
    v->z = 0.0f;
    v->tu1 = tu1;
    v->tv1 = tv1;
}

static void CreateLensQuad()
{
    if (g_pLensVB != NULL) {
        g_pLensVB->Release();
        g_pLensVB = NULL;
    }
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(4 * sizeof(LensVertex), D3DUSAGE_WRITEONLY,
                                                D3DFVF_LENSVERTEX, D3DPOOL_MANAGED, &g_pLensVB,
                                                NULL))) {
        g_pLensVB = NULL;
        return;
    }
    LensVertex* v;
    if (FAILED(g_pLensVB->Lock(0, 0, (void**)&v, 0)))
        return;
    // World y points up and tv1 down, so the bottom edge at y = -256 gets tv1 = 1.
    SetLensVertex(&v[0], -256.0f, -256.0f, 0.0f, 1.0f);
    SetLensVertex(&v[1], -256.0f, 256.0f, 0.0f, 0.0f);
    SetLensVertex(&v[2], 256.0f, -256.0f, 1.0f, 1.0f);
    SetLensVertex(&v[3], 256.0f, 256.0f, 1.0f, 0.0f);
    g_pLensVB->Unlock();
}

void SetupCamera()
{
    D3DXVECTOR3 vEye(0.0f, 0.0f, -620.0f);
    D3DXVECTOR3 vAt(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 vUp(0.0f, 1.0f, 0.0f);
    D3DXMATRIX matView;
    D3DXMatrixLookAtLH(&matView, &vEye, &vAt, &vUp);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);

    D3DXMATRIX matProj;
    // At distance 620 the view reaches 620 * tan(22.5 degrees) = 256.8 to each side, so the square
    // of +-256 almost fills it.
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 4, 1.0f, 1.0f, 3000.0f);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);
}

void InitScene()
{
    g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // The lens lies at depth 1.0003334 * 619 / 620 = 0.9987, in front of BACKGROUND_Z, so it
    // passes the depth test over the background.
    g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);

    g_pd3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    g_pd3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);

    // Displaced lookups can leave the image: at the left edge 0.092 - 0.2 * 61 / 127 is about
    // -0.004. Clamping repeats the border there instead of showing the opposite side.
    g_pd3dDevice->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    g_pd3dDevice->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    g_pd3dDevice->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    g_pd3dDevice->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    g_pd3dDevice->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_NONE);

    if (g_pImageTexture != NULL) {
        g_pImageTexture->Release();
        g_pImageTexture = NULL;
    }
    // An image that cannot be loaded leaves the texture empty and the picture black;
    // the user is told why.
    if (FAILED(D3DXCreateTextureFromFileA(g_pd3dDevice, g_szImagePath, &g_pImageTexture)))
        ReportLastError(g_szImagePath);

    CreateSphereBumpMap(256, 256);
    CreateScreenQuad();
    CreateLensQuad();

    g_pd3dDevice->SetVertexShader(NULL);
    SetupCamera();
}
