/* render_wav.c -- a module to a WAV file, in C, through the player's pull API:
 *
 *   render_wav IN OUT.wav   renders IN once through at modplay's defaults (48000 Hz, 16-bit stereo,
 *                           sinc, each format's tracker rules): the same bytes as modplay -o OUT.wav IN
 */
#include <brix/module_player_c.h>

#include <stdint.h>
#include <stdio.h>

enum { CHUNK_FRAMES = 4096 };

static void Put(unsigned char* at, uint64_t value, int bytes)
{
    int i;
    for (i = 0; i < bytes; ++i)
        at[i] = (unsigned char)(value >> (8 * i));
}

/* A RIFF/WAVE header for 16-bit stereo PCM of dataBytes (RF64 past what 32 bits can count). */
static size_t WavHeader(unsigned char* h, int rate, uint64_t dataBytes)
{
    const int rf64 = dataBytes > 0xFFFFFFFFull - 36;
    size_t n = 0;
    if (rf64) {
        Put(h, 0x34364652, 4); /* "RF64" */
        Put(h + 4, 0xFFFFFFFF, 4);
        Put(h + 8, 0x45564157, 4); /* "WAVE" */
        Put(h + 12, 0x34367364, 4); /* "ds64" */
        Put(h + 16, 28, 4);
        Put(h + 20, dataBytes + 72, 8);
        Put(h + 28, dataBytes, 8);
        Put(h + 36, dataBytes / 4, 8);
        Put(h + 44, 0, 4);
        n = 48;
    } else {
        Put(h, 0x46464952, 4); /* "RIFF" */
        Put(h + 4, dataBytes + 36, 4);
        Put(h + 8, 0x45564157, 4); /* "WAVE" */
        n = 12;
    }
    Put(h + n, 0x20746D66, 4); /* "fmt " */
    Put(h + n + 4, 16, 4);
    Put(h + n + 8, 1, 2); /* PCM */
    Put(h + n + 10, 2, 2);
    Put(h + n + 12, (uint64_t)rate, 4);
    Put(h + n + 16, (uint64_t)rate * 4, 4);
    Put(h + n + 20, 4, 2);
    Put(h + n + 22, 16, 2);
    Put(h + n + 24, 0x61746164, 4); /* "data" */
    Put(h + n + 28, rf64 ? 0xFFFFFFFF : dataBytes, 4);
    return n + 32;
}

int main(int argc, char** argv)
{
    brix_player_settings settings;
    brix_player* player;
    char why[512];
    int error = 0;
    unsigned char header[80];
    int16_t pcm[CHUNK_FRAMES * 2];
    size_t got;
    int64_t frames;
    FILE* out;
    int ok;

    if (argc != 3) {
        fprintf(stderr, "usage: render_wav IN OUT.wav\n");
        return 2;
    }
    brix_player_default_settings(&settings);
    player = brix_player_open_file(argv[1], &settings, &error, why, sizeof why);
    if (!player) {
        fprintf(stderr, "render_wav: %s (error %d)\n", why, error);
        return 1;
    }
    frames = brix_player_length_frames(player);
    out = fopen(argv[2], "wb");
    if (!out) {
        perror(argv[2]);
        brix_player_free(player);
        return 1;
    }
    ok = fwrite(header, 1, WavHeader(header, settings.rate, (uint64_t)frames * 4), out) > 0;
    while (ok && (got = brix_player_render_int16(player, pcm, CHUNK_FRAMES, 2)) > 0)
        ok = fwrite(pcm, 4, got, out) == got;
    ok = fclose(out) == 0 && ok;
    brix_player_free(player);
    if (!ok) {
        fprintf(stderr, "render_wav: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
