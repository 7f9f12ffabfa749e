// timesync_test.cpp -- the scripting registry's entries and TimeSync's moves, totals and bounds.
#include "toolkit/timesync.h"

#include "display/primitives.h"
#include "display/surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace brix;

namespace {

// Tests two global stores: a table of functions entered by name with their parameter codes, and
// the TimeSync objects with their linked moves. The registry cases add entries and check codes,
// argument sizes, stages and the table limit. The TimeSync cases create an object, append or
// insert moves and check the totals and bounds kept on it. The fixtures empty the stores, because
// the checks rely on counts starting at 0. Fatal errors are tested in child processes, which leave
// the parent's stores alone.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { PublicFunction_Clear(); }
    void TearDown() override { PublicFunction_Clear(); }
};

// What one table entry should hold. The expected argument size is not listed, as it follows from
// the number of codes.
struct Registered {
    const char* name;
    int id;
    std::vector<int> codes;
    PublicFunctionAddress function;
};

TEST_F(Registry, LibraryFunctionsAreEnteredInOrderAtStageOne)
{
    // Ids are not unique, since three entries share 99, so an entry is told apart by its name. The
    // last two names both lead to the address of TimeSync_MoveLine.
    const Registered expected[] = {
        {"Plot", 0, {5, 5, 5}, reinterpret_cast<PublicFunctionAddress>(&Plot)},
        {"Box", 1, {5, 5, 5, 5, 5}, reinterpret_cast<PublicFunctionAddress>(&Box)},
        {"BoxGradient", 2, {5, 5, 5, 5, 5, 5, 5, 5}, reinterpret_cast<PublicFunctionAddress>(&BoxGradient)},
        {"Rect", 3, {5, 5, 5, 5, 5}, reinterpret_cast<PublicFunctionAddress>(&Rect)},
        {"Line", 4, {5, 5, 5, 5, 5}, reinterpret_cast<PublicFunctionAddress>(&Line)},
        {"GetRgb", 5, {5, 5, 5}, reinterpret_cast<PublicFunctionAddress>(&GetRgb)},
        {"TimeSync_CreateObject", 99, {5, 9}, reinterpret_cast<PublicFunctionAddress>(&TimeSync_CreateObject)},
        {"TimeSync_MoveLine", 99, {5, 5, 9}, reinterpret_cast<PublicFunctionAddress>(&TimeSync_MoveLine)},
        {"TimeSync_MoveCurve", 99, {5, 5, 9}, reinterpret_cast<PublicFunctionAddress>(&TimeSync_MoveLine)},
    };
    EXPECT_EQ(PublicFunctionStage, 0);
    RegisterLibraryFunctions();
    // An entry keeps the stage at which it was added. The library's entries therefore hold 1,
    // although the global stage has moved on to 2 by the time registration returns.
    EXPECT_EQ(PublicFunctionStage, 2);
    ASSERT_EQ(PublicFunctionCount, 9);
    for (int i = 0; i < 9; ++i) {
        const PublicFunction& e = PublicFunctions[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(e.Name, expected[i].name);
        EXPECT_EQ(e.Id, expected[i].id);
        EXPECT_EQ(e.Stage, 1);
        EXPECT_EQ(e.Function, expected[i].function);
        // Every code counts as four bytes, including the closing 9: Plot's three codes make 12
        // bytes and BoxGradient's eight make 32.
        EXPECT_EQ(e.ArgumentBytes, 4 * int(expected[i].codes.size()));
        for (size_t c = 0; c < expected[i].codes.size(); ++c)
            EXPECT_EQ(e.ParameterCodes[c], expected[i].codes[c]) << "code " << c;
    }
    // The result points into the table itself; an unknown name gives null.
    EXPECT_EQ(PublicFunction_Find("Line"), &PublicFunctions[4]);
    EXPECT_EQ(PublicFunction_Find("Circle"), nullptr);
}

TEST_F(Registry, ParameterStringsBecomeCodes)
{
    // A type is a letter with its size in bytes, except V, which stands alone. S4V becomes 5, 9
    // and takes 8 argument bytes; an empty string gives no codes and 0 bytes.
    struct Case {
        const char* parameters;
        std::vector<int> codes;
    } cases[] = {
        {"S4V", {5, 9}},
        {"U1S1U2S2U4S4V", {0, 1, 2, 3, 4, 5, 9}},
        {"", {}},
        {"VV", {9, 9}},
    };
    for (const Case& c : cases) {
        // The same name is added for each case and accepted each time, so the table does not
        // refuse duplicates. A null function address is accepted as well.
        PublicFunction* e = PublicFunction_Add("f", nullptr, 7, c.parameters);
        ASSERT_NE(e, nullptr) << c.parameters;
        EXPECT_EQ(e->ArgumentBytes, 4 * int(c.codes.size())) << c.parameters;
        EXPECT_EQ(e->Stage, 0);
        for (size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(e->ParameterCodes[i], c.codes[i]) << c.parameters << " code " << i;
    }
}

TEST_F(Registry, TheHundredAndFirstEntryIsRefusedQuietly)
{
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(PublicFunction_Add("f", nullptr, i, "S4"), nullptr);
    // Copied before the refused call, to show that a full table is left unchanged and the last
    // entry is not overwritten.
    const PublicFunction last = PublicFunctions[99];
    EXPECT_EQ(PublicFunction_Add("g", nullptr, 100, "U1"), nullptr);
    EXPECT_EQ(PublicFunctionCount, 100);
    EXPECT_EQ(std::memcmp(&last, &PublicFunctions[99], sizeof last), 0);
}

TEST(RegistryDeath, BadParameterStringsAndOversizedEntriesAreFatal)
{
    // EXPECT_EXIT runs the call in a child process, so its exit with status 1 does not end the
    // test run. The strings cover an unsupported size, an unknown letter, a missing size, an error
    // after a valid pair, and a lower-case letter.
    for (const char* bad : {"S3", "X4", "S", "U4S8", "s4"})
        EXPECT_EXIT(PublicFunction_Add("f", nullptr, 0, bad), ::testing::ExitedWithCode(1),
                    "PublicFunction_Add: Bad parameter type")
            << bad;
    // The name has exactly 32 characters, which is already too long.
    EXPECT_EXIT(PublicFunction_Add("a_name_of_thirty_two_characters_", nullptr, 0, "S4"), ::testing::ExitedWithCode(1),
                "PublicFunction_Add: Name too long");
    // Each code here is valid; it is their number that exceeds what an entry holds.
    EXPECT_EXIT(PublicFunction_Add("f", nullptr, 0, "S4S4S4S4S4S4S4S4S4S4S4S4S4S4S4S4S4S4S4S4S4"),
                ::testing::ExitedWithCode(1), "PublicFunction_Add: Too many parameters");
}

class TimeSync : public ::testing::Test {
protected:
    void TearDown() override { TimeSync_FreeAll(); }
};

TEST_F(TimeSync, CreationCopiesTheStartValues)
{
    // The start values are variable arguments, one for each component. The count must match what
    // is passed, as the callee cannot check it.
    TimeSyncObject* o = TimeSync_CreateObject(3, 10, -20, 30);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->InUse & 1, 1);
    EXPECT_EQ(o->Components, 3);
    EXPECT_EQ(TimeSyncObjectCount, 1);
    const int starts[3] = {10, -20, 30};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(o->StartValues[i], starts[i]);
        // Both working rows begin at the start values, but the bounds begin at 0 because they are
        // offsets from the start.
        EXPECT_EQ(o->Working[0][i], starts[i]);
        EXPECT_EQ(o->Working[1][i], starts[i]);
        EXPECT_EQ(o->BoundsMin[i], 0);
        EXPECT_EQ(o->BoundsMax[i], 0);
    }
    EXPECT_EQ(o->Moves, nullptr);
    EXPECT_NE(TimeSync_CreateObject(1, 5), o);
    EXPECT_EQ(TimeSyncObjectCount, 2);
}

TEST_F(TimeSync, MoveLengthsAndSpeeds)
{
    // The length is the root of the summed squares, truncated, and the speed is that length times
    // 1000 divided by the duration. For 3 and 4 over 500 this gives 5 and 10. For 1, 1, 1 over 3
    // the root is cut to 1 first, so the speed is 1000 / 3 = 333 and not 577.
    struct Case {
        int components;
        int duration;
        int deltas[4];
        int length, speed;
    } cases[] = {
        {2, 500, {3, 4}, 5, 10},        {4, 500, {3, 4, 12, 100}, 13, 26},  // only the first three components count
        {1, 1, {-7}, 7, 7000},          {3, 3, {1, 1, 1}, 1, 333},          // sqrt 3 truncated
        {2, 0x10005, {6, 8}, 10, 2000},                                     // the duration keeps its low 16 bits
    };
    for (const Case& c : cases) {
        TimeSyncObject* o = TimeSync_CreateObject(c.components, 0, 0, 0, 0);
        // Four deltas are passed even for smaller objects. Unread variable arguments do no harm,
        // so one call serves every case.
        TimeSyncEntry* m = TimeSync_MoveLine(o, 0, c.duration, c.deltas[0], c.deltas[1], c.deltas[2], c.deltas[3]);
        EXPECT_EQ(m->Kind, TIMESYNC_MOVE_LINE);
        EXPECT_EQ(m->Duration, uint16_t(c.duration));
        EXPECT_EQ(m->Length, c.length) << c.deltas[0];
        EXPECT_EQ(m->Speed, c.speed) << c.deltas[0];
        EXPECT_EQ(m->ComponentMask, 0xFFFFFFFFu);
        for (int i = 0; i < c.components; ++i)
            EXPECT_EQ(m->Deltas[i], c.deltas[i]);
        EXPECT_EQ(o->MoveCount, 1);
        EXPECT_EQ(o->TotalLength, c.length);
        EXPECT_EQ(o->TotalDuration, c.duration & 0xFFFF);
    }
}

TEST_F(TimeSync, TotalsAndBoundsFollowThePath)
{
    TimeSyncObject* o = TimeSync_CreateObject(2, 100, 100);
    TimeSync_MoveLine(o, 0, 200, 10, 0);
    TimeSync_MoveLine(o, 1, 300, -30, 5);
    EXPECT_EQ(o->TotalDuration, 500);
    // Each length is truncated before it is added, so the total is a sum of whole numbers.
    EXPECT_EQ(o->TotalLength, 10 + 30);  // sqrt(925) = 30.4
    EXPECT_EQ(o->MoveCount, 2);
    // The bounds follow the running offset from the start at 100, 100. The first component goes 0,
    // 10, -20 and the second 0, 0, 5, so the minimum is -20, 0 and the maximum 10, 5. The starting
    // offset 0 counts too.
    EXPECT_EQ(o->BoundsMin[0], -20);
    EXPECT_EQ(o->BoundsMin[1], 0);
    EXPECT_EQ(o->BoundsMax[0], 10);
    EXPECT_EQ(o->BoundsMax[1], 5);
}

TEST_F(TimeSync, PositionsPlaceMovesInThePath)
{
    // Position 0 puts a move first, position n puts it after the nth move counted from 1, and a
    // position beyond the end appends it. The comments show the list after each call.
    TimeSyncObject* o = TimeSync_CreateObject(1, 0);
    TimeSync_MoveLine(o, 0, 10, 1);  // [1]
    TimeSync_MoveLine(o, 5, 10, 2);  // beyond the end: [1 2]
    TimeSync_MoveLine(o, 0, 10, 3);  // first: [3 1 2]
    TimeSync_MoveLine(o, 1, 10, 4);  // after move 1: [3 1 4 2]
    std::vector<int> order;
    for (TimeSyncEntry* m = o->Moves; m; m = m->Next)
        order.push_back(m->Deltas[0]);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 4, 2}));
}

TEST(TimeSyncDeath, RefusedObjectsAndMoves)
{
    // Neither call passes start values, so the count has to be refused before any of them is read.
    EXPECT_EXIT(TimeSync_CreateObject(0), ::testing::ExitedWithCode(1), "TimeSync_CreateObject: Bad number");
    EXPECT_EXIT(TimeSync_CreateObject(33), ::testing::ExitedWithCode(1), "TimeSync_CreateObject: Bad number");
    // The object is created inside the tested statement and so exists only in the child process.
    EXPECT_EXIT(TimeSync_MoveLine(TimeSync_CreateObject(1, 0), 0, 0, 5), ::testing::ExitedWithCode(1),
                "TimeSync_MoveLine: Null duration");
    EXPECT_EXIT(
        {
            for (int i = 0; i <= TIMESYNC_MAX_OBJECTS; ++i)
                TimeSync_CreateObject(1, i);
        },
        ::testing::ExitedWithCode(1), "TimeSync_CreateObject: Unable to create more objects");
}

}  // namespace
