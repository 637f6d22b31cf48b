/*
 * Runs the tests between SetUp and TearDown and returns GoogleTest's result.
 */
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TestEnvironment::SetUp();
  const int result = RUN_ALL_TESTS();
  TestEnvironment::TearDown();
  return result;
}
