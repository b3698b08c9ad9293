#include "output/capture.h"

#include <d3d9.h>
#include <string.h>

#include "common/failure_report.h"
#include "common/image_path.h"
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

// TRUE when both names lead to one file, through links or not.
static BOOL IsSameFile(const char* szFirst, const char* szSecond)
{
    BY_HANDLE_FILE_INFORMATION info[2];
    const char* names[2] = {szFirst, szSecond};
    for (int i = 0; i < 2; i++) {
        HANDLE hFile = CreateFileA(names[i], 0, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (hFile == INVALID_HANDLE_VALUE)
            return FALSE;
        BOOL bKnown = GetFileInformationByHandle(hFile, &info[i]);
        CloseHandle(hFile);
        if (!bKnown)
            return FALSE;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
           info[0].nFileIndexLow == info[1].nFileIndexLow;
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
    if (hFile == INVALID_HANDLE_VALUE) {
        ReportLastError(szName);
        return;
    }
    DWORD written;
    BOOL bWritten = WriteFile(hFile, &bfh, sizeof(bfh), &written, NULL) &&
                    WriteFile(hFile, &ds.dsBmih, sizeof(BITMAPINFOHEADER), &written, NULL) &&
                    WriteFile(hFile, ds.dsBm.bmBits, imageSize, &written, NULL);
    if (!bWritten) {
        ReportLastError(szName);
        CloseHandle(hFile);  // a file not written whole is not put in place
        return;
    }
    // The file takes the output name only when it is closed whole.
    if (!CloseHandle(hFile))
        ReportLastError(szName);
}

// Writes the bitmap under the output name of the current image path, which is
// rewritten to it, unless that name leads back to the image itself.
static void WriteOutputFile(const DIBSECTION& ds)
{
    char szImage[IMAGE_PATH_CAPACITY];
    strcpy(szImage, g_szImagePath);
    if (!MakeOutputName(g_szImagePath, sizeof(g_szImagePath))) {
        ReportFileFailure(g_szImagePath, "the output name would be too long; not written");
        return;
    }
    if (IsSameFile(szImage, g_szImagePath)) {
        ReportFileFailure(g_szImagePath, "is the input image itself; not written");
        return;
    }
    WriteBitmapFile(g_szImagePath, ds);
}

void SaveBackBufferBitmap()
{
    if (g_pd3dDevice == NULL)
        return;
    RECT rc;
    // Minimised, there is nothing to capture.
    if (!GetClientRect(g_hWnd, &rc) || rc.right <= 0 || rc.bottom <= 0)
        return;

    HBITMAP hBitmap = CaptureBackBuffer(rc.right, rc.bottom);
    if (hBitmap == NULL) {
        ReportFileFailure(g_szImagePath, "the picture cannot be captured; not written");
        return;
    }

    DIBSECTION ds;
    if (GetObjectA(hBitmap, sizeof(ds), &ds) == (int)sizeof(ds) && ds.dsBm.bmBits != NULL)
        WriteOutputFile(ds);
    else
        ReportFileFailure(g_szImagePath, "the picture cannot be captured; not written");

    DeleteObject(hBitmap);
}
