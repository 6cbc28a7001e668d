/*
 * Starts the server binary in a temporary directory and expects it to finish.
 */
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Program, StartsAndExits)
{
    QTemporaryDir dir;
    const auto result = testsupport::runProgram(testsupport::serverBinary(), {}, dir.path());
    EXPECT_TRUE(result.finished);
}
