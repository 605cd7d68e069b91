#include <gtest/gtest.h>
TEST(Word, Placeholder) {}
