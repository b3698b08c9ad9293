/*
 * Holds the current image path in one global buffer and derives output names in place, copying
 * only after the length check.
 */
#include "common/image_path.h"

#include <string.h>

char g_szImagePath[IMAGE_PATH_CAPACITY];

static const char OUTPUT_SUFFIX[] = "_new.bmp";

BOOL SetImagePath(const char* szPath)
{
    size_t length = strlen(szPath);
    if (length >= sizeof(g_szImagePath)) {
        g_szImagePath[0] = '\0';
        return FALSE;
    }
    memcpy(g_szImagePath, szPath, length + 1);
    return TRUE;
}

BOOL MakeOutputName(char* szPath, size_t capacity)
{
    // The last "." of the whole path, folders included.
    char* pDot = strrchr(szPath, '.');
    size_t keep = pDot != NULL ? (size_t)(pDot - szPath) : strlen(szPath);
    // The suffix size counts its terminator: keeping "ab" needs 2 + 9 = 11 bytes, so a capacity of
    // 11 just fits.
    if (keep + sizeof(OUTPUT_SUFFIX) > capacity)
        return FALSE;
    memcpy(szPath + keep, OUTPUT_SUFFIX, sizeof(OUTPUT_SUFFIX));
    return TRUE;
}
