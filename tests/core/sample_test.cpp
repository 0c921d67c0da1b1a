#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

// The committed sample is what the sample tool writes: regenerate it with `make sample`.
TEST(Sample, CommittedFileMatchesTheGenerator) {
    const pdb_writer::Bytes expected = pdb_writer::SampleDatabase();
    const std::string committed = test_support::ReadWholeFile(MAVRIX_SOURCE_DIR "/examples/CorvelDB.pdb");
    EXPECT_EQ(committed, std::string(expected.begin(), expected.end()));
}
