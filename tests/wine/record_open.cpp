// A stand-in for the system's handler of web pages, registered by the tests: notes the
// file it was asked to open in opened.txt beside itself, and ends.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    char self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string note(self, length);
    note = note.substr(0, note.find_last_of('\\') + 1) + "opened.txt";
    std::FILE* out = std::fopen(note.c_str(), "wb");
    if (out == nullptr) return 1;
    for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return 0;
}
