// fake_driver.cpp -- the recording voice driver and the in-memory MOD builder of the player's tests.
#include "fake_driver.h"

#include "../support/memory_voices.h"

#include <cstdio>
#include <cstring>

using namespace brix;

// Gives the player's tests a sound driver without a device, and MOD files without a disk. Driver
// calls that change something are logged here and also write to the voices in memory, so a test
// can check either the calls or the resulting state. UseFakeDriver installs the driver and resets
// log and switches, and voices must be allocated before a function reaches into one. ModBuilder
// works apart from this: Cell fills patterns and Bytes lays out the whole file for the loader.
std::vector<FakeCall> FakeCalls;
bool FakeOpenSucceeds = true;
bool FakeAllocSucceeds = true;
int FakeDeviceCount = 2;

namespace {

// Calls that concern no voice reuse the fields: "open" stores rate and block count, "close" and
// "alloc" store -1 as the voice.
void Log(const char* op, int voice, int value)
{
    FakeCalls.push_back({op, voice, value});
}

// Loads the array pointer anew on each use, so it follows a new allocation. The array must exist
// and the index be in range; nothing is checked here.
Voice& V(int voice)
{
    return VoiceArray.load()[voice];
}

void FakeEnumOutputs()
{
    DeviceCount = FakeDeviceCount;
}

bool FakeOpenDriver(int rate, int blocks)
{
    Log("open", rate, blocks);
    return FakeOpenSucceeds;
}

void FakeCloseDriver()
{
    Log("close", -1, 0);
}

int FakeAllocVoices(int count)
{
    Log("alloc", -1, count);
    // Cleared before the switch is tested, so a refused allocation leaves no voices counted.
    VoiceCount = 0;
    if (!FakeAllocSucceeds)
        return 0;
    return AllocMemoryVoices(count);
}

bool FakeUploadSample(SampleRecord* sample, void* data, int)
{
    if (!sample || !sample->data)
        return false;
    // Copies sample->length bytes into memory the sample must already own.
    std::memcpy(sample->data, data, sample->length);
    return true;
}

void* FakeGetSampleData(SampleRecord* sample)
{
    return sample ? sample->data : nullptr;
}

bool FakeIsSampleValid(SampleRecord* sample)
{
    return sample != nullptr;
}

bool FakeStartVoice(int voice, SampleRecord* sample)
{
    // The logged value is the start offset, which the sample offset tests read back.
    Log("start", voice, static_cast<int>(V(voice).startOffset));
    StartMemoryVoice(V(voice), sample);
    return true;
}

bool FakeStopVoice(int voice)
{
    // Without voices the stop is neither logged nor carried out.
    if (!VoiceArray.load())
        return false;
    Log("stop", voice, 0);
    StopMemoryVoice(V(voice));
    return true;
}

bool FakeSetVoiceFrequency(int voice, int hz)
{
    Log("freq", voice, hz);
    V(voice).mixFrequency = hz;
    return true;
}

bool FakeSetVoiceVolume(int voice, int volume)
{
    Log("volume", voice, volume);
    V(voice).mixVolume = volume;
    return true;
}

bool FakeSetVoicePan(int voice, int pan)
{
    Log("pan", voice, pan);
    V(voice).mixPan = pan;
    return true;
}

int FakeGetVoicePosition(int voice)
{
    return static_cast<int>(V(voice).position);
}

bool FakeIsVoicePlaying(int voice)
{
    // A voice counts as playing for as long as it holds a sample.
    return VoiceArray.load() && V(voice).sample != nullptr;
}

bool FakeDriverSpare()
{
    return true;
}

int FakeEchoOn()
{
    return 0;
}

void FakeEchoOff() {}

}  // namespace

// The initialisers are positional, so their order has to follow the members of SoundDriver.
SoundDriver FakeDriver = {
    "Fake Driver",         FakeEnumOutputs,    FakeOpenDriver,    FakeCloseDriver,      FakeAllocVoices,
    FakeUploadSample,      FakeGetSampleData,  FakeIsSampleValid, FakeStartVoice,       FakeStopVoice,
    FakeSetVoiceFrequency, FakeSetVoiceVolume, FakeSetVoicePan,   FakeGetVoicePosition, FakeIsVoicePlaying,
    FakeDriverSpare,       FakeEchoOn,         FakeEchoOff,
};

void UseFakeDriver()
{
    CurrentDriver = &FakeDriver;
    FakeCalls.clear();
    FakeOpenSucceeds = true;
    FakeAllocSucceeds = true;
    FakeDeviceCount = 2;
}

std::vector<FakeCall> FakeCallsOf(const std::string& op, int voice)
{
    std::vector<FakeCall> calls;
    for (const FakeCall& call : FakeCalls) {
        if (call.op == op && (voice < 0 || call.voice == voice))
            calls.push_back(call);
    }
    return calls;
}

// Packs a cell into 4 bytes, the sample number split over two of them. Period 428 (0x1AC), sample
// 1, effect 0xE, parameter 0x5F become 01 AC 1E 5F.
void ModBuilder::Cell(int pattern, int row, int channel, int period, int sample, int effect, int param)
{
    // Adds blank patterns up to the one asked for. Their size depends on channels, which must
    // therefore be set before the first cell.
    while (static_cast<int>(patterns.size()) <= pattern)
        patterns.emplace_back(static_cast<size_t>(64 * channels * 4), 0);
    uint8_t* b = &patterns[pattern][static_cast<size_t>((row * channels + channel) * 4)];
    b[0] = static_cast<uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F));
    b[1] = static_cast<uint8_t>(period & 0xFF);
    b[2] = static_cast<uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F));
    b[3] = static_cast<uint8_t>(param);
}

std::vector<uint8_t> ModBuilder::Bytes() const
{
    // 20 bytes of title, 31 sample headers of 30, 2 bytes of length and restart, 128 orders and a
    // 4-byte tag make 1084.
    std::vector<uint8_t> out(1084, 0);
    std::memcpy(out.data(), "Test module", 11);
    for (int s = 0; s < 31; ++s) {
        uint8_t* h = &out[20 + s * 30];
        std::snprintf(reinterpret_cast<char*>(h), 22, "sample %d", s + 1);
        const ModSampleHeader& header = samples[s];
        // Words are stored high byte first and count 2 bytes each: length 1000 is stored as 03 E8
        // and means 2000 bytes of data.
        h[22] = static_cast<uint8_t>(header.lengthWords >> 8);
        h[23] = static_cast<uint8_t>(header.lengthWords);
        h[24] = static_cast<uint8_t>(header.finetune);
        h[25] = static_cast<uint8_t>(header.volume);
        h[26] = static_cast<uint8_t>(header.loopStartWords >> 8);
        h[27] = static_cast<uint8_t>(header.loopStartWords);
        h[28] = static_cast<uint8_t>(header.loopLengthWords >> 8);
        h[29] = static_cast<uint8_t>(header.loopLengthWords);
    }
    out[950] = static_cast<uint8_t>(songLength);
    out[951] = 127;
    std::memcpy(&out[952], orders.data(), 128);
    std::memcpy(&out[1080], tag, 4);
    // The highest order among all 128 sets how many patterns are written, even beyond songLength.
    // Patterns never filled in are written blank, and those above the highest order are left out.
    int count = 0;
    for (uint8_t o : orders)
        count = o + 1 > count ? o + 1 : count;
    for (int p = 0; p < count; ++p) {
        if (p < static_cast<int>(patterns.size()))
            out.insert(out.end(), patterns[p].begin(), patterns[p].end());
        else
            out.insert(out.end(), static_cast<size_t>(64 * channels * 4), 0);
    }
    for (int s = 0; s < 31; ++s) {
        // A rising byte pattern that wraps at 256, shifted by the sample number so that samples
        // differ.
        for (int i = 0; i < samples[s].lengthWords * 2; ++i)
            out.push_back(static_cast<uint8_t>(i * 7 + s));
    }
    return out;
}
