/** \file module_player_c.h
 * The module player object in C: brix::ModulePlayer (brix/module_player.h) behind an opaque
 * handle, for C programs and for other languages' bindings.
 *
 * Every call takes the handle that brix_player_open_file or brix_player_open_memory returned and
 * brix_player_free releases. Calls report failure by their result: 0 (false) or a null handle,
 * with a BRIX_PLAYER_* code and its text. Texts are copied into the caller's buffer as snprintf
 * does: at most size bytes with the terminating zero, the result being the text's whole length.
 *
 * Threading: each handle owns everything its render needs; two handles may be used at once on two
 * threads, each sounding as it would alone. One handle is used by one thread at a time.
 */
#ifndef BRIX_MODULE_PLAYER_C_H
#define BRIX_MODULE_PLAYER_C_H

#include "brix/export.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Failure codes (the same values as brix::MODULE_PLAYER_*). */
/**@{*/
#define BRIX_PLAYER_OK 0
#define BRIX_PLAYER_CANNOT_OPEN 1   /**< the file cannot be opened or read */
#define BRIX_PLAYER_NO_MEMORY 2     /**< out of memory */
#define BRIX_PLAYER_NOT_A_MODULE 3  /**< none of MOD, S3M, XM and IT recognised the data */
#define BRIX_PLAYER_OLD_IT 4        /**< IT file older than 2.00, refused by old_impulse_tracker 0 */
#define BRIX_PLAYER_DAMAGED 5       /**< the module's headers point past its end */
#define BRIX_PLAYER_BAD_SETTING 16  /**< a setting is out of its range */
#define BRIX_PLAYER_NO_OUTPUT 17    /**< the mixing output cannot be made */
#define BRIX_PLAYER_NOT_OPEN 18     /**< a null handle */
/**@}*/

/** Mixers (brix/sound.h's MIXER_CHOICE_*). */
/**@{*/
#define BRIX_MIXER_AUTO 0     /**< the show's: MMX P6, MMX P5 or standard, from the processor */
#define BRIX_MIXER_STANDARD 1 /**< the show's table mixer */
#define BRIX_MIXER_MMX_P5 2   /**< the show's packed mixer */
#define BRIX_MIXER_MMX_P6 3   /**< the same results, P6 scheduling */
#define BRIX_MIXER_NEAREST 4  /**< 32-bit headroom, the frame at the position */
#define BRIX_MIXER_LINEAR 5   /**< linear interpolation */
#define BRIX_MIXER_CUBIC 6    /**< cubic interpolation */
#define BRIX_MIXER_SINC 7     /**< windowed sinc over eight frames (the default) */
/**@}*/

/** Playback profiles (brix/player.h's PROFILE_*). */
/**@{*/
#define BRIX_PROFILE_ORIGINAL 0 /**< the show's sound */
#define BRIX_PROFILE_TRACKER 1  /**< each format as its own tracker plays it (the default) */
/**@}*/

/** brix_player_set_repeat_count: the song never ends. */
#define BRIX_REPEAT_FOREVER (-1)

/** A player: one module, its settings, its position and its render. */
typedef struct brix_player brix_player;

/** How a player mixes; brix_player_default_settings fills in modplay's defaults. */
typedef struct brix_player_settings {
    int rate;                /**< output rate, 8000..192000 Hz (48000) */
    int mixer;               /**< BRIX_MIXER_* (BRIX_MIXER_SINC) */
    int profile;             /**< BRIX_PROFILE_* (BRIX_PROFILE_TRACKER) */
    int ramp_ms;             /**< volume ramp of the interpolating mixers, 0..10 ms (2) */
    double gain_db;          /**< output gain, -48..48 dB (0) */
    int voices;              /**< voices to mix, 1..256; 0 = enough for the module (0) */
    int old_impulse_tracker; /**< non-zero: IT files older than 2.00 load (1) */
    int pass_ms;             /**< frames mixed at once, 1..1000 ms (100) */
} brix_player_settings;

/** One pattern cell, as stored and as trackers show it. */
typedef struct brix_pattern_cell {
    int note;       /**< 0 none, 1..120 (1 = C-0), 255 key off, 254 note cut */
    int instrument; /**< 0 none, 1-based */
    int volume;     /**< the volume column's value in the format's terms, -1 none */
    int effect;     /**< 0 none, else the effect's letter or digit character */
    int param;      /**< the effect's parameter */
    char text[24];  /**< "C-5 01 v64 A06", "... .. ... ..." when empty */
} brix_pattern_cell;

/** Fills settings with the defaults (those of modplay). */
BRIX_API void brix_player_default_settings(brix_player_settings* settings);
/** Words for a failure code ("not a module (MOD, S3M, XM or IT)", ...). */
BRIX_API const char* brix_player_error_text(int error);

/** Opens a module file; settings null = the defaults. Null on failure, with *error (when error is
 * not null) its code and error_text (when not null) its words naming the file. */
BRIX_API brix_player* brix_player_open_file(const char* path, const brix_player_settings* settings, int* error,
                                            char* error_text, size_t error_text_size);
/** Opens a module from bytes in memory (copied). */
BRIX_API brix_player* brix_player_open_memory(const void* data, size_t size, const brix_player_settings* settings,
                                              int* error, char* error_text, size_t error_text_size);
/** Releases a player; null does nothing. */
BRIX_API void brix_player_free(brix_player* player);

/** "MOD", "S3M", "XM" or "IT". */
BRIX_API size_t brix_player_format(const brix_player* player, char* text, size_t size);
/** The tracker that saved the file, as far as the file tells. */
BRIX_API size_t brix_player_tracker(const brix_player* player, char* text, size_t size);
/** The song's title. */
BRIX_API size_t brix_player_title(const brix_player* player, char* text, size_t size);
/** The IT song message, else the instrument or sample names, one a line. */
BRIX_API size_t brix_player_message(const brix_player* player, char* text, size_t size);
/** The name of instrument index (0-based). */
BRIX_API size_t brix_player_instrument_name(const brix_player* player, int index, char* text, size_t size);
/** The name of sample index (0-based). */
BRIX_API size_t brix_player_sample_name(const brix_player* player, int index, char* text, size_t size);
BRIX_API int brix_player_channels(const brix_player* player);    /**< channels of the patterns */
BRIX_API int brix_player_orders(const brix_player* player);      /**< entries of the order list */
BRIX_API int brix_player_patterns(const brix_player* player);    /**< patterns stored */
BRIX_API int brix_player_instruments(const brix_player* player); /**< instruments (XM, IT) */
BRIX_API int brix_player_samples(const brix_player* player);     /**< samples */
/** The pattern of an order, -1 out of range. */
BRIX_API int brix_player_order_pattern(const brix_player* player, int order);
/** Rows of a pattern, 0 out of range. */
BRIX_API int brix_player_pattern_rows(const brix_player* player, int pattern);
/** One cell into *cell (an empty cell out of range); 0 for a null handle or cell. */
BRIX_API int brix_player_cell(const brix_player* player, int pattern, int row, int channel, brix_pattern_cell* cell);

/** Seconds the selected sub-song plays once (modplay's song-end rule). */
BRIX_API double brix_player_duration(const brix_player* player);
/** Seconds of song time rendered since the sub-song's start. */
BRIX_API double brix_player_position(const brix_player* player);
BRIX_API int brix_player_order(const brix_player* player);   /**< the order playing now */
BRIX_API int brix_player_pattern(const brix_player* player); /**< its pattern */
BRIX_API int brix_player_row(const brix_player* player);     /**< the row playing now */
/** Moves to song time seconds; 0 on failure. */
BRIX_API int brix_player_seek(brix_player* player, double seconds);
/** Moves to the start of row of order; 0 out of range. */
BRIX_API int brix_player_seek_order(brix_player* player, int order, int row);
/** Repeats after the first pass: 0 once, n more, BRIX_REPEAT_FOREVER. */
BRIX_API void brix_player_set_repeat_count(brix_player* player, int count);
/** The repeat count in force. */
BRIX_API int brix_player_repeat_count(const brix_player* player);
/** Non-zero once the song with its repeats has been rendered to its end. */
BRIX_API int brix_player_ended(const brix_player* player);
/** Frames the sub-song renders with its repeats, -1 for ever. */
BRIX_API int64_t brix_player_length_frames(const brix_player* player);

/** While paused (non-zero), the render is silence and the song stands still. */
BRIX_API void brix_player_set_paused(brix_player* player, int paused);
/** Non-zero while paused. */
BRIX_API int brix_player_paused(const brix_player* player);
/** The output gain in dB, -48..48. */
BRIX_API void brix_player_set_gain(brix_player* player, double gain_db);
/** Mutes (non-zero) or unmutes a channel. */
BRIX_API void brix_player_set_channel_muted(brix_player* player, int channel, int muted);
/** Non-zero while a channel is muted. */
BRIX_API int brix_player_channel_muted(const brix_player* player, int channel);
/** A channel's level now, 0..1 on each side (left and right may be null). */
BRIX_API void brix_player_channel_level(const brix_player* player, int channel, float* left, float* right);
/** The sub-songs (at least 1 for an open module). */
BRIX_API int brix_player_subsongs(const brix_player* player);
/** The order a sub-song starts at, -1 out of range. */
BRIX_API int brix_player_subsong_first_order(const brix_player* player, int index);
/** A sub-song's length in seconds, 0 out of range. */
BRIX_API double brix_player_subsong_seconds(const brix_player* player, int index);
/** Selects and restarts a sub-song; 0 out of range. */
BRIX_API int brix_player_select_subsong(brix_player* player, int index);
/** The sub-song selected. */
BRIX_API int brix_player_selected_subsong(const brix_player* player);

/** Renders up to frames frames of 16-bit samples: channels 2 interleaved stereo, 1 mono. The frames
 * written: fewer only at the end of the song. */
BRIX_API size_t brix_player_render_int16(brix_player* player, int16_t* out, size_t frames, int channels);
/** The same in floats, full scale at 1.0. */
BRIX_API size_t brix_player_render_float(brix_player* player, float* out, size_t frames, int channels);

#ifdef __cplusplus
}
#endif

#endif /* BRIX_MODULE_PLAYER_C_H */
