// fake_driver.h -- a voice driver for the player's tests: keeps voices in memory and records every call.
#pragma once

#include "audio/sound_driver.h"
#include "player/module.h"

#include <string>
#include <vector>

using namespace brix;

struct FakeCall {
    std::string op;  // "open", "close", "alloc", "start", "stop", "freq", "volume", "pan"
    int voice;
    int value;
};

// The fake driver and its switches.
extern SoundDriver FakeDriver;
extern std::vector<FakeCall> FakeCalls;
extern bool FakeOpenSucceeds;
extern bool FakeAllocSucceeds;
extern int FakeDeviceCount;

// Makes the fake driver current, with every switch at its default and the log empty.
void UseFakeDriver();
// The calls of one kind in the log, optionally for one voice only (-1: all).
std::vector<FakeCall> FakeCallsOf(const std::string& op, int voice = -1);

// A MOD file built in memory, one field at a time.
struct ModSampleHeader {
    int lengthWords = 0;
    int finetune = 0;
    int volume = 64;
    int loopStartWords = 0;
    int loopLengthWords = 1;
};

struct ModBuilder {
    char tag[5] = "M.K.";
    int channels = 4;
    int songLength = 1;
    std::vector<uint8_t> orders = std::vector<uint8_t>(128, 0);
    ModSampleHeader samples[31];
    std::vector<std::vector<uint8_t>> patterns;  // 64 x channels x 4 bytes each

    // Writes a cell: Amiga period (0 = none), 1-based sample (0 = none), effect and parameter.
    void Cell(int pattern, int row, int channel, int period, int sample, int effect, int param);
    std::vector<uint8_t> Bytes() const;
};

// Frequency the MOD engine sends for a period in quarter Amiga units.
inline int FrequencyOfPeriod(int period)
{
    return 14317056 / period;
}
