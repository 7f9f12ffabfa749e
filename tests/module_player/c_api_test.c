/* c_api_test.c -- the player's C API from a program compiled as C: open, describe, time, seek,
 * repeat, pause, mute, sub-songs and render against a small MOD it builds. Exit 0 when every check
 * holds; each failed check prints its line. */
#include <brix/module_player_c.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Builds a short MOD in memory and drives one player through the C functions in a fixed sequence.
   The order matters: the failed opens come first, the render to the end relies on the repeat count
   being back at 0, and the seeks after it start from a song that has already ended. A failed check
   adds to this counter and the run goes on; main turns the counter into the exit status. */
static int failures = 0;

/* The do/while makes the macro a single statement, so it can follow an if without braces. The
   condition is evaluated once, which lets a check hold a call that changes the player, such as a
   seek. */
#define CHECK(condition)                                                         \
    do {                                                                         \
        if (!(condition)) {                                                      \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                          \
        }                                                                        \
    } while (0)

/* A row is 6 ticks, and a tick at tempo 125 is rate / 50: 8000 / 50 = 160 frames, so a row is 960. */
enum { RATE = 8000, ROW_FRAMES = 6 * 160, ROWS = 64 };

/* A 4-channel MOD of two patterns: a square wave on channel 0 from row 0, order list 0, 1. */
static unsigned char* BuildSong(size_t* size)
{
    /* 1084 header bytes, 1024 for each pattern (64 rows of 4 channels, 4 bytes a cell) and 64 of
       sample data: 3196. */
    const size_t bytes = 1084 + 2 * 1024 + 64;
    /* Zeroed memory already means empty cells and empty samples, so the code below writes just
       what differs. */
    unsigned char* mod = calloc(1, bytes);
    int s;
    if (!mod)
        return NULL;
    memcpy(mod, "c fixture", 9);
    /* A loop length of one word is how a MOD marks a sample without a loop; sample 1 gets its real
       loop below. */
    for (s = 0; s < 31; ++s)
        mod[20 + s * 30 + 29] = 1;
    memcpy(mod + 20, "tone", 4);
    mod[20 + 23] = 32; /* length, words */
    mod[20 + 25] = 64; /* volume */
    mod[20 + 29] = 32; /* loop length, words */
    mod[950] = 2;
    mod[951] = 127;
    mod[952] = 0;
    mod[953] = 1;
    memcpy(mod + 1080, "M.K.", 4);
    /* 428 is 0x1AC, so 0x01 goes here and 0xAC in the next byte. The sample number's low four bits
       sit in the upper half of the third byte, hence 0x10. */
    mod[1084 + 0] = 428 >> 8; /* pattern 0, row 0, channel 0: period 428, sample 1 */
    mod[1084 + 1] = 428 & 0xFF;
    mod[1084 + 2] = 0x10;
    /* Sample bytes are signed: 156 reads as -100, and the wave swings evenly about zero. */
    for (s = 0; s < 64; ++s)
        mod[1084 + 2048 + s] = (unsigned char)(s < 32 ? 100 : 156);
    *size = bytes;
    return mod;
}

int main(void)
{
    size_t size = 0;
    unsigned char* song = BuildSong(&size);
    brix_player_settings settings;
    brix_player* player;
    brix_pattern_cell cell;
    char text[64];
    int error = -1;
    int16_t pcm[2 * 1000];
    float pcmFloat[2 * 1000];
    long total = 0;
    size_t got;
    int i, loud;
    float left = 0, right = 0;

    if (!song)
        return 2;
    brix_player_default_settings(&settings);
    CHECK(settings.rate == 48000 && settings.mixer == BRIX_MIXER_SINC && settings.profile == BRIX_PROFILE_TRACKER);
    settings.rate = RATE;

    /* Failures: a code and a text. */
    CHECK(brix_player_open_memory("junk", 4, &settings, &error, text, sizeof text) == NULL);
    CHECK(error == BRIX_PLAYER_NOT_A_MODULE);
    CHECK(strstr(text, "not a module") != NULL);
    CHECK(brix_player_open_file("/nonexistent/song.mod", &settings, &error, text, sizeof text) == NULL);
    CHECK(error == BRIX_PLAYER_CANNOT_OPEN);
    CHECK(strncmp(text, "/nonexistent/song.mod", 21) == 0);
    settings.rate = 100;
    /* NULL with size 0 is a caller that wants no text; the error code must still be set. */
    CHECK(brix_player_open_memory(song, size, &settings, &error, NULL, 0) == NULL);
    CHECK(error == BRIX_PLAYER_BAD_SETTING);
    settings.rate = RATE;
    CHECK(strcmp(brix_player_error_text(BRIX_PLAYER_DAMAGED), "damaged module") == 0);

    player = brix_player_open_memory(song, size, &settings, &error, text, sizeof text);
    CHECK(player != NULL);
    CHECK(error == BRIX_PLAYER_OK);
    if (!player) {
        free(song);
        return 1;
    }

    /* What it is. */
    CHECK(brix_player_format(player, text, sizeof text) == 3 && strcmp(text, "MOD") == 0);
    /* The return value is the title's full length, 9, although the buffer of 4 takes three
       characters and the terminator. */
    CHECK(brix_player_title(player, text, 4) == 9 && strcmp(text, "c f") == 0);
    brix_player_tracker(player, text, sizeof text);
    CHECK(strcmp(text, "ProTracker") == 0);
    brix_player_sample_name(player, 0, text, sizeof text);
    CHECK(strcmp(text, "tone") == 0);
    CHECK(brix_player_channels(player) == 4);
    CHECK(brix_player_orders(player) == 2);
    CHECK(brix_player_patterns(player) == 2);
    CHECK(brix_player_samples(player) == 31);
    CHECK(brix_player_order_pattern(player, 1) == 1);
    CHECK(brix_player_pattern_rows(player, 0) == ROWS);
    CHECK(brix_player_cell(player, 0, 0, 0, &cell) && cell.instrument == 1 && cell.note > 0);
    /* Skips the three characters of the note name and compares the instrument, volume and effect
       columns. */
    CHECK(strcmp(cell.text + 3, " 01 ... ...") == 0);

    /* Time: two patterns of 64 rows, once; then twice. */
    CHECK(brix_player_length_frames(player) == 2L * ROWS * ROW_FRAMES);
    CHECK(brix_player_duration(player) == 2.0 * ROWS * ROW_FRAMES / RATE);
    CHECK(brix_player_subsongs(player) == 1 && brix_player_subsong_first_order(player, 0) == 0);
    /* The count is of repeats after the first pass, so 1 means two passes: 245760 frames. */
    brix_player_set_repeat_count(player, 1);
    CHECK(brix_player_repeat_count(player) == 1);
    CHECK(brix_player_length_frames(player) == 4L * ROWS * ROW_FRAMES);
    brix_player_set_repeat_count(player, 0);

    /* Render: sound, a level, then to the end. */
    got = brix_player_render_int16(player, pcm, 1000, 2);
    CHECK(got == 1000);
    loud = 0;
    for (i = 0; i < 2000; ++i)
        loud |= pcm[i] != 0;
    CHECK(loud);
    brix_player_channel_level(player, 0, &left, &right);
    CHECK(left > 0 && right > 0);
    CHECK(brix_player_render_float(player, pcmFloat, 1000, 1) == 1000);
    /* The 16-bit stereo and the float mono render each moved the song on by 1000 frames; the
       format does not change the count. */
    total = 2000;
    while ((got = brix_player_render_int16(player, pcm, 1000, 2)) > 0)
        total += (long)got;
    CHECK(total == 2L * ROWS * ROW_FRAMES);
    CHECK(brix_player_ended(player));

    /* Seek, pause, mute. */
    CHECK(brix_player_seek_order(player, 1, 4));
    CHECK(brix_player_order(player) == 1 && brix_player_row(player) == 4);
    /* 68 rows of 960 frames are 65280 frames, 8.16 seconds. */
    CHECK(brix_player_position(player) == (double)(ROWS + 4) * ROW_FRAMES / RATE);
    CHECK(!brix_player_ended(player));
    CHECK(brix_player_seek(player, 0.5));
    CHECK(brix_player_position(player) == 0.5);
    brix_player_set_paused(player, 1);
    CHECK(brix_player_paused(player));
    /* A paused render still delivers the full request, as zeros, and leaves the position where it
       was. */
    CHECK(brix_player_render_int16(player, pcm, 1000, 2) == 1000);
    loud = 0;
    for (i = 0; i < 2000; ++i)
        loud |= pcm[i] != 0;
    CHECK(!loud);
    CHECK(brix_player_position(player) == 0.5);
    brix_player_set_paused(player, 0);
    /* Row 0 of the first pattern holds the song's one note, on channel 0, so a render from here
       with that channel muted has nothing left to sound. */
    brix_player_seek(player, 0);
    brix_player_set_channel_muted(player, 0, 1);
    CHECK(brix_player_channel_muted(player, 0));
    brix_player_render_int16(player, pcm, 1000, 2);
    loud = 0;
    for (i = 0; i < 2000; ++i)
        loud |= pcm[i] != 0;
    CHECK(!loud);
    brix_player_set_gain(player, -6);

    brix_player_free(player);
    brix_player_free(NULL);
    CHECK(brix_player_render_int16(NULL, pcm, 10, 2) == 0);
    free(song);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
