/* A DLL that leaves a mark when it is loaded: DllMain appends its own path to
 * the file named by the environment variable RT_DLL_MARK_FILE. Copied under
 * other names into other folders, it shows which copy a process loaded. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char markFile[MAX_PATH], self[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("RT_DLL_MARK_FILE", markFile, sizeof markFile);
    if (n == 0 || n >= sizeof markFile) return TRUE;
    DWORD length = GetModuleFileNameA(module, self, sizeof self - 2);
    self[length++] = '\n';
    HANDLE f = CreateFileA(markFile, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (f != INVALID_HANDLE_VALUE) {
        DWORD written;
        WriteFile(f, self, length, &written, NULL);
        CloseHandle(f);
    }
    return TRUE;
}

__declspec(dllexport) int MarkNumber(void) { return 7; }
