#include <gtest/gtest.h>

#include "platform/mem/Memory.h"

int main(int argc, char** argv) {
  Host::Mem::Init();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
