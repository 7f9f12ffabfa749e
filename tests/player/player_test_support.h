// player_test_support.h -- the fixture the player's tests share: the fake driver, an open output, helpers.
#pragma once

#include "fake_driver.h"
#include "framework/reset.h"
#include "player/module_file.h"
#include "player/player.h"
#include "player/tick.h"

#include <gtest/gtest.h>

using namespace brix;

class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameworkReset(PLATFORM_HEADLESS);
        UseFakeDriver();
    }
    void TearDown() override
    {
        FreeModule(module);
        module = nullptr;
        FrameworkReset(PLATFORM_SDL);
    }

    // Loads the built file with the loader chain; the test fails when it does not load.
    Module* Load(const ModBuilder& builder)
    {
        std::vector<uint8_t> bytes = builder.Bytes();
        module = LoadModuleFromMemory(bytes.data(), bytes.size());
        EXPECT_NE(module, nullptr) << "LoadStatus " << int(LoadStatus);
        return module;
    }

    // Opens the fake output, loads and starts the module.
    Module* Start(const ModBuilder& builder, int voices = 4)
    {
        EXPECT_TRUE(OpenOutput(22050, voices));
        Load(builder);
        if (module) {
            EXPECT_TRUE(PlayModule(module));
        }
        return module;
    }

    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            module->tickHandler(module);
    }

    Voice& VoiceAt(int v) { return VoiceArray.load()[v]; }

    Module* module = nullptr;
};
