// Test entry: GoogleTest takes its own flags out of the arguments first; those left say where the
// programs are (--programs=DIR, and for other platforms --launcher=CMD and --suffix=.exe).
#include "process.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::Programs::configure(argc, argv);
    return RUN_ALL_TESTS();
}
