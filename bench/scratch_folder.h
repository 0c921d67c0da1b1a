// A folder of the benchmarks' own under the temporary folder, removed with its files at
// the end; the database file that a load left open is closed first.
#pragma once

#include <string>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return m_folder + "/" + name; }

private:
    std::string m_folder;
};
