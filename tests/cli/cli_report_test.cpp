#include <gtest/gtest.h>

#include "tests/support/test_support.h"

using test_support::RunCli;

TEST(CliReport, SampleReportsWithStatusZero) {
    const auto result = RunCli({"report", MAVRIX_SOURCE_DIR "/examples/CorvelDB.pdb"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("Number of Tracks = 6\n"), std::string::npos);
}
