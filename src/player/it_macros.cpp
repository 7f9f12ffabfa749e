// it_macros.cpp -- Impulse Tracker's MIDI macros and the filter settings they and the
// instruments give a note.
#include "player/it_macros.h"

#include "player/format_tick.h"
#include "player/it_loader.h"

namespace brix {

namespace {

constexpr uint8_t MIDI_SYSEX = 0xF0;  // F0 F0 nn vv: Impulse Tracker's own filter messages
constexpr uint8_t FILTER_CUTOFF = 0x00;
constexpr uint8_t FILTER_RESONANCE = 0x01;
constexpr uint8_t MIDI_DATA_LIMIT = 0x80;  // values from here are status bytes, not data
constexpr int FULL_CUTOFF = 254;           // cutoff x (modifier + 256) / 256 at 127 and the top modifier
constexpr int MAX_MACRO_BYTES = MIDI_MACRO_LENGTH;
constexpr uint8_t INSTRUMENT_SETS = 0x80;  // bit of the instrument's cutoff and resonance bytes
constexpr int MIDI_DATA_MAX = 127;
constexpr int IT_STEPS = 24, WIDE_STEPS = 20;  // of the cutoff an octave: Impulse Tracker's, ModPlug's wide range
constexpr int VELOCITY_SHIFT = 18;             // 2^25 (every volume full) to 128

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value a smooth macro moves to this tick: an equal share of the way left over the row's
// ticks left (this one included), the value itself on the last.
uint8_t Toward(int from, int to, int ticksLeft)
{
    if (ticksLeft <= 1)
        return static_cast<uint8_t>(to);
    return static_cast<uint8_t>(from + (to - from) / ticksLeft);
}

void SetCutoff(ChannelState* channel, VoiceLink* link, uint8_t value)
{
    channel->filter.cutoff = value;
    if (link)
        link->filter.cutoff = value;
}

void SetResonance(ChannelState* channel, VoiceLink* link, uint8_t value)
{
    channel->filter.resonance = value;
    if (link)
        link->filter.resonance = value;
}

}  // namespace

int MacroBytes(const char* macro, const MacroValues& values, uint8_t* bytes, int capacity)
{
    int count = 0;
    int nibbles = 0, value = 0;
    for (int i = 0; i < MIDI_MACRO_LENGTH && macro[i] && count < capacity; ++i) {
        const char c = macro[i];
        const int digit = HexDigit(c);
        if (digit >= 0) {
            value = value * 16 + digit;
            if (++nibbles == 2) {
                bytes[count++] = static_cast<uint8_t>(value);
                nibbles = value = 0;
            }
            continue;
        }
        int letter = -1;
        switch (c) {
        case 'z': letter = values.z; break;
        case 'n': letter = values.note; break;
        case 'v': letter = values.velocity; break;
        case 'u': letter = values.volume; break;
        case 'x': letter = values.pan; break;
        case 'y': letter = values.computedPan; break;
        case 'h': letter = values.channel; break;
        case 'c':
        case 'a':
        case 'b':
        case 'p':
        case 'm':
        case 'o':
        case 's': letter = 0; break;
        default: break;  // spaces and anything else
        }
        if (letter < 0)
            continue;
        // A lone digit before a letter is a byte of its own.
        if (nibbles) {
            bytes[count++] = static_cast<uint8_t>(value);
            nibbles = value = 0;
            if (count == capacity)
                break;
        }
        bytes[count++] = static_cast<uint8_t>(letter);
    }
    if (nibbles && count < capacity)
        bytes[count++] = static_cast<uint8_t>(value);
    return count;
}

namespace {

uint8_t MidiValue(int64_t v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : v > MIDI_DATA_MAX ? MIDI_DATA_MAX : v);
}

// The letters' values for the note link plays on channel.
MacroValues ValuesOf(const Module* module, const ChannelState* channel, const VoiceLink* link, uint8_t param)
{
    MacroValues values{};
    values.z = param;
    values.note = channel->note;
    values.channel = static_cast<uint8_t>(channel - module->channels);
    // Volume 64 x sample 64 x channel 64 x song 128 is 2^25, full velocity 128 (held at 127).
    const int64_t level =
        int64_t(link->volume) * link->sampleVolume * channel->channelVolume * int64_t(module->globalVolume);
    values.velocity = MidiValue(level >> VELOCITY_SHIFT);
    // A note starting on this tick has not stepped its volume envelope yet: it stands at its first node.
    int envelope = link->envVolume;
    const Instrument* instrument = link->voice ? InstrumentAt(module, link->instrumentNumber) : nullptr;
    if (instrument && (link->envelopeFlags & ENVELOPE_ON) && link->volEnvTick == 0 &&
        instrument->volumeEnvelope.pointCount > 0)
        envelope = ItEnvelopeValue(instrument->volumeEnvelope, 0);
    values.volume = MidiValue((level * envelope * link->fadeoutVolume) >> (VELOCITY_SHIFT + 6 + 10));
    values.pan = MidiValue(2 * link->pan);
    values.computedPan = MidiValue(2 * (link->pan + link->envPan + link->panDelta));
    return values;
}

// A macro's filter messages; ticksLeft above 0 for a smooth one.
void RunMacro(const Module* module, ChannelState* channel, VoiceLink* link, uint8_t param, int ticksLeft)
{
    const char* macro = param < MIDI_DATA_LIMIT ? module->midiMacros.parametered[channel->activeMacro & 15]
                                                : module->midiMacros.fixed[param - MIDI_DATA_LIMIT];
    uint8_t bytes[MAX_MACRO_BYTES];
    const int count = MacroBytes(macro, ValuesOf(module, channel, link, param), bytes, MAX_MACRO_BYTES);
    VoiceLink* note = link && link->voice ? link : nullptr;
    for (int i = 0; i + 3 < count;) {
        if (bytes[i] != MIDI_SYSEX || bytes[i + 1] != MIDI_SYSEX) {
            ++i;
            continue;
        }
        const uint8_t what = bytes[i + 2], value = bytes[i + 3];
        if (value < MIDI_DATA_LIMIT) {
            if (what == FILTER_CUTOFF)
                SetCutoff(channel, note, ticksLeft ? Toward(channel->filter.cutoff, value, ticksLeft) : value);
            else if (what == FILTER_RESONANCE)
                SetResonance(channel, note, ticksLeft ? Toward(channel->filter.resonance, value, ticksLeft) : value);
        }
        i += 4;
    }
}

}  // namespace

void RunMidiMacro(const Module* module, ChannelState* channel, VoiceLink* link, uint8_t param)
{
    RunMacro(module, channel, link, param, 0);
}

void RunSmoothMidiMacro(const Module* module, ChannelState* channel, VoiceLink* link, uint8_t param, int ticksLeft)
{
    RunMacro(module, channel, link, param, ticksLeft < 1 ? 1 : ticksLeft);
}

void ItFilterNoteStart(ChannelState* channel, VoiceLink* link, const Instrument* instrument)
{
    if (instrument && (instrument->filterCutoff & INSTRUMENT_SETS))
        channel->filter.cutoff = instrument->filterCutoff & 127;
    if (instrument && (instrument->filterResonance & INSTRUMENT_SETS))
        channel->filter.resonance = instrument->filterResonance & 127;
    link->filter = channel->filter;
    link->filter.modifier = 256;
    link->filter.newNote = 1;
    link->filter.reset = 1;
}

void ItFilterTick(VoiceLink* link, bool wide)
{
    ItFilter& f = link->filter;
    const int scaled = f.cutoff * (f.modifier + 256);
    if (f.resonance == 0 && scaled >= FULL_CUTOFF * 256) {
        if (f.newNote)
            f.on = 0;
    } else {
        if (!f.on)
            f.reset = 1;
        f.on = 1;
        f.runCutoff = wide ? scaled * IT_STEPS / WIDE_STEPS : scaled;
        f.runResonance = f.resonance;
    }
    f.newNote = 0;
}

}  // namespace brix
