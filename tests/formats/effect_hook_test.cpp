// effect_hook_test.cpp -- the Z effect of S3M, XM and IT calls the module's effect hook with its parameter.
#include "formats_support.h"

#include "player/player.h"

#include <gtest/gtest.h>

using namespace brix;

namespace {

std::vector<int> HookCalls;

void RecordHook(Module*, uint8_t param)
{
    HookCalls.push_back(param);
}

std::vector<uint8_t> S3mWithHook()
{
    S3mBuilder s3m;
    s3m.patterns.push_back({0x80 | 0, 26, 0x42, 0});  // row 0: Z42; row 1 onward empty
    return s3m.Bytes();
}

std::vector<uint8_t> XmWithHook()
{
    XmBuilder xm;
    xm.patterns.push_back(XmBuilder::Pattern(4, 2, {{0, 1, 0, 0, 0, 35, 0x42}}));
    return xm.Bytes();
}

std::vector<uint8_t> ItWithHook()
{
    ItBuilder it;
    it.patterns.push_back({4, ItBuilder::Pack(4, {{0, 5, -1, -1, -1, 26, 0x42}})});
    return it.Bytes();
}

TEST(EffectHook, ZCallsTheHookOnceOnItsRow)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {{"S3M", S3mWithHook()}, {"XM", XmWithHook()}, {"IT", ItWithHook()}};
    OpenRecordingOutput(4);
    for (const Case& c : cases) {
        Module* module = LoadBytes(c.bytes);
        ASSERT_NE(module, nullptr) << c.what;
        ASSERT_TRUE(PlayModule(module));
        RunTicks(module, 6);  // without a hook the Z row plays as any other
        HookCalls.clear();
        module->effectHook = RecordHook;
        PlayModule(module);
        RunTicks(module, 12);  // two rows at speed 6
        EXPECT_EQ(HookCalls, std::vector<int>{0x42}) << c.what;
        FreeModule(module);
    }
    CloseRecordingOutput();
}

}  // namespace
