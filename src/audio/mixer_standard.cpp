// mixer_standard.cpp -- the standard mixer: volume-table look-ups summed into two 32-bit
// accumulators per frame, clamped once when converted to 16-bit stereo.
//
// Each segment runs a loop specialised at compile time for its sample layout, direction and
// inverted channel, so the per-frame loop tests nothing but its end; the table rows and the step
// are fixed before it starts.
#include "audio/mixer.h"
#include "audio/mixer_walk.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace brix {

int32_t (*VolumeTable8)[256] = nullptr;
int32_t (*VolumeTableLow)[256] = nullptr;

namespace {

thread_local int VoicesMixed = 0;  // voices mixed since the last ClearMix

// Which channel a surround voice subtracts instead of adding.
enum Invert { INVERT_NONE = 0, INVERT_LEFT = 1, INVERT_RIGHT = 2 };

struct StandardKernel {
    static constexpr uint32_t ACCUM_FRAME_BYTES = 8;

    struct Gains {
        const int32_t* left8;  // VolumeTable8 row of the left volume
        const int32_t* right8;
        const int32_t* leftLow;  // VolumeTableLow row of the left volume
        const int32_t* rightLow;
    };

    static void PrepareGains(Gains& g, int, int left, int right, bool, uint64_t)
    {
        g.left8 = VolumeTable8[left];
        g.right8 = VolumeTable8[right];
        g.leftLow = VolumeTableLow[left];
        g.rightLow = VolumeTableLow[right];
    }

    using SegmentFn = void (*)(uint8_t* dst, const uint8_t* data, uint64_t& pos, uint64_t step, uint32_t n,
                               const Gains& g);

    template <int Kind>
    static inline void Contribution(const uint8_t* data, uint32_t frame, const Gains& g, int32_t& l, int32_t& r)
    {
        if constexpr (Kind == KIND_MONO8) {
            const uint8_t b = data[frame];
            l = g.left8[b];
            r = g.right8[b];
        } else if constexpr (Kind == KIND_STEREO8) {
            l = g.left8[data[2 * size_t(frame)]];
            r = g.right8[data[2 * size_t(frame) + 1]];
        } else if constexpr (Kind == KIND_MONO16) {
            const uint8_t* w = data + 2 * size_t(frame);
            l = g.left8[w[1]] + g.leftLow[w[0]];
            r = g.right8[w[1]] + g.rightLow[w[0]];
        } else {
            const uint8_t* w = data + 4 * size_t(frame);
            l = g.left8[w[1]] + g.leftLow[w[0]];
            r = g.right8[w[3]] + g.rightLow[w[2]];
        }
    }

    template <int Kind, bool Backward, int Inv>
    static void Loop(uint8_t* dst, const uint8_t* data, uint64_t& pos, uint64_t step, uint32_t n, const Gains& g)
    {
        auto* acc = reinterpret_cast<int32_t*>(dst);
        int32_t* const end = acc + 2 * size_t(n);
        uint64_t p = pos;
        for (; acc != end; acc += 2) {
            int32_t l, r;
            Contribution<Kind>(data, static_cast<uint32_t>(p >> 32), g, l, r);
            acc[0] += Inv == INVERT_LEFT ? -l : l;
            acc[1] += Inv == INVERT_RIGHT ? -r : r;
            p = Backward ? p - step : p + step;
        }
        pos = p;
    }

    // A surround voice inverts its right channel; on 8-bit stereo samples, its left one.
    template <int Kind, bool Surround>
    static constexpr SegmentFn Pick(bool backward)
    {
        constexpr int inv = !Surround ? INVERT_NONE : Kind == KIND_STEREO8 ? INVERT_LEFT : INVERT_RIGHT;
        return backward ? &Loop<Kind, true, inv> : &Loop<Kind, false, inv>;
    }
};

void StandardClearMix(uint8_t* dst, uint32_t bytes)
{
    VoicesMixed = 0;
    ClearWideAccumulators(dst, bytes);
}

void StandardMixVoices(uint8_t* dst, VoiceRing* list, uint32_t bytes)
{
    WalkVoiceList<StandardKernel>(dst, list, bytes, VoicesMixed);
}

void StandardConvertMix(const uint8_t* src, uint8_t* dst, uint32_t bytes)
{
    const uint32_t values = bytes / 4;
    auto* out = reinterpret_cast<int16_t*>(dst);
    if (VoicesMixed == 0) {
        std::memset(dst, 0, values * 2);
        return;
    }
    const auto* acc = reinterpret_cast<const int32_t*>(src);
    for (uint32_t i = 0; i < values; ++i)
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(acc[i], -32768, 32767));
}

}  // namespace

const MixerRoutines StandardMixer = {StandardClearMix, StandardMixVoices, StandardConvertMix, 1, 8};

namespace {

// The tables are the same for every context: built by the first user, freed after the last.
std::mutex VolumeTablesLock;
int VolumeTableUsers = 0;

void ReleaseTables()
{
    delete[] VolumeTable8;
    delete[] VolumeTableLow;
    VolumeTable8 = nullptr;
    VolumeTableLow = nullptr;
}

}  // namespace

void FreeVolumeTables()
{
    std::lock_guard<std::mutex> hold(VolumeTablesLock);
    if (VolumeTableUsers > 0 && --VolumeTableUsers == 0)
        ReleaseTables();
}

bool BuildVolumeTables()
{
    std::lock_guard<std::mutex> hold(VolumeTablesLock);
    if (VolumeTableUsers > 0) {
        ++VolumeTableUsers;
        return true;
    }
    VolumeTable8 = new (std::nothrow) int32_t[256][256];
    VolumeTableLow = new (std::nothrow) int32_t[256][256];
    if (!VolumeTable8 || !VolumeTableLow) {
        ReleaseTables();
        return false;
    }
    for (int v = 0; v < 256; ++v) {
        for (int b = 0; b < 256; ++b) {
            const int sb = b >= 128 ? b - 256 : b;
            VolumeTable8[v][b] = sb * 256 * v / 255;
            VolumeTableLow[v][b] = b * v / 255;
        }
    }
    VolumeTableUsers = 1;
    return true;
}

}  // namespace brix
