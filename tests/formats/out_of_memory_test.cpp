// out_of_memory_test.cpp -- every S3M, XM and IT allocation failing in turn gives LoadStatus 2 and frees what was made.
#include "formats_support.h"

#include "player/player.h"

#include <gtest/gtest.h>

#include <new>

using namespace brix;

namespace {

// Allocations the player makes with new (std::nothrow) that still succeed; -1: all succeed.
int NothrowAllocationsLeft = -1;

// The count stops at 0 and stays there, so once one request is refused, those after it are refused
// too. With 2 left, two succeed and the third and later ones return null. A negative count is
// never changed.
void* NothrowAllocate(std::size_t size, bool array)
{
    if (NothrowAllocationsLeft == 0)
        return nullptr;
    if (NothrowAllocationsLeft > 0)
        --NothrowAllocationsLeft;
    try {
        // Uses the throwing forms, as the nothrow ones are replaced below and would call back into
        // this function.
        return array ? ::operator new[](size) : ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// Replaces the operator for the whole test program, so while a limit is set, nothrow requests from
// outside the player count too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return NothrowAllocate(size, false);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return NothrowAllocate(size, true);
}

namespace {

std::vector<uint8_t> SmallS3m()
{
    S3mBuilder s3m;
    S3mSampleDef s;
    s.length = 16;
    s.data.assign(16, 0x80);
    s3m.samples = {s, s};
    // 0x20 announces a note and instrument on channel 0: C-4 (0x40) and instrument 1. The 0 ends
    // the row.
    s3m.patterns.push_back({0x20, 0x40, 1, 0});
    s3m.orders = {0, 1};
    return s3m.Bytes();
}

std::vector<uint8_t> SmallXm()
{
    XmBuilder xm;
    xm.songLength = 2;
    xm.orders = {0, 1};
    xm.patterns.push_back(XmBuilder::Pattern(2, 2, {{0, 0, 49, 1, 0, 0, 0}}));
    XmInstrumentDef ins;
    XmSampleDef s;
    s.length = 16;
    s.data.assign(16, 1);
    ins.samples = {s, s};
    xm.instruments = {XmInstrumentDef{}, ins};
    return xm.Bytes();
}

std::vector<uint8_t> SmallIt()
{
    ItBuilder it;
    it.orders = {0, 1, 255};
    it.instruments.resize(2);
    ItSampleDef s;
    s.length = 16;
    s.data.assign(16, 1);
    it.samples = {s, s};
    it.patterns.push_back({4, ItBuilder::Pack(4, {{0, 0, 60, 1, -1, -1, 0}})});
    return it.Bytes();
}

TEST(OutOfMemory, EveryFailedAllocationGivesStatusTwo)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {{"S3M", SmallS3m()}, {"XM", SmallXm()}, {"IT", SmallIt()}};
    for (const Case& c : cases) {
        int failures = 0;
        // Each pass allows one allocation more, until a load succeeds. If that happens at left =
        // 12, passes 0 to 11 failed and failures is 12.
        for (int left = 0; left < 200; ++left) {
            NothrowAllocationsLeft = left;
            Module* module = LoadBytes(c.bytes);
            // Lifted before the checks and FreeModule, so that the limit covers the load alone.
            NothrowAllocationsLeft = -1;
            if (module) {
                EXPECT_EQ(LoadStatus, LOAD_OK) << c.what;
                FreeModule(module);
                break;
            }
            EXPECT_EQ(LoadStatus, LOAD_NO_MEMORY) << c.what << " with " << left << " allocations";
            ++failures;
        }
        // A load makes the module, the file copy, the tables, patterns and samples.
        EXPECT_GE(failures, 8) << c.what;
        // 200 would mean that no load ever succeeded.
        EXPECT_LT(failures, 200) << c.what;
    }
}

}  // namespace
