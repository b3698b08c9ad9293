/*
 * Opens a fixed-size window for an image named on the command line and runs a message loop until
 * it closes. Creating the window already does the main work: WM_CREATE stores the path and starts
 * Direct3D, and WM_SIZE renders and saves the picture. Both error paths and Escape send WM_CLOSE,
 * so teardown lives in one place, and the quit message posted there ends the loop.
 */
#include "app/winmain.h"

#include "common/image_path.h"
#include "output/capture.h"
#include "render/renderer.h"

static const char CLASS_NAME[] = "CLASS_Kalvetta";
static const char WINDOW_TITLE[] = "Kalvetta";
static const DWORD WINDOW_STYLE = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The two messages, in Shift_JIS: "for drag and drop of bitmap files only" and
// "Direct3D 9 initialisation failed".
static const char MSG_DROP_ONLY[] =
    "Btimap \x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc Drag & Drop \x90\xea\x97\x70\x82\xc5\x82\xb7";
static const char MSG_D3D_FAILED[] =
    "D3D9\x82\xcc\x8f\x89\x8a\xfa\x89\xbb\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd";

static void OnCreate(HWND hWnd)
{
    g_hWnd = hWnd;
    // A path too long to hold is treated like no path at all.
    if (__argc <= 1 || !SetImagePath(__argv[1])) {
        MessageBoxA(hWnd, MSG_DROP_ONLY, WINDOW_TITLE, MB_OK);
        // SendMessageA runs the WM_CLOSE case before it returns, so the window is already
        // destroyed at this point and InitDirect3D must not follow.
        SendMessageA(hWnd, WM_CLOSE, 0, 0);
        return;
    }
    if (FAILED(InitDirect3D(hWnd))) {
        MessageBoxA(hWnd, MSG_D3D_FAILED, WINDOW_TITLE, MB_OK);
        SendMessageA(hWnd, WM_CLOSE, 0, 0);
    }
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        OnCreate(hWnd);
        return 0;
    case WM_SIZE:
        Render();
        SaveBackBufferBitmap();
        return 0;
    case WM_CLOSE:
        // DestroyWindow sends WM_DESTROY back into this procedure before Cleanup runs, so the
        // device still exists while the window goes away.
        DestroyWindow(hWnd);
        Cleanup();
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            SendMessageA(hWnd, WM_CLOSE, 0, 0);
        return 0;
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    WNDCLASSEXA wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(wc);
    wc.style = 0;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = CLASS_NAME;
    if (!RegisterClassExA(&wc))
        return 0;

    RECT rc = {0, 0, 256, 256};
    // Grows the 256 x 256 client area by the caption and borders. Left and top can turn negative,
    // so the outer size is right - left by bottom - top.
    AdjustWindowRectEx(&rc, WINDOW_STYLE, FALSE, 0);
    HWND hWnd = CreateWindowExA(0, CLASS_NAME, WINDOW_TITLE, WINDOW_STYLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, rc.right - rc.left, rc.bottom - rc.top, NULL, NULL,
                                hInstance, NULL);
    if (hWnd == NULL)
        return 0;

    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return (int)msg.wParam;
}
