#include "output/capture.h"

#include <d3d9.h>

#include "output/image_path.h"
#include "render/renderer.h"

HWND g_hWnd = NULL;

// Copies the W x H area at the origin of the back buffer into a new bottom-up
// 24-bit DIB section; NULL when the capture cannot be made.
static HBITMAP CaptureBackBuffer(int width, int height)
{
    IDirect3DSurface9* pBackBuffer = NULL;
    if (FAILED(g_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer)))
        return NULL;
    HDC hdcBackBuffer = NULL;
    if (FAILED(pBackBuffer->GetDC(&hdcBackBuffer))) {
        pBackBuffer->Release();
        return NULL;
    }

    BITMAPINFO bmi;
    ZeroMemory(&bmi, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    HBITMAP hBitmap = CreateDIBSection(hdcBackBuffer, &bmi, DIB_RGB_COLORS, NULL, NULL, 0);

    if (hBitmap != NULL) {
        HDC hdcMemory = CreateCompatibleDC(hdcBackBuffer);
        HGDIOBJ hPrevious = SelectObject(hdcMemory, hBitmap);
        BitBlt(hdcMemory, 0, 0, width, height, hdcBackBuffer, 0, 0, SRCCOPY);
        SelectObject(hdcMemory, hPrevious);
        DeleteDC(hdcMemory);
    }

    pBackBuffer->ReleaseDC(hdcBackBuffer);
    pBackBuffer->Release();
    return hBitmap;
}

static void WriteBitmapFile(const char* szName, const DIBSECTION& ds)
{
    DWORD imageSize = (DWORD)ds.dsBm.bmWidthBytes * (DWORD)ds.dsBm.bmHeight;
    BITMAPFILEHEADER bfh;
    ZeroMemory(&bfh, sizeof(bfh));
    bfh.bfType = 0x4D42;  // "BM"
    bfh.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    bfh.bfSize = bfh.bfOffBits + imageSize;

    HANDLE hFile = CreateFileA(szName, GENERIC_WRITE, FILE_SHARE_WRITE, NULL, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(hFile, &bfh, sizeof(bfh), &written, NULL);
    WriteFile(hFile, &ds.dsBmih, sizeof(BITMAPINFOHEADER), &written, NULL);
    WriteFile(hFile, ds.dsBm.bmBits, imageSize, &written, NULL);
    CloseHandle(hFile);
}

void SaveBackBufferBitmap()
{
    if (g_pd3dDevice == NULL)
        return;
    RECT rc;
    if (!GetClientRect(g_hWnd, &rc) || rc.right <= 0 || rc.bottom <= 0)
        return;

    HBITMAP hBitmap = CaptureBackBuffer(rc.right, rc.bottom);
    if (hBitmap == NULL)
        return;

    DIBSECTION ds;
    if (GetObjectA(hBitmap, sizeof(ds), &ds) == (int)sizeof(ds) && ds.dsBm.bmBits != NULL &&
        MakeOutputName(g_szImagePath, sizeof(g_szImagePath)))
        WriteBitmapFile(g_szImagePath, ds);

    DeleteObject(hBitmap);
}
