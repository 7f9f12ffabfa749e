// initial_values_test.cpp -- InitialValues puts variables of every kind back to their start values.
#include "brix/initial_values.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace brix;

namespace {

// Checks that a single InitialValues object, built over an int, two arrays, a struct and a string
// pointer, restores them all after they are overwritten.
struct Pair {
    int count;
    const char* name;
};

int Counter = 7;
int16_t Row[4] = {1, -2, 3, -4};
uint8_t Table[4096];  // starts all zero
Pair Named = {3, "three"};
const char* Text = "start";
// Defined after the variables it takes, because objects in one file are initialised in order of
// definition.
const InitialValues Start(Counter, Row, Table, Named, Text);

TEST(InitialValues, RestoreBringsBackWhatTheDefinitionsGave)
{
    Counter = 8;
    Row[2] = 30;
    // Touches both ends of the table, so a partial restore would show.
    Table[0] = Table[4095] = 0xFF;
    Named = {0, nullptr};
    Text = nullptr;
    Start.Restore();
    EXPECT_EQ(Counter, 7);
    EXPECT_EQ(Row[0], 1);
    EXPECT_EQ(Row[2], 3);
    EXPECT_EQ(Row[3], -4);
    EXPECT_EQ(Table[0], 0);
    EXPECT_EQ(Table[4095], 0);
    EXPECT_EQ(Named.count, 3);
    EXPECT_STREQ(Named.name, "three");
    EXPECT_STREQ(Text, "start");
}

}  // namespace
