// period_tables.h -- the period, finetune and sine tables the four engines share.
#pragma once

#include <cstdint>

// Frequency in Hz of a voice playing period p is PERIOD_CLOCK / p: the clock behind the
// quarter-Amiga period units of PeriodTable (4 x 3579264 Hz).
constexpr int PERIOD_CLOCK = 14317056;

// 132 periods, 12 per octave, in quarter Amiga periods (entry 36 = 3424 = 4 x 856). A MOD note n
// plays at entry n - 1; the MOD loader snaps a file's period to entries 24 and up.
// constexpr so that the MOD loader builds its period-to-note table at compile time.
inline constexpr int PeriodTable[132] = {
    27392, 25856, 24384, 23040, 21696, 20480, 19328, 18240, 17216, 16256, 15360, 14496,
    13696, 12928, 12192, 11520, 10848, 10240, 9664,  9120,  8608,  8128,  7680,  7248,
    6848,  6464,  6096,  5760,  5424,  5120,  4832,  4560,  4304,  4064,  3840,  3624,
    3424,  3232,  3048,  2880,  2712,  2560,  2416,  2280,  2152,  2032,  1920,  1812,
    1712,  1616,  1524,  1440,  1356,  1280,  1208,  1140,  1076,  1016,  960,   906,
    856,   808,   762,   720,   678,   640,   604,   570,   538,   508,   480,   453,
    428,   404,   381,   360,   339,   320,   302,   285,   269,   254,   240,   226,
    214,   202,   190,   180,   170,   160,   151,   143,   135,   127,   120,   113,
    107,   101,   95,    90,    85,    80,    75,    71,    67,    63,    60,    56,
    53,    50,    47,    45,    42,    40,    37,    35,    33,    31,    30,    28,
    26,    25,    23,    22,    21,    20,    18,    17,    16,    15,    15,    14,
};

// ProTracker's periods of octave 1 (C-1 = 856 at finetune 0) in whole Amiga periods, by finetune
// -8..7 (row finetune + 8) and semitone: the table FastTracker 2 tunes its Amiga mode by.
inline constexpr int ProTrackerOctaveOne[16][12] = {
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480},   // -8
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477},   // -7
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474},   // -6
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470},   // -5
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467},   // -4
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463},   // -3
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460},   // -2
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457},   // -1
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},   // +0
    {850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450},   // +1
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447},   // +2
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 443},   // +3
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 440},   // +4
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437},   // +5
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434},   // +6
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431},   // +7
};

// The middle-C rate in Hz of a MOD finetune (low 8 bits: 0..7 up, 8..15 = -8..-1); 8363 for any
// other value.
uint32_t FinetuneToRate(int value);

// 256 entries, the nearest integer to 64 x sin(2 pi i / 256): XM vibrato and the IT auto-vibrato
// and panbrello.
extern const int8_t FineSineTable[256];

// Period of a note (0-based as PeriodTable, -12 reaching one octave below it) for a C-4 rate
// (8363 Hz = PeriodTable's tuning), in quarter-Amiga units times unit, from Scream Tracker's
// octave table halved per octave and rounded once: the precision the S3M and IT trackers keep.
// With equalTempered the semitones are exact twelfths of an octave, as Impulse Tracker tunes
// its notes, instead of Scream Tracker's rounded table.
int FinePeriod(int note, uint32_t rate, int unit, bool equalTempered = false);

// The finetune (-8..7) whose middle-C rate FinetuneToRate gives, or NO_FINETUNE for a rate of
// none of them.
constexpr int NO_FINETUNE = 99;
int RateFinetune(uint32_t rate);
// ProTracker's period in whole Amiga periods of a note whose finetune-0 period is quarterPeriod
// (quarter-Amiga units), for finetune -8..7: each step an eighth of a semitone.
int FinetunedAmigaPeriod(int quarterPeriod, int finetune);
