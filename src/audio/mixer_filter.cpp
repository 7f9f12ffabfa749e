// mixer_filter.cpp -- the resonant two-pole low-pass of Impulse Tracker's instruments and macros.
#include "audio/mixer_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace brix {

namespace {

// A cutoff of 0 sits a quarter octave above 110 Hz; each step of the cutoff byte adds 1/24
// octave at the neutral modifier (256), so 127 is near 5 kHz.
constexpr double FILTER_BASE_HZ = 110.0;
constexpr double FILTER_BASE_OCTAVES = 0.25;
constexpr double FILTER_STEPS_PER_OCTAVE = 24.0 * 512.0;  // cutoff x (modifier + 256) units
// Resonance 127 lifts the cutoff by some 24 dB: damping 10^(-resonance x 24/128 / 20).
constexpr double RESONANCE_DB_PER_STEP = 24.0 / 128.0;
constexpr double WIDE_DAMPING_LIMIT = 2.0;

// The history (the last two outputs) is held within twice a full-scale 16-bit sample: a
// resonance that rings past it is cut there, as Impulse Tracker's filter is.
constexpr double FILTER_HISTORY_LIMIT = 65536.0;

// To the nearest whole value, halves away from zero.
inline int32_t Rounded(double v)
{
    return static_cast<int32_t>(v + (v >= 0 ? 0.5 : -0.5));
}

// Each mixing thread sums its filtered voices in a buffer of its own.
thread_local std::vector<int32_t> Scratch;

}  // namespace

int FilterFrequency(int32_t cutoff, int rate)
{
    const double hz = FILTER_BASE_HZ * std::exp2(FILTER_BASE_OCTAVES + cutoff / FILTER_STEPS_PER_OCTAVE);
    int freq = std::clamp(static_cast<int>(hz), FILTER_MIN_HZ, FILTER_MAX_HZ);
    if (freq * 2 > rate)
        freq = rate / 2;
    return freq;
}

void SetFilterCoefficients(FilterState& filter, int32_t cutoff, int32_t resonance, int rate, bool wide)
{
    filter.cutoff = cutoff;
    filter.resonance = resonance;
    filter.rate = rate;
    filter.wide = wide;
    const double pi = std::acos(-1.0);
    const double damping = std::pow(10.0, -resonance * RESONANCE_DB_PER_STEP / 20.0);
    const double r = rate / (2.0 * pi * FilterFrequency(cutoff, rate));
    double d = damping * r + damping - 1.0;
    if (wide) {
        // ModPlug's: twice the damping, less of it as the cutoff nears the rate.
        const double f = 1.0 / r;
        d = std::min((1.0 - 2.0 * damping) * f, WIDE_DAMPING_LIMIT);
        d = (2.0 * damping - d) / f;
    }
    const double e = r * r;
    filter.a0 = 1.0 / (1.0 + d + e);
    filter.b0 = (d + e + e) / (1.0 + d + e);
    filter.b1 = -e / (1.0 + d + e);
}

bool TakeVoiceFilter(const Voice& v, FilterState& filter, int rate)
{
    // Without a mixing rate there is no cutoff frequency to speak of.
    filter.on = v.filtered != 0 && rate > 0;
    if (!filter.on)
        return false;
    const uint32_t resets = v.filterResets;
    if (resets != filter.seenResets) {
        filter.seenResets = resets;
        filter.y1[0] = filter.y1[1] = filter.y2[0] = filter.y2[1] = 0;
    }
    const int32_t cutoff = v.filterCutoff, resonance = v.filterResonance;
    const bool wide = v.filterWide != 0;
    if (cutoff != filter.cutoff || resonance != filter.resonance || rate != filter.rate || wide != filter.wide)
        SetFilterCoefficients(filter, cutoff, resonance, rate, wide);
    return true;
}

uint8_t* FilterScratch(uint32_t frames)
{
    Scratch.assign(2 * static_cast<size_t>(frames), 0);
    return reinterpret_cast<uint8_t*>(Scratch.data());
}

void FilterInto(FilterState& filter, const uint8_t* src, uint8_t* dst, uint32_t frames, int32_t gainLeft,
                int32_t gainRight)
{
    const auto* in = reinterpret_cast<const int32_t*>(src);
    auto* out = reinterpret_cast<int32_t*>(dst);
    // Accumulator units are a 16-bit value x gain / 256.
    const double limitLeft = FILTER_HISTORY_LIMIT * std::abs(static_cast<double>(gainLeft)) / 256.0;
    const double limitRight = FILTER_HISTORY_LIMIT * std::abs(static_cast<double>(gainRight)) / 256.0;
    const double a0 = filter.a0, b0 = filter.b0, b1 = filter.b1;
    // Both sides in one loop: their two chains of dependent steps run side by side.
    double l1 = filter.y1[0], l2 = filter.y2[0], r1 = filter.y1[1], r2 = filter.y2[1];
    // The input's and the older output's terms first: only the last one waits for the frame before.
    for (uint32_t i = 0; i < frames; ++i) {
        const double l = (a0 * in[2 * i] + b1 * l2) + b0 * l1;
        const double r = (a0 * in[2 * i + 1] + b1 * r2) + b0 * r1;
        l2 = l1;
        r2 = r1;
        l1 = std::clamp(l, -limitLeft, limitLeft);
        r1 = std::clamp(r, -limitRight, limitRight);
        out[2 * i] += Rounded(l);
        out[2 * i + 1] += Rounded(r);
    }
    filter.y1[0] = l1;
    filter.y2[0] = l2;
    filter.y1[1] = r1;
    filter.y2[1] = r2;
}

}  // namespace brix
