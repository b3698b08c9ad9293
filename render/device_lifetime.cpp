/*
 * Creates the Direct3D 9 interface and its device, and holds both, with the shared textures and
 * vertex buffers, in globals. InitDirect3D calls InitScene only once a device exists. Cleanup also
 * copes with a start that failed halfway, since absent objects are null.
 */
#include "render/renderer.h"

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
D3DPRESENT_PARAMETERS g_d3dpp;
LPDIRECT3DTEXTURE9 g_pImageTexture = NULL;
LPDIRECT3DTEXTURE9 g_pBumpTexture = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pScreenVB = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pLensVB = NULL;

HRESULT InitDirect3D(HWND hWnd)
{
    g_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (g_pD3D == NULL)
        return E_FAIL;

    // The zeroed back buffer size makes a windowed device take the size of the window's client
    // area.
    ZeroMemory(&g_d3dpp, sizeof(g_d3dpp));
    g_d3dpp.Windowed = TRUE;
    g_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    g_d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    g_d3dpp.EnableAutoDepthStencil = TRUE;
    g_d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    g_d3dpp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;

    // Tries the hardware device first, then the reference device.
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING, &g_d3dpp, &g_pd3dDevice))) {
        if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, hWnd,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &g_d3dpp,
                                        &g_pd3dDevice))) {
            g_pd3dDevice = NULL;
            return E_FAIL;
        }
    }

    InitScene();
    return S_OK;
}

// Releases an object that may be absent and forgets it.
template <typename T>
static void SafeRelease(T*& pObject)
{
    if (pObject != NULL) {
        pObject->Release();
        pObject = NULL;
    }
}

void Cleanup()
{
    // Resources go before the device that made them, and the device before its interface.
    SafeRelease(g_pBumpTexture);
    SafeRelease(g_pImageTexture);
    SafeRelease(g_pLensVB);
    SafeRelease(g_pScreenVB);
    SafeRelease(g_pd3dDevice);
    SafeRelease(g_pD3D);
}
