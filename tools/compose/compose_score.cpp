// compose_score.cpp -- the notes of "zephyrine": bars of each channel, the patterns built from
// them and the song order. A minor at 125 BPM (speed 6, 4 rows a beat, 16 rows a bar).
//
// Channels: 1 drums (left), 2 bass (right), 3 chords (right), 4 lead (left).
// Samples: 01 kick, 02 snare, 03 closed hat, 04 open hat, 05 kick + crash, 06 bass, 07 lead,
// 08 minor chord pad, 09 major chord pad, 0A chip square for arpeggio chords.
// The pads sound a whole chord from one note: 08 at A-1 is A minor, 09 at C-2 is C major, and
// they are transposed to the other chords in the pattern lists.
#include "compose.h"

#include <iterator>

const char ScoreTitle[] = "zephyrine";

const ScoreBar ScoreBars[] = {
    // ---- Drums. The kick played higher than C-3 is a tom.

    { "d_hat_in", R"(
C-3 03 C0C
---
C-3 03 C14
---
C-3 03 C0C
---
C-3 03 C1C
---
C-3 03 C0C
---
C-3 03 C14
---
C-3 03 C0C
---
C-3 04 C14
)" },

    { "d_four", R"(
C-3 01 ...
---
C-3 03 C14
---
C-3 01 ...
---
C-3 03 C1C
---
C-3 01 ...
---
C-3 03 C14
---
C-3 01 ...
---
C-3 04 C18
C-3 03 C0C
)" },

    { "d_four_x", R"(
C-3 05 F7D    back to 125 BPM
---
---
---
C-3 01 ...
---
C-3 03 C1C
---
C-3 01 ...
---
C-3 03 C14
---
C-3 01 ...
---
C-3 04 C18
C-3 03 C0C
)" },

    { "d_beat", R"(
C-3 01 ...
---
C-3 03 C18
---
C-3 02 ...
---
C-3 03 C1C
C-3 03 C0C
C-3 01 ...
---
C-3 01 ...
C-3 03 C10
C-3 02 ...
---
C-3 03 C1C
C-3 02 906    ghost: the snare from its tail
)" },

    { "d_beat_x", R"(
C-3 05 ...
---
---
---
C-3 02 ...
---
C-3 03 C1C
C-3 03 C0C
C-3 01 ...
---
C-3 01 ...
C-3 03 C10
C-3 02 ...
---
C-3 03 C1C
C-3 02 906
)" },

    { "d_beat_x_t125", R"(
C-3 05 F7D
---
---
---
C-3 02 ...
---
C-3 03 C1C
C-3 03 C0C
C-3 01 ...
---
C-3 01 ...
C-3 03 C10
C-3 02 ...
---
C-3 03 C1C
C-3 02 906
)" },

    { "d_beat2", R"(
C-3 01 ...
---
C-3 03 C18
C-3 03 ED3    swung sixteenth
C-3 02 ...
---
C-3 03 C1C
---
C-3 01 ...
C-3 02 908
C-3 01 ...
---
C-3 02 ...
C-3 03 C10
C-3 03 C1C
C-3 03 EC1    a tick-long tick
)" },

    { "d_beat2_t128", R"(
C-3 01 F80
---
C-3 03 C18
C-3 03 ED3
C-3 02 ...
---
C-3 03 C1C
---
C-3 01 ...
C-3 02 908
C-3 01 ...
---
C-3 02 ...
C-3 03 C10
C-3 03 C1C
C-3 03 EC1
)" },

    { "d_fill", R"(
C-3 01 ...
---
C-3 03 C18
---
C-3 02 ...
---
C-3 03 C1C
---
C-3 01 ...
---
C-3 02 C28
C-3 02 906
A-3 01 203    toms falling
F-3 01 203
D-3 01 203
C-3 02 ...
)" },

    { "d_roll", R"(
C-3 02 C10
---
C-3 02 C14
---
C-3 02 C18
---
C-3 02 C1C
---
C-3 02 C20
--- .. E93
C-3 02 C24
--- .. E93
C-3 02 E92
--- .. E92
--- .. E91
--- .. E91
)" },

    { "d_roll_a", R"(
C-3 02 C08
---
C-3 02 C0A
---
C-3 02 C0C
---
C-3 02 C0E
---
C-3 02 C10
C-3 02 C10
C-3 02 C12
C-3 02 C12
C-3 02 C14
C-3 02 C14
C-3 02 C16
C-3 02 C16
)" },

    { "d_roll_b", R"(
C-3 02 C18
--- .. E93
C-3 02 C1A
--- .. E93
C-3 02 C1C
--- .. E93
C-3 02 C1E
--- .. E93
C-3 02 C20
--- .. E92
C-3 02 C24
--- .. E92
C-3 02 E92
--- .. E92
--- .. E91
--- .. EC3    silence before the drop
)" },

    { "d_half", R"(
C-3 01 ...
---
---
---
---
---
C-3 03 C14
---
C-3 02 ...
---
---
C-3 01 C20
---
---
C-3 03 C14
C-3 03 C0C
)" },

    { "d_half_fill", R"(
C-3 01 ...
---
---
---
---
---
C-3 03 C14
---
C-3 02 ...
---
---
C-3 01 C20
G-3 01 202
E-3 01 202
C-3 02 C20
C-3 02 C24
)" },

    { "d_x_t100", R"(
C-3 05 F64    down to 100 BPM
)" },

    { "d_x_end", R"(
C-3 05 ...
)" },

    // ---- Bass, written on A and transposed to each chord's root.

    { "b_start", R"(
--- .. F06
)" },

    { "b_rest", R"(
--- .. C00    silence
)" },

    { "b_spd7", R"(
--- .. F07
)" },

    { "b_end", R"(
--- .. F09
---
---
---
---
---
---
---
--- .. C00
---
---
---
---
---
---
--- .. B00    back to the top
)" },

    { "b_long", R"(
A-1 06 C1C
---
---
---
---
---
---
---
---
---
---
---
--- .. A01
--- .. A01
--- .. A01
--- .. A01
)" },

    { "b_drive", R"(
A-1 06 ...
---
---
A-1 06 ...
---
---
A-2 06 EC3
---
A-1 06 ...
---
A-1 06 EC2
A-2 06 ...
---
A-1 06 ...
A-2 06 EC3
A-1 06 904    softer, from inside the sample
)" },

    { "b_oct", R"(
A-1 06 ...
---
A-2 06 EC3
---
A-1 06 ...
---
A-2 06 EC3
---
A-1 06 ...
---
A-2 06 EC3
---
A-1 06 ...
---
A-2 06 EC3
---
)" },

    { "b_brk", R"(
A-1 06 ...
---
A-2 06 EC3
---
A-1 06 ...
---
A-2 06 EC3
---
A-1 06 ...
---
A-2 06 EC3
---
A-1 06 ...
---
A-2 06 EC3
--- .. D00    into the chorus
)" },

    // ---- Chords: chip arpeggios, one bar per chord (3-3-2 rhythm).

    { "c_am", R"(
A-1 0A 037    A C E
--- .. 037
--- .. 037
A-1 0A 037
--- .. 037
--- .. 037
A-1 0A 037
--- .. 037
A-1 0A 037
--- .. 037
--- .. 037
A-1 0A 037
--- .. 037
--- .. 037
A-1 0A 037
--- .. 037
)" },

    { "c_f", R"(
A-1 0A 038    A C F
--- .. 038
--- .. 038
A-1 0A 038
--- .. 038
--- .. 038
A-1 0A 038
--- .. 038
A-1 0A 038
--- .. 038
--- .. 038
A-1 0A 038
--- .. 038
--- .. 038
A-1 0A 038
--- .. 038
)" },

    { "c_c", R"(
G-1 0A 059    G C E
--- .. 059
--- .. 059
G-1 0A 059
--- .. 059
--- .. 059
G-1 0A 059
--- .. 059
G-1 0A 059
--- .. 059
--- .. 059
G-1 0A 059
--- .. 059
--- .. 059
G-1 0A 059
--- .. 059
)" },

    { "c_g", R"(
G-1 0A 047    G B D
--- .. 047
--- .. 047
G-1 0A 047
--- .. 047
--- .. 047
G-1 0A 047
--- .. 047
G-1 0A 047
--- .. 047
--- .. 047
G-1 0A 047
--- .. 047
--- .. 047
G-1 0A 047
--- .. 047
)" },

    { "c_e", R"(
G#1 0A 038    G# B E
--- .. 038
--- .. 038
G#1 0A 038
--- .. 038
--- .. 038
G#1 0A 038
--- .. 038
G#1 0A 038
--- .. 038
--- .. 038
G#1 0A 038
--- .. 038
--- .. 038
G#1 0A 038
--- .. 038
)" },

    { "c_am_v", R"(
A-1 0A C14    A C E, softer, the arpeggio from the second row
--- .. 037
--- .. 037
A-1 .. 037
--- .. 037
--- .. 037
A-1 .. 037
--- .. 037
A-1 .. 037
--- .. 037
--- .. 037
A-1 .. 037
--- .. 037
--- .. 037
A-1 .. 037
--- .. 037
)" },

    { "c_f_v", R"(
A-1 0A C14    A C F, softer, the arpeggio from the second row
--- .. 038
--- .. 038
A-1 .. 038
--- .. 038
--- .. 038
A-1 .. 038
--- .. 038
A-1 .. 038
--- .. 038
--- .. 038
A-1 .. 038
--- .. 038
--- .. 038
A-1 .. 038
--- .. 038
)" },

    { "c_c_v", R"(
G-1 0A C14    G C E, softer, the arpeggio from the second row
--- .. 059
--- .. 059
G-1 .. 059
--- .. 059
--- .. 059
G-1 .. 059
--- .. 059
G-1 .. 059
--- .. 059
--- .. 059
G-1 .. 059
--- .. 059
--- .. 059
G-1 .. 059
--- .. 059
)" },

    { "c_g_v", R"(
G-1 0A C14    G B D, softer, the arpeggio from the second row
--- .. 047
--- .. 047
G-1 .. 047
--- .. 047
--- .. 047
G-1 .. 047
--- .. 047
G-1 .. 047
--- .. 047
--- .. 047
G-1 .. 047
--- .. 047
--- .. 047
G-1 .. 047
--- .. 047
)" },

    { "c_e_v", R"(
G#1 0A C14    G# B E, softer, the arpeggio from the second row
--- .. 038
--- .. 038
G#1 .. 038
--- .. 038
--- .. 038
G#1 .. 038
--- .. 038
G#1 .. 038
--- .. 038
--- .. 038
G#1 .. 038
--- .. 038
--- .. 038
G#1 .. 038
--- .. 038
)" },

    { "c_dm", R"(
A-1 0A 058    A D F
--- .. 058
--- .. 058
A-1 0A 058
--- .. 058
--- .. 058
A-1 0A 058
--- .. 058
A-1 0A 058
--- .. 058
--- .. 058
A-1 0A 058
--- .. 058
--- .. 058
A-1 0A 058
--- .. 058
)" },

    { "c_em", R"(
G-1 0A 049    G B E
--- .. 049
--- .. 049
G-1 0A 049
--- .. 049
--- .. 049
G-1 0A 049
--- .. 049
G-1 0A 049
--- .. 049
--- .. 049
G-1 0A 049
--- .. 049
--- .. 049
G-1 0A 049
--- .. 049
)" },

    { "p_min_s", R"(
A-1 08 C14    a quieter layer
)" },

    { "p_maj_s", R"(
C-2 09 C14
)" },

    // ---- Pads: p_min is A minor, p_maj is C major; transposed in the pattern lists.

    { "p_min", R"(
A-1 08 ...
)" },

    { "p_maj", R"(
C-2 09 ...
)" },

    { "p_min_in", R"(
A-1 08 C10    fading in
---
--- .. EA2
---
--- .. EA2
---
--- .. EA2
---
--- .. EA2
---
--- .. EA2
---
--- .. EA2
---
--- .. EA2
---
)" },

    { "p_min_t", R"(
A-1 08 ...
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
)" },

    { "p_maj_t", R"(
C-2 09 ...
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
)" },

    { "p_min_c", R"(
A-1 08 840    centred
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
)" },

    { "p_maj_c", R"(
C-2 09 840
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
--- .. 742
)" },

    { "p_fade", R"(
--- .. EB1
--- .. EB1
--- .. EB1
--- .. EB1
--- .. EB1
--- .. EB1
--- .. EB1
--- .. EB1
--- .. EB1
--- .. EB1
--- .. EB1
--- .. EB1
--- .. EB1
--- .. EB1
--- .. EB1
--- .. EB1
)" },

    // ---- Lead: intro teaser (Am F C G).

    { "l_start", R"(
--- .. F7D
)" },

    { "lt1", R"(
E-2 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
A-2 .. 305    glide up
--- .. 300
--- .. 300
--- .. 300
--- .. 452
--- .. 452
--- .. 452
--- .. 452
)" },

    { "lt2", R"(
C-3 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 602
--- .. 602
--- .. 602
--- .. 602
)" },

    { "lt3", R"(
G-2 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
C-3 .. 306
--- .. 300
--- .. 300
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
)" },

    { "lt4", R"(
B-2 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 601
--- .. 601
--- .. 601
--- .. 601
--- .. 601
--- .. 601
--- .. 601
--- .. 601
)" },

    // ---- Lead: verse, first line (Am F C G).

    { "la1", R"(
A-2 07 ...
---
C-3 07 ...
---
E-3 07 ...
---
--- .. 452
--- .. 452
D-3 07 ...
---
C-3 07 ...
---
B-2 07 ...
---
C-3 07 ...
---
)" },

    { "la2", R"(
A-2 07 ...
---
---
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 602
--- .. 602
F-2 07 ...
---
A-2 07 ...
---
C-3 07 ...
---
)" },

    { "la3", R"(
E-3 07 ...
---
--- .. 452
--- .. 452
D-3 07 ...
---
C-3 07 ...
---
G-3 07 ...
---
--- .. 452
--- .. 452
E-3 07 ...
---
D-3 07 ...
---
)" },

    { "la4", R"(
D-3 07 ...
---
---
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 604
--- .. 604
B-2 07 ...
---
C-3 07 ...
---
)" },

    // ---- Lead: verse, second line (Am F G E).

    { "lb1", R"(
E-3 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
D-3 07 ...
---
C-3 07 ...
---
B-2 07 ...
---
A-2 07 ...
---
--- .. 452
--- .. 452
)" },

    { "lb2", R"(
C-3 07 ...
---
A-2 07 ...
---
F-2 07 ...
---
--- .. 452
--- .. 452
A-2 07 ...
---
C-3 07 ...
---
F-3 .. 306    glide up a fourth
--- .. 300
--- .. 452
--- .. 452
)" },

    { "lb3", R"(
D-3 07 ...
---
--- .. 452
--- .. 452
B-2 07 ...
---
G-2 07 ...
---
B-2 07 ...
---
D-3 07 ...
---
G-3 07 ...
---
--- .. 452
--- .. 452
)" },

    { "lb4", R"(
G#3 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 603
--- .. 603
--- .. 603
--- .. 603
E-3 07 ...
---
B-2 07 ...
---
)" },

    // ---- Lead: verse, closing line (Am F C G), climbing into the pre-chorus.

    { "lc3", R"(
C-3 07 ...
---
E-3 07 ...
---
G-3 07 ...
---
--- .. 452
--- .. 452
A-3 07 ...
---
G-3 07 ...
---
E-3 07 ...
---
C-3 07 ...
---
)" },

    { "lc4", R"(
D-3 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 604
--- .. 604
--- .. 604
--- .. 604
---
---
B-2 07 C20
C-3 07 C24
D-3 07 C28
E-3 07 C2C
)" },

    // ---- Lead: verse two, the second line varied (Am F G E).

    { "lv1", R"(
E-3 07 ...
--- .. E93    stutter
D-3 07 ...
E-3 07 ...
--- .. 452
--- .. 452
--- .. 452
--- .. 452
G-3 07 ...
---
E-3 07 ...
---
D-3 07 ED3    late
---
C-3 07 ...
---
)" },

    { "lv2", R"(
A-2 07 ...
---
C-3 07 ...
---
F-3 07 ...
---
--- .. 452
--- .. 452
E-3 07 ...
---
C-3 07 ...
---
A-2 07 ...
---
C-3 .. 304
--- .. 300
)" },

    { "lv3", R"(
D-3 07 ...
---
--- .. 452
--- .. 452
B-2 07 ...
---
D-3 07 ...
---
G-3 07 ...
--- .. E93
F-3 07 ...
---
D-3 07 ...
---
B-2 07 ...
---
)" },

    { "lv4", R"(
B-2 07 ...
---
--- .. 452
--- .. 452
G#2 07 ...
---
B-2 07 ...
---
E-3 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
D-3 07 EC3
E-3 07 ...
)" },

    // ---- Lead: pre-chorus (Dm Em F E).

    { "lp1", R"(
F-3 07 ...
---
--- .. 452
--- .. 452
E-3 07 ...
---
D-3 07 ...
---
--- .. 452
--- .. 452
A-2 07 ...
---
D-3 07 ...
---
E-3 07 ...
---
)" },

    { "lp2", R"(
G-3 07 ...
---
--- .. 452
--- .. 452
E-3 07 ...
---
B-2 07 ...
---
--- .. 452
--- .. 452
G-2 07 ...
---
B-2 07 ...
---
E-3 07 ...
---
)" },

    { "lp3", R"(
A-3 07 ...
---
--- .. 452
--- .. 452
G-3 07 ...
---
F-3 07 ...
---
--- .. 452
--- .. 452
C-3 07 ...
---
F-3 07 ...
---
A-3 07 ...
---
)" },

    { "lp4", R"(
G#3 07 ...
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
E-3 07 ...
---
F-3 07 ...
---
G#3 07 ...
--- .. 452
--- .. 452
--- .. 452
)" },

    // ---- Lead: chorus (F G Am Am / F G C E).

    { "lk1", R"(
C-3 07 ...
---
F-3 07 ...
---
--- .. 452
--- .. 452
E-3 07 ...
---
F-3 07 ...
---
A-3 07 ...
---
--- .. 452
--- .. 452
G-3 07 ...
---
)" },

    { "lk2", R"(
G-3 07 ...
---
--- .. 452
--- .. 452
F-3 07 ...
---
D-3 07 ...
---
--- .. 452
--- .. 452
B-2 07 ...
---
D-3 07 ...
---
E-3 07 ...
---
)" },

    { "lk3", R"(
E-3 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
C-3 07 ...
---
D-3 07 ...
---
E-3 07 ...
---
A-3 .. 308    glide up a fourth
--- .. 300
)" },

    { "lk4", R"(
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 602
--- .. 602
--- .. 602
--- .. 602
G-3 07 ...
---
E-3 07 ...
---
)" },

    { "lk5", R"(
E-3 07 ...
---
G-3 07 ...
---
--- .. 452
--- .. 452
E-3 07 ...
---
C-3 07 ...
---
--- .. 452
--- .. 452
D-3 07 ...
---
E-3 07 ...
---
)" },

    { "lk6", R"(
D-3 07 ...
---
C-3 07 ...
---
B-2 07 ...
---
--- .. 452
--- .. 452
G#2 07 ...
---
B-2 07 ...
---
E-3 07 ...
--- .. 452
--- .. 452
--- .. 452
)" },

    { "lk6b", R"(
E-3 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 603
--- .. 603
--- .. 603
--- .. 603
--- .. 202    falling off
--- .. 204
--- .. EC2
)" },

    { "lk7", R"(
--- .. 452
--- .. 452
--- .. 452
--- .. 452
G-3 07 ...
---
E-3 07 ...
---
A-3 07 ...
--- .. E93
G-3 07 ...
--- .. E93
E-3 07 ...
---
C-3 07 ...
D-3 07 ...
)" },

    // ---- Lead: interlude riff (Am F C G), with bends and a scoop.

    { "li1", R"(
E-3 07 ...
---
A-3 07 EC3
---
G-3 07 ...
---
E-3 07 ...
---
D-3 07 ...
--- .. 102    bent up to E
--- .. 102
--- .. 452
--- .. 452
--- .. 452
C-3 07 EC3
D-3 07 EC3
)" },

    { "li2", R"(
C-3 07 ...
---
F-3 07 EC3
---
E-3 07 ...
---
C-3 07 ...
---
A-2 07 ...
---
--- .. 452
--- .. 452
--- .. 202
--- .. EC3
)" },

    { "li3", R"(
G-3 07 ...
---
C-3 07 EC3
---
G-3 07 ...
---
A-3 07 ...
---
G-3 07 ...
---
E-3 07 ...
---
E-3 07 E28    scooped from below
--- .. E14
--- .. E14
--- .. 452
)" },

    { "li4", R"(
D-3 07 ...
---
G-3 07 EC3
---
F-3 07 ...
---
D-3 07 ...
---
B-2 07 ...
---
D-3 07 ...
--- .. 452
--- .. 452
--- .. 452
--- .. EB4
--- .. EB8
)" },

    // ---- Lead: the break, slow (Dm Am F E / Dm Am F G).

    { "lr1", R"(
A-2 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
F-3 .. 303    a slow glide up a sixth
--- .. 300
--- .. 300
--- .. 300
--- .. 300
--- .. 300
--- .. 300
--- .. 452
)" },

    { "lr2", R"(
E-3 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
D-3 07 ...
---
C-3 07 ...
--- .. 452
--- .. 452
--- .. 452
)" },

    { "lr3", R"(
C-3 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
A-2 .. 501    glide down while fading
--- .. 501
--- .. 501
--- .. 452
C-3 07 ...
--- .. 452
--- .. 452
--- .. 452
)" },

    { "lr4", R"(
B-2 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
G#2 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 601
--- .. 601
--- .. 601
--- .. 601
)" },

    { "lr5", R"(
D-3 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
B-2 07 ...
---
--- .. 452
--- .. 452
D-3 07 ...
--- .. 452
--- .. 452
--- .. 452
)" },

    { "l_rest", R"(
--- .. C00
)" },

    { "l_t110", R"(
--- .. F6E
)" },

    { "l_riser", R"(
E-2 07 F78    two octaves up in one bar
--- .. 103
--- .. 103
--- .. 103
--- .. 103
--- .. 103
--- .. 103
--- .. 103
--- .. 103
--- .. 103
--- .. 103
--- .. 103
--- .. 103
--- .. 103
--- .. 103
--- .. 103
)" },

    // ---- Lead: the build-up (Am F C G), long notes with tremolo.

    { "l_bu1", R"(
E-3 07 C1C
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
)" },

    { "l_bu2", R"(
F-3 07 C1C
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
)" },

    { "l_bu3", R"(
G-3 07 C1C
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
)" },

    { "l_bu4", R"(
B-3 07 C1C
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
--- .. 763
)" },

    { "l_rise2", R"(
G-2 07 ...    an octave up in one bar
--- .. 102
--- .. 102
--- .. 102
--- .. 102
--- .. 102
--- .. 102
--- .. 102
--- .. 102
--- .. 102
--- .. 102
--- .. 102
--- .. 102
--- .. 102
--- .. 102
--- .. 102
)" },

    // ---- Lead: the solo (Am F C G / Am F G E).

    { "ls1", R"(
A-2 07 ...
C-3 07 ...
E-3 07 ...
A-3 07 ...
--- .. 452
--- .. 452
G-3 07 ...
---
E-3 07 ...
---
G-3 .. 306
--- .. 452
--- .. 452
--- .. 452
A-3 07 ...
G-3 07 ...
)" },

    { "ls2", R"(
A-3 07 ...
---
--- .. 453
--- .. 453
--- .. 453
--- .. 453
F-3 07 ...
E-3 07 ...
C-3 07 ...
---
A-2 07 ...
---
C-3 07 E26    scooped from below
--- .. E13
--- .. E13
--- .. 452
)" },

    { "ls3", R"(
E-3 07 ...
G-3 07 ...
C-3 07 ...
E-3 07 ...
G-3 07 ...
C-3 07 ...
E-3 07 ...
G-3 07 ...
A-3 07 ...
---
--- .. 452
--- .. 452
G-3 07 ...
---
E-3 07 ...
---
)" },

    { "ls4", R"(
D-3 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
B-2 07 ...
D-3 07 ...
G-3 07 ...
---
F-3 07 ...
---
D-3 07 ...
---
B-2 07 ...
D-3 07 ...
)" },

    { "ls5", R"(
A-3 07 ...
--- .. E92
--- .. E93
G-3 07 ...
A-3 07 ...
---
--- .. 452
--- .. 452
C-3 07 ...
---
E-3 07 ...
---
A-3 07 ...
---
B-3 07 ...
---
)" },

    { "ls6", R"(
A-3 07 ...
---
--- .. 452
--- .. 452
--- .. 201    bent down
--- .. 201
F-3 07 ...
---
--- .. 452
--- .. 452
E-3 07 ...
---
C-3 07 ...
---
A-2 07 ...
---
)" },

    { "ls7", R"(
B-2 07 ...
D-3 07 ...
G-3 07 ...
B-3 07 ...
--- .. 452
--- .. 452
--- .. 452
--- .. 452
A-3 07 ...
---
G-3 07 ...
---
F-3 07 ...
---
D-3 07 ...
---
)" },

    { "ls8", R"(
E-3 07 ...
---
--- .. 452
--- .. 452
G#3 07 ...
---
--- .. 452
--- .. 452
B-3 07 ...
---
--- .. 453
--- .. 453
--- .. 453
--- .. 453
A-3 07 ...
G#3 07 ...
)" },

    // ---- Lead: the last notes.

    { "l_end1", R"(
A-2 07 ...
---
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
)" },

    { "l_end2", R"(
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 452
--- .. 601
--- .. 601
--- .. 601
--- .. 601
--- .. 601
--- .. 601
--- .. 601
--- .. 601
)" },
};

const int ScoreBarCount = static_cast<int>(std::size(ScoreBars));

// Each line: drums, bass, chords, lead; four bars each.
const ScorePattern ScorePatterns[] = {
    // Intro: the pads alone, then the pulse, the bass, the groove.
    { "intro1", { "- - d_hat_in d_hat_in",                    // Am F C G
                  "b_start - - -",
                  "p_min_in p_maj-7 p_maj p_maj-5",
                  "l_start - - -" } },
    { "intro2", { "d_four d_four d_four d_four",
                  "b_long b_long-4 b_long+3 b_long-2",
                  "p_min_t p_maj_t-7 p_maj_t p_maj_t-5",
                  "p_min_s+12 p_maj_s+5 p_maj_s+12 p_maj_s+7" } },
    { "intro3", { "d_beat d_beat d_beat d_fill",
                  "b_drive b_drive-4 b_drive+3 b_drive-2",
                  "c_am c_f c_c c_g",
                  "p_min_s+12 p_maj_s+5 p_maj_s+12 p_maj_s+7" } },
    { "intro4", { "d_beat d_beat d_beat d_roll",
                  "b_drive b_drive-4 b_drive+3 b_drive-2",
                  "c_am c_f c_c c_g",
                  "lt1 lt2 lt3 lt4" } },

    // Verse.
    { "verse_a", { "d_beat_x d_beat d_beat d_fill",           // Am F C G
                   "b_oct b_oct-4 b_oct+3 b_oct-2",
                   "c_am_v c_f_v c_c_v c_g_v",
                   "la1 la2 la3 la4" } },
    { "verse_b", { "d_beat d_beat d_beat d_fill",             // Am F G E
                   "b_oct b_oct-4 b_oct-2 b_oct-5",
                   "c_am_v c_f_v c_g_v c_e_v",
                   "lb1 lb2 lb3 lb4" } },
    { "verse_c", { "d_beat d_beat d_beat d_roll",             // Am F C G
                   "b_oct b_oct-4 b_oct+3 b_oct-2",
                   "c_am_v c_f_v c_c_v c_g_v",
                   "la1 la2 lc3 lc4" } },

    // Pre-chorus, the second one cut short after three bars.
    { "pre_a", { "d_beat2 d_beat2 d_beat2 d_fill",            // Dm Em F E
                 "b_oct+5 b_oct-5 b_oct-4 b_oct-5",
                 "c_dm c_em c_f c_e",
                 "lp1 lp2 lp3 lp4" } },
    { "pre_b", { "d_beat2 d_beat2 d_roll -",                  // Dm Em E
                 "b_oct+5 b_oct-5 b_brk-5 -",
                 "c_dm c_em c_e -",
                 "lp1 lp2 lp4 -" } },

    // Chorus.
    { "chorus_a", { "d_beat_x d_beat d_beat d_fill",          // F G Am Am
                    "b_drive-4 b_drive-2 b_drive b_drive",
                    "c_f c_g c_am c_am",
                    "lk1 lk2 lk3 lk4" } },
    { "chorus_b", { "d_beat_x d_beat d_beat d_roll",          // F G C E
                    "b_drive-4 b_drive-2 b_drive+3 b_drive-5",
                    "c_f c_g c_c c_e",
                    "lk1 lk2 lk5 lk6" } },
    { "chorus_a_v", { "d_beat_x d_beat d_beat d_fill",
                      "b_drive-4 b_drive-2 b_drive b_drive",
                      "c_f c_g c_am c_am",
                      "lk1 lk2 lk3 lk7" } },
    { "chorus_b_end", { "d_beat_x d_beat d_beat d_fill",
                        "b_drive-4 b_drive-2 b_drive+3 b_drive-5",
                        "c_f c_g c_c c_e",
                        "lk1 lk2 lk5 lk6b" } },

    // Interlude: the riff.
    { "inter_a", { "d_beat_x d_beat2 d_beat2 d_fill",         // Am F C G
                   "b_drive b_drive-4 b_drive+3 b_drive-2",
                   "c_am c_f c_c c_g",
                   "li1 li2 li3 li4" } },
    { "inter_b", { "d_beat2 d_beat2 d_beat2 d_roll",
                   "b_drive b_drive-4 b_drive+3 b_drive-2",
                   "p_min_t p_maj_t-7 p_maj_t p_maj_t-5",
                   "li1 li2 li3 li4" } },

    // Verse two: pads under the first line, the second line varied.
    { "verse2_a", { "d_beat_x d_beat2 d_beat2 d_fill",        // Am F C G
                    "b_drive b_drive-4 b_drive+3 b_drive-2",
                    "p_min_t p_maj_t-7 p_maj_t p_maj_t-5",
                    "la1 la2 la3 la4" } },
    { "verse2_b", { "d_beat2 d_beat2 d_beat2 d_fill",         // Am F G E
                    "b_drive b_drive-4 b_drive-2 b_drive-5",
                    "c_am c_f c_g c_e",
                    "lv1 lv2 lv3 lv4" } },
    { "verse2_c", { "d_beat2 d_beat2 d_beat2 d_roll",         // Am F C G
                    "b_drive b_drive-4 b_drive+3 b_drive-2",
                    "c_am c_f c_c c_g",
                    "la1 la2 lc3 lc4" } },

    // The break at 100 BPM: centred pads and the slow lead, then the groove comes back and the
    // tempo climbs to 110 and 120.
    { "break1", { "d_x_t100 - - -",                           // Dm Am F E
                  "b_rest - - -",
                  "p_min_c+5 p_min_c p_maj_c-7 p_maj_c-8",
                  "lr1 lr2 lr3 lr4" } },
    { "break2", { "d_hat_in d_hat_in d_hat_in d_hat_in",      // Dm Am F G
                  "b_long+5 b_long b_long-4 b_long-2",
                  "p_min_c+5 p_min_c p_maj_c-7 p_maj_c-5",
                  "lr1 lr2 lr3 lr5" } },
    { "break3", { "d_half d_half d_half d_half_fill",         // Dm Am F E
                  "b_long+5 b_long b_long-4 b_long-5",
                  "p_min_c+5 p_min_c p_maj_c-7 p_maj_c-8",
                  "lr1 lr2 lr3 lr4" } },
    { "break4", { "d_half d_half d_roll_a d_roll_b",          // Dm Am F E
                  "b_oct+5 b_oct b_oct-4 b_oct-5",
                  "c_dm c_am c_f c_e",
                  "l_rest - l_t110 l_riser" } },

    // Build-up at 125 BPM.
    { "build1", { "d_four_x d_four d_four d_four",            // Am F C G
                  "b_oct b_oct-4 b_oct+3 b_oct-2",
                  "c_am c_f c_c c_g",
                  "l_bu1 l_bu2 l_bu3 l_bu4" } },
    { "build2", { "d_four d_four d_roll_a d_roll_b",
                  "b_oct b_oct-4 b_oct+3 b_oct-2",
                  "c_am c_f c_c c_g",
                  "l_bu1 l_bu2 l_bu3 l_rise2" } },

    // Solo.
    { "solo_a", { "d_beat_x d_beat2 d_beat2 d_fill",          // Am F C G
                  "b_drive b_drive-4 b_drive+3 b_drive-2",
                  "c_am c_f c_c c_g",
                  "ls1 ls2 ls3 ls4" } },
    { "solo_b", { "d_beat2 d_beat2 d_beat2 d_roll",           // Am F G E
                  "b_drive b_drive-4 b_drive-2 b_drive-5",
                  "c_am c_f c_g c_e",
                  "ls5 ls6 ls7 ls8" } },

    // Last pre-chorus and chorus a tone higher, in B minor, at 128 BPM.
    { "pre_b_up", { "d_beat2_t128 d_beat2 d_roll -",          // Em F#m F#
                    "b_oct-5 b_oct-3 b_brk-3 -",
                    "c_dm+2 c_em+2 c_e+2 -",
                    "lp1+2 lp2+2 lp4+2 -" } },
    { "chorus_a_up", { "d_beat_x d_beat d_beat d_fill",       // G A Bm Bm
                       "b_drive-2 b_drive b_drive+2 b_drive+2",
                       "c_f+2 c_g+2 c_am+2 c_am+2",
                       "lk1+2 lk2+2 lk3+2 lk4+2" } },
    { "chorus_b_up", { "d_beat_x d_beat d_beat d_roll",       // G A D F#
                       "b_drive-2 b_drive b_drive+5 b_drive-3",
                       "c_f+2 c_g+2 c_c+2 c_e+2",
                       "lk1+2 lk2+2 lk5+2 lk6+2" } },
    { "chorus_a_up_v", { "d_beat_x d_beat d_beat d_fill",
                         "b_drive-2 b_drive b_drive+2 b_drive+2",
                         "c_f+2 c_g+2 c_am+2 c_am+2",
                         "lk1+2 lk2+2 lk3+2 lk7+2" } },
    { "chorus2_a_up", { "d_beat_x d_beat2 d_beat2 d_fill",    // G A Bm Bm
                        "b_drive-2 b_drive b_drive+2 b_drive+2",
                        "c_f+2 c_g+2 c_am+2 c_am+2",
                        "lk1+2 lk2+2 lk3+2 lk4+2" } },
    { "chorus2_b_up", { "d_beat_x d_beat2 d_beat2 d_roll",    // G A D F#
                        "b_drive-2 b_drive b_drive+5 b_drive-3",
                        "c_f+2 c_g+2 c_c+2 c_e+2",
                        "lk1+2 lk2+2 lk5+2 lk6+2" } },
    { "chorus2_a_up_v", { "d_beat_x d_beat2 d_beat2 d_fill",
                          "b_drive-2 b_drive b_drive+2 b_drive+2",
                          "c_f+2 c_g+2 c_am+2 c_am+2",
                          "lk1+2 lk2+2 lk3+2 lk7+2" } },
    { "chorus2_b_up_end", { "d_beat_x d_beat2 d_beat2 d_fill",
                            "b_drive-2 b_drive b_drive+5 b_drive-3",
                            "c_f+2 c_g+2 c_c+2 c_e+2",
                            "lk1+2 lk2+2 lk5+2 lk6b+2" } },

    // Outro in B minor at 125 BPM: the verse once more, the break's chords, the intro's
    // teaser, and a last chord that slows down and fades before the song starts again.
    { "outro1", { "d_beat_x_t125 d_beat d_beat d_fill",       // Bm G D A
                  "b_drive+2 b_drive-2 b_drive+5 b_drive",
                  "c_am+2 c_f+2 c_c+2 c_g+2",
                  "la1+2 la2+2 la3+2 la4+2" } },
    { "outro2", { "d_half d_half d_half d_half_fill",         // Em Bm G F#
                  "b_long-5 b_long+2 b_long-2 b_long-3",
                  "p_min_t+7 p_min_t+2 p_maj_t-5 p_maj_t-6",
                  "lr1+2 lr2+2 lr3+2 lr4+2" } },
    { "outro3", { "d_hat_in d_hat_in d_hat_in d_hat_in",      // Bm G D A
                  "b_long+2 b_long-2 b_long+5 b_long",
                  "p_min+2 p_maj-5 p_maj+2 p_maj-3",
                  "lt1+2 lt2+2 lt3+2 lt4+2" } },
    { "outro4", { "d_x_end - - -",                            // Bm, slowing down
                  "b_long+2 b_spd7 b_end -",
                  "p_min+2 p_fade p_fade -",
                  "l_end1+2 l_end2 - -" } },
};

const int ScorePatternCount = static_cast<int>(std::size(ScorePatterns));

const char* const ScoreOrders[] = {
    "intro1", "intro2", "intro3", "intro4",
    "verse_a", "verse_b", "verse_a", "verse_c",
    "pre_a", "pre_b",
    "chorus_a", "chorus_b", "chorus_a", "chorus_b",
    "inter_a", "inter_b",
    "verse2_a", "verse2_b", "verse2_a", "verse2_c",
    "pre_a", "pre_b",
    "chorus_a", "chorus_b", "chorus_a_v", "chorus_b_end",
    "break1", "break2", "break3", "break4",
    "build1", "build2",
    "solo_a", "solo_b", "solo_a", "solo_b",
    "inter_a", "inter_b",
    "pre_b_up",
    "chorus_a_up", "chorus_b_up", "chorus_a_up_v", "chorus_b_up",
    "chorus2_a_up", "chorus2_b_up", "chorus2_a_up_v", "chorus2_b_up_end",
    "outro1", "outro2", "outro3", "outro4",
};

const int ScoreOrderCount = static_cast<int>(std::size(ScoreOrders));
