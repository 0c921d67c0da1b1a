// Writes the bundled sample database (examples/CorvelDB.pdb).
#include <cstdio>
#include <exception>

#include "tools/pdb_writer/sample_database.h"

using namespace pdb_writer;

int main(int argc, char** argv) {
    // Exit status 2 marks a wrong argument count, while 1 marks an exception thrown when building
    // or writing, with its message sent to stderr.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample OUTPUT.pdb\n");
        return 2;
    }
    try {
        WriteFile(argv[1], SampleDatabase());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make-sample: %s\n", failure.what());
        return 1;
    }
    return 0;
}
