// The renderer: the Direct3D objects it owns and the steps that build and draw the scene.
#pragma once

#include <d3d9.h>

extern LPDIRECT3D9 g_pD3D;
extern LPDIRECT3DDEVICE9 g_pd3dDevice;
extern D3DPRESENT_PARAMETERS g_d3dpp;
extern LPDIRECT3DTEXTURE9 g_pImageTexture;
extern LPDIRECT3DTEXTURE9 g_pBumpTexture;
extern LPDIRECT3DVERTEXBUFFER9 g_pScreenVB;
extern LPDIRECT3DVERTEXBUFFER9 g_pLensVB;

// Creates the Direct3D object and a device on the window (hardware, then the
// reference device), then builds the scene. 0 on success, E_FAIL without a device.
HRESULT InitDirect3D(HWND hWnd);
// Releases every Direct3D object that exists; safe after a partial start and twice.
void Cleanup();

// Fills g_pBumpTexture with the displacement of a glass hemisphere. 0, or E_FAIL
// (and a null texture) when the texture cannot be made.
HRESULT CreateSphereBumpMap(int width, int height);

// Sets the fixed states and (re)creates every scene resource; failures are ignored.
void InitScene();
void SetupCamera();

// Draws and presents one frame, resetting the device when it asks for that.
void Render();
// The background and lens passes; only between BeginScene and EndScene.
void DrawScene();
