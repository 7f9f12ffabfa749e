// period_tables.cpp -- the period, finetune and sine tables the four engines share.
#include "player/period_tables.h"

#include <algorithm>
#include <cmath>

namespace brix {

// Converts between finetunes, middle-C rates and note periods, and holds the shared sine table.
// FinetuneToRate and RateFinetune read the same rate list, so they stay inverse for finetunes.
// FinePeriod derives a period from a sample's rate, while ProTrackerPeriod starts from a finetune
// and prefers tabled values. The functions keep no state between calls.
uint32_t FinetuneToRate(int value)
{
    static const uint32_t Rates[16] = {
        8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757, 7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280,
    };
    // Only the low 8 bits count, and a negative finetune must arrive as 8 to 15: 15 gives 8280,
    // but -1 becomes 255 and falls back to 8363.
    unsigned v = static_cast<unsigned>(value) & 0xFF;
    return v < 16 ? Rates[v] : 8363;
}

int FinePeriod(int note, uint32_t rate, int unit, bool equalTempered)
{
    // Scream Tracker's semitone periods of octave 0; its B is 907 where PeriodTable has 906.
    static const int OctaveZero[12] = {27392, 25856, 24384, 23040, 21696, 20480,
                                       19328, 18240, 17216, 16256, 15360, 14512};
    // Moving up 12 makes note -12 index 0, and lower notes are clamped there so the remainder
    // below is never negative.
    int shifted = note + 12 < 0 ? 0 : note + 12;
    // The octave goes into the divisor, so nothing is rounded before the final division. Note 36
    // at 8363 Hz has shifted 48 and divisor 8363 x 16, giving 27392 x 2 / 16 = 3424 per unit; the
    // factor 2 makes up for the added octave.
    int64_t divisor = int64_t(rate ? rate : 8363) << (shifted / 12);
    if (equalTempered) {
        double scaled = OctaveZero[0] * std::exp2(-(shifted % 12) / 12.0) * 2 * unit * 8363;
        return static_cast<int>(std::min<double>(std::lround(scaled / double(divisor)), MAX_FINE_PERIOD));
    }
    int64_t scaled = int64_t(OctaveZero[shifted % 12]) * 2 * unit * 8363;
    // Adding half the divisor rounds to the nearest integer, and the limit is applied in 64 bits
    // before narrowing to int.
    return static_cast<int>(std::min<int64_t>((scaled + divisor / 2) / divisor, MAX_FINE_PERIOD));
}

int RateFinetune(uint32_t rate)
{
    for (int v = 0; v < 16; ++v) {
        // The match must be exact. Indexes 8 to 15 fold to -8 to -1, so 7895, found at 8, returns
        // -8.
        if (FinetuneToRate(v) == rate)
            return v < 8 ? v : v - 16;
    }
    return NO_FINETUNE;
}

int ProTrackerPeriod(int note, int finetune)
{
    // PeriodTable's entry of C-1 (quarter period 3424 = 4 x 856).
    constexpr int FIRST_NOTE = 36;
    constexpr int NOTES = 36;
    // Within these three octaves the table is used, and finetune must be -8 to 7 because it
    // selects the row.
    if (note >= FIRST_NOTE && note < FIRST_NOTE + NOTES)
        return ProTrackerPeriods[finetune + 8][note - FIRST_NOTE];
    int clamped = note < 0 ? 0 : (note > 131 ? 131 : note);
    // Dividing by 4 leaves quarter units, and 96 is 12 semitones of 8 steps. Note 24 at finetune 0
    // gives 6848 / 4 = 1712.
    return static_cast<int>(std::lround(PeriodTable[clamped] / 4.0 * std::exp2(-finetune / 96.0)));
}

const int8_t FineSineTable[256] = {
    0,   2,   3,   5,   6,   8,   9,   11,  12,  14,  16,  17,  19,  20,  22,  23,  24,  26,  27,  29,  30,  32,
    33,  34,  36,  37,  38,  39,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,
    56,  57,  58,  59,  59,  60,  60,  61,  61,  62,  62,  62,  63,  63,  63,  64,  64,  64,  64,  64,  64,  64,
    64,  64,  64,  64,  63,  63,  63,  62,  62,  62,  61,  61,  60,  60,  59,  59,  58,  57,  56,  56,  55,  54,
    53,  52,  51,  50,  49,  48,  47,  46,  45,  44,  43,  42,  41,  39,  38,  37,  36,  34,  33,  32,  30,  29,
    27,  26,  24,  23,  22,  20,  19,  17,  16,  14,  12,  11,  9,   8,   6,   5,   3,   2,   0,   -2,  -3,  -5,
    -6,  -8,  -9,  -11, -12, -14, -16, -17, -19, -20, -22, -23, -24, -26, -27, -29, -30, -32, -33, -34, -36, -37,
    -38, -39, -41, -42, -43, -44, -45, -46, -47, -48, -49, -50, -51, -52, -53, -54, -55, -56, -56, -57, -58, -59,
    -59, -60, -60, -61, -61, -62, -62, -62, -63, -63, -63, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64,
    -63, -63, -63, -62, -62, -62, -61, -61, -60, -60, -59, -59, -58, -57, -56, -56, -55, -54, -53, -52, -51, -50,
    -49, -48, -47, -46, -45, -44, -43, -42, -41, -39, -38, -37, -36, -34, -33, -32, -30, -29, -27, -26, -24, -23,
    -22, -20, -19, -17, -16, -14, -12, -11, -9,  -8,  -6,  -5,  -3,  -2,
};

}  // namespace brix
