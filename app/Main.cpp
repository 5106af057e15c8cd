// The program entry of Quillbox.exe and QuillboxAdmin.exe.
#include "app/StartUp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    return qb::RunProgram(instance);
}
