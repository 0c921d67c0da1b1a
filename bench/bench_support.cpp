/*
 * Gives the benchmarks a temporary folder that lives as long as its object; failing to make one
 * ends the program.
 */
#include "bench/bench_support.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "decode/database_file.h"

ScratchFolder::ScratchFolder() {
    std::string folder = (std::filesystem::temp_directory_path() / "mavrix-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mavrix bench: cannot make a temporary folder");
        std::exit(1);
    }
    m_folder = folder;
}

ScratchFolder::~ScratchFolder() {
    // Taking the error code keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}
