// module_player_c.cpp -- the C face of brix::ModulePlayer (brix/module_player_c.h).
#include "brix/module_player.h"
#include "brix/module_player_c.h"

#include <cstring>
#include <new>
#include <string>

// Gives C callers a ModulePlayer behind a handle that holds the object by value. The open
// functions turn C settings into C++ ones and let OpenWith create the handle, which
// brix_player_free later destroys. Between those two calls, the other handle functions test for
// null, forward to the object and turn the answer into plain C: strings go through CopyText into
// the caller's buffer and bools become 0 or 1. A null handle therefore gets a neutral answer, such
// as 0, -1 or an empty string, instead of being dereferenced.
struct brix_player {
    brix::ModulePlayer player;
};

namespace {

using brix::ModulePlayer;
using brix::ModulePlayerSettings;

// Null settings mean the C++ defaults. A non-null struct replaces all of them, zeros included, so
// a caller who wants to change one field first fills the struct with brix_player_default_settings.
ModulePlayerSettings FromC(const brix_player_settings* c)
{
    ModulePlayerSettings s;
    if (!c)
        return s;
    s.rate = c->rate;
    s.mixer = c->mixer;
    s.profile = c->profile;
    s.rampMs = c->ramp_ms;
    s.gainDb = c->gain_db;
    s.voices = c->voices;
    s.oldImpulseTracker = c->old_impulse_tracker != 0;
    s.passMs = c->pass_ms;
    return s;
}

// Copies text as snprintf would; its whole length.
size_t CopyText(const std::string& text, char* out, size_t size)
{
    // A null buffer or a size of 0 writes nothing, which lets a caller ask for the length first
    // and then allocate that length plus 1. The size test also keeps size - 1 from wrapping
    // around.
    if (out && size > 0) {
        // One byte is kept for the terminator. With 6 characters and a size of 4, n is 3: three
        // characters are copied, out[3] gets the zero and 6 is returned. A result of size or more
        // thus tells the caller that the text was cut.
        const size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(out, text.data(), n);
        out[n] = 0;
    }
    return text.size();
}

// Each output is optional: a null error pointer is skipped here, and CopyText skips a null or
// zero-sized text buffer.
void Report(int code, const std::string& text, int* error, char* errorText, size_t errorTextSize)
{
    if (error)
        *error = code;
    CopyText(text, errorText, errorTextSize);
}

// The caller supplies only the step that opens the player, so file and memory opening share one
// path for allocation, reporting and cleanup. On success the handle belongs to the caller; on
// failure the result is null and the reason is in error and errorText.
template <typename Open>
brix_player* OpenWith(Open open, int* error, char* errorText, size_t errorTextSize)
{
    // The nothrow form turns a failed allocation of the handle into a null pointer, which can be
    // reported as an error code to C callers.
    brix_player* handle = new (std::nothrow) brix_player;
    if (!handle) {
        Report(BRIX_PLAYER_NO_MEMORY, brix::ModulePlayerErrorText(BRIX_PLAYER_NO_MEMORY), error, errorText,
               errorTextSize);
        return nullptr;
    }
    const brix::ModulePlayerResult result = open(handle->player);
    // This runs on success too, so a non-null error is always overwritten and holds no code from
    // an earlier attempt. The specific text of the result wins; the general text for the code
    // fills in when there is none.
    Report(result.code, result.text.empty() ? brix::ModulePlayerErrorText(result.code) : result.text, error, errorText,
           errorTextSize);
    if (!result) {
        // The caller never sees the handle of a failed open, so it has to be deleted here or it
        // would leak.
        delete handle;
        return nullptr;
    }
    return handle;
}

}  // namespace

extern "C" {

void brix_player_default_settings(brix_player_settings* settings)
{
    if (!settings)
        return;
    // A default-constructed settings object is the source, so a changed C++ default reaches C
    // callers without an edit here. A field added to the struct needs a line both here and in
    // FromC.
    const ModulePlayerSettings s;
    settings->rate = s.rate;
    settings->mixer = s.mixer;
    settings->profile = s.profile;
    settings->ramp_ms = s.rampMs;
    settings->gain_db = s.gainDb;
    settings->voices = s.voices;
    settings->old_impulse_tracker = s.oldImpulseTracker ? 1 : 0;
    settings->pass_ms = s.passMs;
}

const char* brix_player_error_text(int error)
{
    return brix::ModulePlayerErrorText(error);
}

brix_player* brix_player_open_file(const char* path, const brix_player_settings* settings, int* error, char* errorText,
                                   size_t errorTextSize)
{
    const ModulePlayerSettings s = FromC(settings);
    // The lambda may capture path and s by reference because OpenWith calls it before returning.
    return OpenWith([&](ModulePlayer& p) { return p.Open(path, s); }, error, errorText, errorTextSize);
}

brix_player* brix_player_open_memory(const void* data, size_t size, const brix_player_settings* settings, int* error,
                                     char* errorText, size_t errorTextSize)
{
    const ModulePlayerSettings s = FromC(settings);
    return OpenWith([&](ModulePlayer& p) { return p.OpenMemory(data, size, s); }, error, errorText, errorTextSize);
}

void brix_player_free(brix_player* player)
{
    // Deleting a null pointer does nothing, so a handle from a failed open can be passed here.
    delete player;
}

size_t brix_player_format(const brix_player* player, char* text, size_t size)
{
    // A null handle is treated as empty text: a usable buffer still receives its terminator and
    // the result is 0. The other text getters follow the same pattern.
    return CopyText(player ? player->player.Format() : "", text, size);
}

size_t brix_player_tracker(const brix_player* player, char* text, size_t size)
{
    return CopyText(player ? player->player.Tracker() : "", text, size);
}

size_t brix_player_title(const brix_player* player, char* text, size_t size)
{
    return CopyText(player ? player->player.Title() : "", text, size);
}

size_t brix_player_message(const brix_player* player, char* text, size_t size)
{
    return CopyText(player ? player->player.Message() : "", text, size);
}

size_t brix_player_instrument_name(const brix_player* player, int index, char* text, size_t size)
{
    return CopyText(player ? player->player.InstrumentName(index) : "", text, size);
}

size_t brix_player_sample_name(const brix_player* player, int index, char* text, size_t size)
{
    return CopyText(player ? player->player.SampleName(index) : "", text, size);
}

int brix_player_channels(const brix_player* player)
{
    return player ? player->player.Channels() : 0;
}

int brix_player_orders(const brix_player* player)
{
    return player ? player->player.Orders() : 0;
}

int brix_player_patterns(const brix_player* player)
{
    return player ? player->player.Patterns() : 0;
}

int brix_player_instruments(const brix_player* player)
{
    return player ? player->player.Instruments() : 0;
}

int brix_player_samples(const brix_player* player)
{
    return player ? player->player.Samples() : 0;
}

int brix_player_order_pattern(const brix_player* player, int order)
{
    // The null answer is -1 because 0 is a usable pattern number.
    return player ? player->player.OrderPattern(order) : -1;
}

int brix_player_pattern_rows(const brix_player* player, int pattern)
{
    return player ? player->player.PatternRows(pattern) : 0;
}

int brix_player_cell(const brix_player* player, int pattern, int row, int channel, brix_pattern_cell* cell)
{
    // A result of 0 means only that a pointer was null, and cell is then left untouched. The
    // result 1 does not say whether the pattern, row and channel exist.
    if (!player || !cell)
        return 0;
    const brix::PatternCell c = player->player.Cell(pattern, row, channel);
    cell->note = c.note;
    cell->instrument = c.instrument;
    cell->volume = c.volume;
    cell->effect = c.effect;
    cell->param = c.param;
    // The text field must remain an array inside the struct: sizeof gives its capacity here, but
    // for a pointer it would give the pointer's size. Longer text is cut to fit.
    CopyText(c.text, cell->text, sizeof cell->text);
    return 1;
}

double brix_player_duration(const brix_player* player)
{
    return player ? player->player.Duration() : 0;
}

double brix_player_position(const brix_player* player)
{
    return player ? player->player.Position() : 0;
}

int brix_player_order(const brix_player* player)
{
    return player ? player->player.Order() : 0;
}

int brix_player_pattern(const brix_player* player)
{
    return player ? player->player.Pattern() : -1;
}

int brix_player_row(const brix_player* player)
{
    return player ? player->player.Row() : 0;
}

int brix_player_seek(brix_player* player, double seconds)
{
    // The && binds before the ?:, so a null handle short-circuits to 0, the same answer as a
    // refused seek.
    return player && player->player.Seek(seconds) ? 1 : 0;
}

int brix_player_seek_order(brix_player* player, int order, int row)
{
    return player && player->player.SeekOrder(order, row) ? 1 : 0;
}

void brix_player_set_repeat_count(brix_player* player, int count)
{
    if (player)
        player->player.SetRepeatCount(count);
}

int brix_player_repeat_count(const brix_player* player)
{
    return player ? player->player.RepeatCount() : 0;
}

int brix_player_ended(const brix_player* player)
{
    // A null handle counts as ended, so a loop that renders until the end stops instead of running
    // forever.
    return !player || player->player.Ended() ? 1 : 0;
}

int64_t brix_player_length_frames(const brix_player* player)
{
    return player ? player->player.LengthFrames() : 0;
}

void brix_player_set_paused(brix_player* player, int paused)
{
    if (player)
        player->player.SetPaused(paused != 0);
}

int brix_player_paused(const brix_player* player)
{
    return player && player->player.Paused() ? 1 : 0;
}

void brix_player_set_gain(brix_player* player, double gainDb)
{
    if (player)
        player->player.SetGain(gainDb);
}

void brix_player_set_channel_muted(brix_player* player, int channel, int muted)
{
    if (player)
        player->player.SetChannelMuted(channel, muted != 0);
}

int brix_player_channel_muted(const brix_player* player, int channel)
{
    return player && player->player.ChannelMuted(channel) ? 1 : 0;
}

void brix_player_channel_level(const brix_player* player, int channel, float* left, float* right)
{
    // A null handle yields a value-initialised level, so the outputs are written in that case too.
    // Either pointer may be null when only one side is wanted.
    const brix::ChannelLevel level = player ? player->player.Level(channel) : brix::ChannelLevel{};
    if (left)
        *left = level.left;
    if (right)
        *right = level.right;
}

int brix_player_subsongs(const brix_player* player)
{
    return player ? player->player.SubSongs() : 0;
}

int brix_player_subsong_first_order(const brix_player* player, int index)
{
    // The range is checked before SubSongAt is called: with 3 subsongs, indexes 0 to 2 pass and 3
    // gives -1.
    if (!player || index < 0 || index >= player->player.SubSongs())
        return -1;
    return player->player.SubSongAt(index).firstOrder;
}

double brix_player_subsong_seconds(const brix_player* player, int index)
{
    return player ? player->player.SubSongAt(index).seconds : 0;
}

int brix_player_select_subsong(brix_player* player, int index)
{
    return player && player->player.SelectSubSong(index) ? 1 : 0;
}

int brix_player_selected_subsong(const brix_player* player)
{
    return player ? player->player.SelectedSubSong() : 0;
}

size_t brix_player_render_int16(brix_player* player, int16_t* out, size_t frames, int channels)
{
    // The type of out selects the Render overload, int16_t here and float in the next function. A
    // null handle returns 0 and leaves the buffer unwritten.
    return player ? player->player.Render(out, frames, channels) : 0;
}

size_t brix_player_render_float(brix_player* player, float* out, size_t frames, int channels)
{
    return player ? player->player.Render(out, frames, channels) : 0;
}

}  // extern "C"
