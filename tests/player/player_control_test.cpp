// player_control_test.cpp -- settings, opening and closing the output, loading, starting and stopping.
#include "player_test_support.h"

#include <cstdio>
#include <string>

using namespace brix;

namespace {

using PlayerControl = PlayerFixture;

// The expected lengths follow rate * 5 / (tempo * 2), rounded down: 22050 * 5 / 250 = 441, and at
// tempo 32 the 1722.65 becomes 1722.
TEST_F(PlayerControl, TickLengthFormula)
{
    struct Case {
        int rate, tempo, frames;
    };
    const Case cases[] = {
        {22050, 125, 441}, {44100, 125, 882}, {22050, 32, 1722}, {22050, 255, 216},
        {48000, 125, 960}, {11025, 33, 835},  {22050, 0, 55125},  // tempo 0 counts as 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TickFrames(c.rate, c.tempo), c.frames) << c.rate << " Hz, " << c.tempo << " bpm";
        // Has to be set before SetTempo, whose tick length depends on the output rate.
        OutputRate = c.rate;
        Module* m = NewModule();
        SetTempo(m, c.tempo);
        // Tempo 0 is stored as given; it counts as 1 only in the length. The tick length is four
        // times the frame count, so 441 frames give 1764.
        EXPECT_EQ(m->tempo, c.tempo);
        EXPECT_EQ(m->tickLength, c.frames * 4);
        FreeModule(m);
    }
}

TEST_F(PlayerControl, SettingCallsClampAndChooseTheDriver)
{
    struct Case {
        void (*set)(int);
        int* setting;
        int given, stored;
    };
    // Buffer and latency times are raised to at least 1, and the mixer choice to at least 0.
    // Values inside the range pass through unchanged.
    const Case cases[] = {
        {SetBufferMs, &BufferMs, 0, 1},       {SetBufferMs, &BufferMs, -5, 1},    {SetBufferMs, &BufferMs, 30, 30},
        {SetLatencyMs, &LatencyMs, 0, 1},     {SetLatencyMs, &LatencyMs, 35, 35}, {SetMixerChoice, &MixerChoice, -3, 0},
        {SetMixerChoice, &MixerChoice, 2, 2}, {SetOutputType, &OutputType, 3, 3},
    };
    for (const Case& c : cases) {
        c.set(c.given);
        EXPECT_EQ(*c.setting, c.stored) << c.given;
    }
    // Kinds 1 and 2 choose the software driver, and the other kinds tried, even a negative one,
    // the silent driver. The kind is stored as given in all five cases.
    const struct {
        int kind;
        SoundDriver* driver;
    } kinds[] = {
        {1, &SoftwareDriver}, {2, &SoftwareDriver}, {3, &SilentDriver}, {0, &SilentDriver}, {-1, &SilentDriver}};
    for (const auto& k : kinds) {
        SetOutputType(k.kind);
        EXPECT_EQ(CurrentDriver, k.driver) << k.kind;
        EXPECT_EQ(OutputType, k.kind);
    }
}

TEST_F(PlayerControl, SelectOutputDeviceFallsBackToSilence)
{
    struct Case {
        int index;
        bool silent;
    };
    // The fake driver accepts devices 0 and 1. An index past them or below zero switches to the
    // silent driver and sets the output type to 0.
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {-1, true}};
    for (const Case& c : cases) {
        // Needed in each round, because a refused index leaves the silent driver in place. The
        // type is set to 2 so that a fall to 0 can be seen.
        UseFakeDriver();
        OutputType = 2;
        OutputDevice = 0;
        SelectOutputDevice(c.index);
        EXPECT_EQ(CurrentDriver == &SilentDriver, c.silent) << c.index;
        EXPECT_EQ(OutputType, c.silent ? 0 : 2) << c.index;
        if (!c.silent) {
            EXPECT_EQ(OutputDevice, c.index);
        }
    }
}

// Closing the output pauses a playing module and opening it resumes it, without the module losing
// its place in the list of playing modules.
TEST_F(PlayerControl, OpenOutputPausesAndResumesPlayingModules)
{
    ModBuilder b;
    ASSERT_TRUE(Start(b));
    EXPECT_EQ(module->paused, 0);
    EXPECT_EQ(PlayingModules.next, module);
    // One open was already made before this call, so the counts afterwards are one close and two
    // opens.
    EXPECT_TRUE(OpenOutput(44100, 4));  // open again: closes the first output on the way
    EXPECT_EQ(FakeCallsOf("close").size(), 1u);
    EXPECT_EQ(FakeCallsOf("open").size(), 2u);
    EXPECT_EQ(module->paused, 0);
    EXPECT_EQ(module->tickLength, 882 * 4);  // the tick follows the new rate
    CloseOutput();
    // Paused is not stopped: once the output is open again, the module is found playing without a
    // new PlayModule. Meanwhile the voices are gone and the sample registry is empty.
    EXPECT_EQ(module->paused, 1);
    EXPECT_EQ(FakeCallsOf("close").size(), 2u);
    EXPECT_EQ(VoiceArray.load(), nullptr);
    EXPECT_EQ(SampleRegistry.capacity, 0);
    EXPECT_TRUE(OpenOutput(22050, 4));
    EXPECT_EQ(module->paused, 0);
    EXPECT_EQ(module->playing, 1);
}

// Reopening replaces the voice array, so links from channels to voices of the old array must be
// dropped or they would point at freed memory.
TEST_F(PlayerControl, ModuleKeepsPlayingAcrossAReopenWithNewVoices)
{
    ModBuilder b;
    b.samples[0].lengthWords = 100;
    b.Cell(0, 0, 0, 428, 1, 0, 0);
    b.Cell(0, 1, 0, 428, 1, 0, 0);
    ASSERT_TRUE(Start(b));
    Tick();
    ASSERT_NE(FirstLink(&module->channels[0]), nullptr);
    ASSERT_TRUE(OpenOutput(22050, 4));
    // The channel has lost its voice, and the module's ring of voices links to itself, which is
    // how an empty ring looks.
    EXPECT_EQ(FirstLink(&module->channels[0]), nullptr);
    EXPECT_TRUE((module->voices.nextVoice == &module->voices));
    Tick(6);  // row 1's note takes a voice of the new array
    ASSERT_NE(FirstLink(&module->channels[0]), nullptr);
    EXPECT_EQ(FirstLink(&module->channels[0])->voice, &VoiceArray.load()[0]);
}

// Tries a failure at each stage of opening and checks that nothing is left half open, then that a
// later attempt succeeds.
TEST_F(PlayerControl, OpenOutputFailures)
{
    FakeOpenSucceeds = false;
    EXPECT_FALSE(OpenOutput(22050, 8));
    EXPECT_EQ(SampleRegistry.capacity, 0);
    EXPECT_FALSE(OutputIsOpen());

    FakeOpenSucceeds = true;
    // Now the driver opens but the voices cannot be allocated, so the output has to be closed
    // again and the error says why.
    FakeAllocSucceeds = false;
    EXPECT_FALSE(OpenOutput(22050, 8));
    EXPECT_EQ(PlayerError, PLAYER_NO_VOICES);
    EXPECT_EQ(VoiceArray.load(), nullptr);
    EXPECT_FALSE(OutputIsOpen());

    FakeAllocSucceeds = true;
    EXPECT_TRUE(OpenOutput(22050, 8));
    // A successful open clears the error left by the failed one. The registry starts with 256
    // slots.
    EXPECT_EQ(PlayerError, 0);
    EXPECT_EQ(VoiceCount.load(), 8);
    EXPECT_EQ(SampleRegistry.capacity, 256);
}

// Voice calls report failure under the silent driver, yet opening the output and playing a module
// succeed, so a program can go on without sound.
TEST_F(PlayerControl, SilentOutputSucceedsAndMixesNothing)
{
    SetOutputType(3);
    EXPECT_TRUE(OpenOutput(22050, 8));
    EXPECT_EQ(VoicePlay(-1, &InvalidSample), -1);
    EXPECT_FALSE(VoiceSetVolume(0, 100));
    ModBuilder b;
    Load(b);
    EXPECT_TRUE(PlayModule(module));
}

TEST_F(PlayerControl, PlayStopAndFree)
{
    ModBuilder b;
    b.samples[0].lengthWords = 100;
    b.Cell(0, 0, 0, 428, 1, 0, 0);
    ASSERT_TRUE(Start(b));
    EXPECT_EQ(module->speed, 6);
    EXPECT_EQ(module->tempo, 125);
    // -1 means that no jump is waiting, so the first tick starts from the current position.
    EXPECT_EQ(module->nextOrder, -1);
    EXPECT_EQ(module->nextRow, -1);
    EXPECT_EQ(module->channels[1].pan, 191);
    Tick(3);
    EXPECT_EQ(VoiceAt(0).reserved, 1);
    EXPECT_FALSE((module->voices.nextVoice == &module->voices));

    // Playing a module that already plays has to give back the voices of the first run, as the
    // empty sample and the cleared reservation show.
    EXPECT_TRUE(PlayModule(module));  // restarts from the beginning
    EXPECT_EQ(module->tick, 0);
    EXPECT_EQ(VoiceAt(0).sample, nullptr);
    EXPECT_EQ(VoiceAt(0).reserved, 0);

    Tick();
    StopModule(module);
    EXPECT_EQ(module->playing, 0);
    EXPECT_EQ(module->channels, nullptr);
    // A node linked to itself is out of the list, and a list head linked to itself is an empty
    // list.
    EXPECT_EQ(module->next, module);
    EXPECT_EQ(PlayingModules.next, &PlayingModules);
    EXPECT_EQ(VoiceAt(0).sample, nullptr);
    EXPECT_EQ(VoiceAt(0).reserved, 0);
    EXPECT_TRUE((module->voices.nextVoice == &module->voices));
    int idle = 0;
    // Walks the ring of idle voices back to its head. All four must be there, so the stopped
    // module has kept none.
    for (VoiceRing* v = IdleVoices.nextVoice; v != &IdleVoices; v = v->nextVoice)
        ++idle;
    EXPECT_EQ(idle, 4);
    // Null is accepted by both calls: stopping does nothing, and playing reports failure.
    StopModule(nullptr);
    EXPECT_FALSE(PlayModule(nullptr));
}

TEST_F(PlayerControl, JumpToOrderMovesThePlayingModule)
{
    ModBuilder b;
    // Three orders are needed so that the jump to 2 and the clamped ones can be told from normal
    // play.
    b.songLength = 3;
    b.orders[1] = 1;
    b.orders[2] = 2;
    ASSERT_TRUE(Start(b));
    Tick(2);
    // The jump is carried out by the next tick, not by the call, so a Tick comes before each
    // check. It starts at row 0 of the new order.
    JumpToOrder(module, 2);
    Tick();
    EXPECT_EQ(module->orderPos, 2);
    EXPECT_EQ(module->row, 0);
    JumpToOrder(module, 7);  // clamped to the last order
    Tick();
    EXPECT_EQ(module->orderPos, 2);
    // Orders below zero are clamped to the first one, as 7 was to the last.
    JumpToOrder(module, -1);
    Tick();
    EXPECT_EQ(module->orderPos, 0);
}

TEST_F(PlayerControl, LoaderChainStatuses)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t status;
    };
    std::vector<uint8_t> garbage(4000, 0x5A);
    ModBuilder b;
    const Case cases[] = {
        {"a MOD", b.Bytes(), LOAD_OK},
        {"no known signature", garbage, LOAD_NOT_THIS_FORMAT},
        {"empty", {}, LOAD_NOT_THIS_FORMAT},
    };
    // A module is returned exactly when the status is LOAD_OK. On the failing cases m is null,
    // which FreeModule accepts.
    for (const Case& c : cases) {
        Module* m = LoadModuleFromMemory(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(m != nullptr, c.status == LOAD_OK) << c.name;
        EXPECT_EQ(LoadStatus, c.status) << c.name;
        FreeModule(m);
    }
    EXPECT_EQ(LoadModule("/nonexistent/file.mod"), nullptr);
    EXPECT_EQ(LoadStatus, LOAD_CANNOT_OPEN);
    EXPECT_EQ(LoadModule(ZEPHYRINE_MODULES_DIR), nullptr);  // a directory cannot be read
    EXPECT_EQ(LoadStatus, LOAD_CANNOT_OPEN);
}

TEST_F(PlayerControl, LoadStatusWords)
{
    // The position in this list is the status code. The last entry is one past the known codes and
    // shows the fallback text.
    const char* words[] = {"ok",           "cannot open",     "out of memory",
                           "not a module", "IT file too old", "damaged or truncated module",
                           "unknown error"};
    for (int s = 0; s < 7; ++s)
        EXPECT_STREQ(LoadStatusText(static_cast<uint8_t>(s)), words[s]);
}

TEST_F(PlayerControl, PlayerErrorWords)
{
    struct Case {
        uint8_t error;
        const char* words;
    } cases[] = {
        {0, "no error"},
        {PLAYER_DSOUND_CREATE, "the sound device cannot be opened"},
        {PLAYER_DSOUND_COOPERATIVE, "the sound device refuses to be shared"},
        {PLAYER_DSOUND_BUFFER, "the sound device's buffers cannot be created"},
        {PLAYER_DEVICE_FORMAT, "the sound device refuses the format"},
        {PLAYER_DSOUND_START, "the sound device cannot be started"},
        {PLAYER_NO_SAMPLE_MEMORY, "out of memory for the samples"},
        {PLAYER_NO_VOLUME_TABLES, "out of memory for the mixer's volume tables"},
        {PLAYER_NO_MIX_RING, "out of memory for the mixing ring"},
        {PLAYER_NO_VOICES, "out of memory for the voices"},
        {PLAYER_NULL_SAMPLE, "no sample given to upload"},
        {6, "unknown error"},
        {255, "unknown error"},
    };
    // Codes 6 and 255 belong to no named error and must get the fallback text instead of reading
    // outside a table.
    for (const Case& c : cases)
        EXPECT_STREQ(PlayerErrorText(c.error), c.words) << int(c.error);
}

TEST_F(PlayerControl, SampleRegistryGrowsAndSlotsAreReused)
{
    EXPECT_TRUE(OpenOutput(22050, 4));
    std::vector<SampleRecord*> made;
    // -1 asks for the lowest free slot. The 257th sample is one more than the 256 slots hold, so
    // the registry grows by another 256 to 512.
    for (int i = 0; i < 257; ++i)
        made.push_back(NewSample(-1));
    EXPECT_EQ(SampleRegistry.capacity, 512);
    EXPECT_EQ(made[256]->slot, 256);
    EXPECT_EQ(made[5]->volume, 255);
    EXPECT_EQ(made[5]->panning, 128);
    EXPECT_EQ(made[5]->middleCRate, 8363u);
    EXPECT_EQ(made[5]->loopMode, LOOP_NONE);
    // Freeing clears the slot, and the next request without a number gets that slot back, not a
    // new one at the end.
    FreeSample(made[5]);
    EXPECT_EQ(SampleRegistry.slots[5], nullptr);
    SampleRecord* again = NewSample(-1);
    EXPECT_EQ(again->slot, 5);
    made[5] = again;
    // A given number past the end grows the registry in steps of 256 until it fits: slot 700 needs
    // 768.
    SampleRecord* far = NewSample(700);
    EXPECT_EQ(SampleRegistry.capacity, 768);
    EXPECT_EQ(far->slot, 700);
    made.push_back(far);

    // Replacing an occupied slot stops the voices that play the old sample.
    SampleRecord* playing = made[10];
    ASSERT_TRUE(AllocSampleData(playing, 16));
    playing->length = 16;
    ASSERT_EQ(VoicePlay(2, playing), 2);
    SampleRecord* replacement = NewSample(10);
    EXPECT_EQ(VoiceAt(2).sample, nullptr);
    EXPECT_EQ(SampleRegistry.slots[10], replacement);
    // The list has to take the new record, since the loop below frees what it holds and the old
    // one is no longer in the registry.
    made[10] = replacement;
    for (SampleRecord* s : made)
        FreeSample(s);
}

TEST_F(PlayerControl, EmptySlotsAreTakenLowestFirst)
{
    EXPECT_TRUE(OpenOutput(22050, 4));
    std::vector<SampleRecord*> made;
    for (int i = 0; i < 10; ++i)
        made.push_back(NewSample(-1));
    // Freed in falling order, so taking slot 3 next shows that the lowest slot is chosen. The slot
    // freed first would be 7.
    FreeSample(made[7]);
    FreeSample(made[3]);
    made[3] = NewSample(-1);
    EXPECT_EQ(made[3]->slot, 3);
    made[7] = NewSample(7);  // filled by number: the next free slot is past the others
    EXPECT_EQ(made[7]->slot, 7);
    // Slot 7 was filled by its number after the search had passed it, so no gap is left among the
    // first ten and the next slot is 10.
    made.push_back(NewSample(-1));
    EXPECT_EQ(made.back()->slot, 10);
    // A slot freed below the point where the last search ended must be found again.
    FreeSample(made[0]);
    made[0] = NewSample(-1);
    EXPECT_EQ(made[0]->slot, 0);
    for (SampleRecord* s : made)
        FreeSample(s);
    for (int i = 0; i < SampleRegistry.capacity; ++i)
        EXPECT_EQ(SampleRegistry.slots[i], nullptr) << i;
}

TEST_F(PlayerControl, FreeModuleAfterAPartialLoadFreesWhatWasMade)
{
    Module* m = NewModule();
    // The brackets at the end zero the array, so the 30 samples never made are null and FreeModule
    // can tell them from the one that was. The same holds for the three patterns without cells.
    m->samples = new SampleRecord*[31]();
    m->sampleCount = 31;
    m->samples[0] = NewSample(-1);
    ASSERT_TRUE(AllocSampleData(m->samples[0], 100));
    m->patterns = new Pattern[4]();
    m->patternCount = 4;
    m->patterns[0].cells = new Cell[64 * 4]();
    FreeModule(m);  // the sanitizer builds catch a leak or a bad free here
    FreeModule(nullptr);
}

}  // namespace
