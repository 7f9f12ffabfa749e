// module_info.cpp -- modplay --info: prints a module's header, instruments and samples for a terminal;
// the voices a module needs.
#include "module_info.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace brix;

namespace {

// Columns of the instrument lines: a two-blank indent and a 13-character label before each value.
constexpr int LABEL_WIDTH = 13;
// PrintList pads its label to this column and indents every continuation line by the same amount,
// so wrapped items stand under the first one. The printf calls that write labels themselves get
// there with two blanks and a field of LABEL_WIDTH.
constexpr int LABEL_COLUMN = 2 + LABEL_WIDTH;
// Lists wrap before this column so that a line fits an 80-column terminal.
constexpr int LINE_WIDTH = 79;

// The default case takes every value besides the two named loops, so the result is never null and
// can go straight to %s.
const char* LoopName(const SampleInfo& s)
{
    switch (s.loop) {
    case SAMPLE_LOOP_FORWARD: return "forward";
    case SAMPLE_LOOP_PING_PONG: return "ping-pong";
    default: return "none";
    }
}

// One heading per column of PrintSample's lines, each over its column.
const char* SampleHeading =
    "    #  Name                           Length LoopStart  LoopLen  Loop      Vol   Rate      Bits   Channels\n";

// The field widths here and the spacing of SampleHeading must change together. The name field pads
// short names to 28 characters but does not cut longer ones, which push the rest of their line to
// the right.
void PrintSample(const SampleInfo& s)
{
    std::printf("  %3d  %-28s %8u  %8u %8u  %-9s %3d %6u Hz  %2d-bit %s\n", s.number, s.name.c_str(), s.length,
                s.loopStart, s.loopLength, LoopName(s), s.volume, s.rate, s.bits, s.stereo ? "stereo" : "mono");
}

// Unused trailing arguments are harmless, since printf formats ignore extras, so one helper serves
// formats with one to four %d fields. Every field must be an int conversion, and text beyond 95
// characters is cut off.
std::string Format(const char* format, int a, int b = 0, int c = 0, int d = 0)
{
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// Tracker note name of note 0 = C-0, twelve per octave; "---" outside the ten octaves.
std::string NoteName(int note)
{
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    if (note < 0 || note >= 120)
        return "---";
    // For example note 61 gives 61 % 12 = 1 and 61 / 12 = 5, hence "C#5".
    return names[note % 12] + std::to_string(note / 12);
}

// Prints label, then the items joined by separator, wrapping the list under the first item when
// it would pass LINE_WIDTH; a separator at a line break keeps only its non-blank part.
void PrintList(const char* label, const std::vector<std::string>& items, const char* separator)
{
    std::string line = std::string(2, ' ') + label;
    // This also cuts a label longer than the column, so the first item starts at LABEL_COLUMN
    // whatever the label, including an empty one.
    line.resize(LABEL_COLUMN, ' ');
    std::string sep = separator;
    // For ", " this leaves ",". For a blank or empty separator find_last_not_of returns npos, and
    // npos + 1 wraps to 0, which gives an empty string.
    std::string sepAtBreak = sep.substr(0, sep.find_last_not_of(' ') + 1);
    size_t column = line.size();
    for (size_t i = 0; i < items.size(); ++i) {
        bool last = i + 1 == items.size();
        // Room is kept for the separator that may have to end this line if the next item wraps.
        // With ", " at column 70, a 6-character item that is not the last needs 70 + 2 + 6 + 1 =
        // 79 and stays; a 7-character one wraps.
        size_t need = items[i].size() + (last ? 0 : sepAtBreak.size());
        // The first item is never wrapped, as that would leave the label alone on its line. Items
        // are not split either, so one wider than the space left runs past the limit.
        if (i > 0 && column + sep.size() + need > LINE_WIDTH) {
            line += sepAtBreak + "\n" + std::string(LABEL_COLUMN, ' ');
            column = LABEL_COLUMN;
        } else if (i > 0) {
            line += sep;
            column += sep.size();
        }
        line += items[i];
        column += items[i].size();
    }
    std::printf("%s\n", line.c_str());
}

// A sustain or loop mark: "what point 2 (tick 10)" for one point, "what points 1..3 (ticks 4..9)"
// for a span.
std::string PointSpan(const char* what, int first, int last, const EnvelopeInfo& envelope)
{
    // Point numbers come from the module and may lie outside the list, so the lookup is
    // bounds-checked and reports tick 0 for such a point.
    auto tick = [&](int point) {
        return point >= 0 && point < static_cast<int>(envelope.points.size()) ? envelope.points[point].first : 0;
    };
    if (first == last)
        return std::string(what) + Format(" point %d (tick %d)", first, tick(first));
    return std::string(what) + Format(" points %d..%d (ticks %d..%d)", first, last, tick(first), tick(last));
}

// One envelope: its state and marks on the label's line, its (tick, value) points below. An
// envelope with fewer than 2 points has never been drawn and is left out.
void PrintEnvelope(const char* label, const EnvelopeInfo& envelope, bool it)
{
    const int count = static_cast<int>(envelope.points.size());
    if (count < 2)
        return;
    // A disabled envelope still shows that it has points, but its marks and coordinates are left
    // out.
    if (!envelope.on) {
        PrintList(label, {Format("off (%d points)", count)}, "");
        return;
    }
    std::vector<std::string> marks = {"on", Format("%d points", count)};
    // With it set, sustain is a span with its own start and end, called a loop only when the two
    // differ. Otherwise sustain is a single point, so sustainStart is passed as both ends and
    // sustainEnd is ignored.
    if (envelope.sustain) {
        if (it)
            marks.push_back(PointSpan(envelope.sustainStart == envelope.sustainEnd ? "sustain" : "sustain loop",
                                      envelope.sustainStart, envelope.sustainEnd, envelope));
        else
            marks.push_back(PointSpan("sustain", envelope.sustainStart, envelope.sustainStart, envelope));
    }
    if (envelope.loop)
        marks.push_back(PointSpan("loop", envelope.loopStart, envelope.loopEnd, envelope));
    PrintList(label, marks, ", ");
    std::vector<std::string> points;
    for (const auto& [tick, value] : envelope.points)
        points.push_back(Format("(%d,%d)", tick, value));
    // The empty label indents the points to the value column, under the marks.
    PrintList("", points, " ");
}

// Notes next to each other that play the same sample, either each shifted by the same number of
// semitones (shift 0 = as written) or all at one fixed note.
struct KeyRun {
    int first, last;  // notes, 0 = C-0
    int sample;       // 1-based
    int note;         // what the first note plays as
    bool fixed;       // every note plays as note (else note - first is the shift of them all)
};

// Makes one pass over the keys in note order, either extending the newest run or starting another.
// Keys with sample 0 enter no run, so an empty result means that nothing is mapped.
std::vector<KeyRun> KeyRuns(const std::vector<KeyInfo>& keys)
{
    std::vector<KeyRun> runs;
    for (int n = 0; n < static_cast<int>(keys.size()); ++n) {
        const KeyInfo& key = keys[n];
        if (!runs.empty()) {
            KeyRun& run = runs.back();
            // The check on run.last is needed because unmapped keys leave gaps: two stretches of
            // the same sample on either side of a gap must stay separate runs.
            bool next = run.last == n - 1 && run.sample == key.sample;
            bool single = run.first == run.last;
            bool shifted = key.note - n == run.note - run.first;
            bool same = key.note == run.note;
            // A run of one note can still become either kind, and its second note decides which.
            // If notes 60 and 61 play as 72 and 73 the run is shifted; if both play as 72 it is
            // fixed. Later notes must follow the kind already chosen.
            if (next && (single ? shifted || same : run.fixed ? same : shifted)) {
                // Storing this on every extension is sound: n differs from run.first, so a key
                // cannot be both shifted and the same, and a run keeps its kind once it has two
                // notes.
                run.fixed = !shifted;
                run.last = n;
                continue;
            }
        }
        // Sample 0 stands for no sample. A new run starts as not fixed, so a run of one note never
        // counts as fixed.
        if (key.sample != 0)
            runs.push_back({n, n, key.sample, key.note, false});
    }
    return runs;
}

// Notes 48 to 59 playing sample 1 from note 60 up read "C-4..B-4 -> 1 as C-5..B-5". An unshifted
// run has no "as" part, while a fixed run always has one, even when its note equals the first key.
std::string KeyRunText(const KeyRun& run)
{
    std::string text = NoteName(run.first);
    if (run.last != run.first)
        text += ".." + NoteName(run.last);
    text += " -> " + std::to_string(run.sample);
    if (run.fixed)
        text += " as " + NoteName(run.note);
    else if (run.note != run.first && run.last == run.first)
        text += " as " + NoteName(run.note);
    else if (run.note != run.first)
        text += " as " + NoteName(run.note) + ".." + NoteName(run.note + run.last - run.first);
    return text;
}

void PrintKeyboard(const std::vector<KeyInfo>& keys)
{
    std::vector<std::string> items;
    for (const KeyRun& run : KeyRuns(keys))
        items.push_back(KeyRunText(run));
    if (items.empty())
        items.push_back("no notes mapped");
    PrintList("Keyboard", items, ", ");
}

// A value outside the table is printed as its number, so an unexpected setting in a module stays
// visible and never indexes past the names. count must match the length of the array.
std::string Named(const char* const* names, int count, int value)
{
    return value >= 0 && value < count ? names[value] : std::to_string(value);
}

void PrintXmInstrument(const InstrumentInfo& instrument)
{
    static const char* const waves[] = {"sine", "square", "ramp down", "ramp up"};
    std::string vibrato = "off";
    // Depth 0 alone decides that vibrato is off; the waveform, sweep and rate are then not shown.
    if (instrument.vibratoDepth != 0)
        vibrato =
            Named(waves, 4, instrument.vibratoType) + Format(", sweep %d, depth %d, rate %d", instrument.vibratoSweep,
                                                             instrument.vibratoDepth, instrument.vibratoRate);
    std::printf("  %-*s%-12d%-15s%s\n", LABEL_WIDTH, "Fadeout", instrument.fadeout, "Vibrato", vibrato.c_str());
    PrintEnvelope("Volume env", instrument.volumeEnvelope, false);
    PrintEnvelope("Panning env", instrument.panningEnvelope, false);
    PrintKeyboard(instrument.keyboard);
}

void PrintItInstrument(const InstrumentInfo& instrument)
{
    static const char* const actions[] = {"cut", "continue", "note off", "note fade"};
    static const char* const checks[] = {"off", "note", "sample", "instrument"};
    static const char* const duplicateActions[] = {"cut", "note off", "note fade"};
    // A negative default pan means that the instrument sets none.
    std::string pan = instrument.defaultPan < 0 ? "off" : std::to_string(instrument.defaultPan);
    std::printf("  %-*s%-12d%-15s%-12d%-13s%s\n", LABEL_WIDTH, "Fadeout", instrument.fadeout, "Global volume",
                instrument.globalVolume, "Default pan", pan.c_str());
    std::string duplicates = "off";
    // Check type 0 turns duplicate checking off, so the action is shown only for other types, for
    // example "same note -> cut".
    if (instrument.duplicateCheckType != 0)
        duplicates = "same " + Named(checks, 4, instrument.duplicateCheckType) + " -> " +
                     Named(duplicateActions, 3, instrument.duplicateCheckAction);
    std::printf("  %-*s%-12s%-15s%s\n", LABEL_WIDTH, "New note", Named(actions, 4, instrument.newNoteAction).c_str(),
                "Duplicates", duplicates.c_str());
    // Pitch-pan separation and random variation get a line only when they have an effect, which
    // keeps plain instruments short.
    if (instrument.pitchPanSeparation != 0)
        PrintList(
            "Pitch-pan",
            {Format("separation %d around ", instrument.pitchPanSeparation) + NoteName(instrument.pitchPanCentre)}, "");
    if (instrument.randomVolume != 0 || instrument.randomPan != 0)
        PrintList("Random", {Format("volume %d%%, pan %d", instrument.randomVolume, instrument.randomPan)}, "");
    PrintEnvelope("Volume env", instrument.volumeEnvelope, true);
    PrintEnvelope("Panning env", instrument.panningEnvelope, true);
    PrintEnvelope("Pitch env", instrument.pitchEnvelope, true);
    PrintKeyboard(instrument.keyboard);
}

}  // namespace

void PrintModuleInfo(const char* file, const ModulePlayer& player)
{
    std::printf("File:         %s\n", file);
    const std::string variant = player.Variant();
    if (!variant.empty())
        std::printf("Format:       %s (%s)\n", player.Format().c_str(), variant.c_str());
    else
        std::printf("Format:       %s\n", player.Format().c_str());
    std::printf("Title:        %s\n", player.Title().c_str());
    std::printf("Channels:     %d\n", player.Channels());
    std::printf("Song length:  %d orders (restart at %d)\n", player.Orders(), player.RestartOrder());
    // Rounding to tenths happens once, before the split, so a carry reaches the seconds and
    // minutes. 125.96 seconds becomes 1260 tenths and prints as 2:06.0, where rounding the seconds
    // alone could show 60.
    const unsigned tenths = static_cast<unsigned>(player.Duration() * 10 + 0.5);
    std::printf("Duration:     %u:%02u.%u (once through)\n", tenths / 600, tenths / 10 % 60, tenths % 10);
    std::printf("Patterns:     %d\n", player.Patterns());
    std::printf("Speed/tempo:  %d/%d\n", player.InitialSpeed(), player.InitialTempo());
    std::printf("Instruments:  %d\n", player.Instruments());
    std::printf("Samples:      %d\n", player.Samples());
    const int adlib = player.AdlibInstruments();
    const int adlibChannels = player.AdlibChannels();
    if (adlib > 0 || adlibChannels > 0)
        std::printf("AdLib:        %d FM instrument%s, %d channel%s: not played (no FM synthesis)\n", adlib,
                    adlib == 1 ? "" : "s", adlibChannels, adlibChannels == 1 ? "" : "s");
    const bool xm = player.Format() == "XM";
    // Such a module still stores instruments, which are listed below, so this line warns that
    // their settings do not affect playback.
    if (player.Format() == "IT" && player.Instruments() > 0 && !player.UsesInstruments())
        std::printf("(the song plays its samples directly: the instruments are not used)\n");
    for (int i = 0; i < player.Instruments(); ++i) {
        const InstrumentInfo instrument = player.InstrumentAt(i);
        const std::string& name = instrument.name;
        std::string title = "Instrument " + std::to_string(i + 1) + ":" + (name.empty() ? "" : " " + name);
        // Every format other than XM takes the IT layout here. These instruments print no samples
        // of their own; those follow in the module's table at the end.
        if (!xm) {
            std::printf("\n%s\n", title.c_str());
            PrintItInstrument(instrument);
            continue;
        }
        // XM instruments own their samples; IT instruments name the module's samples instead.
        const int owned = instrument.ownSamples;
        // Without samples the settings would describe nothing audible, so the title line stands
        // for the whole instrument.
        if (owned == 0) {
            std::printf("\n%s (no samples)\n", title.c_str());
            continue;
        }
        std::printf("\n%s (%d sample%s)\n", title.c_str(), owned, owned == 1 ? "" : "s");
        PrintXmInstrument(instrument);
        std::fputs(SampleHeading, stdout);
        for (const SampleInfo& sample : instrument.samples)
            PrintSample(sample);
    }
    // The heading is printed once for the whole table, and not at all when the table is empty.
    const int table = player.SampleTableSize();
    if (table > 0)
        std::printf("\n%s", SampleHeading);
    for (int i = 0; i < table; ++i) {
        const SampleInfo sample = player.SampleAt(i);
        // A slot whose number is 0 is skipped. Lines print the sample's own number, not i, so the
        // listed numbers may have gaps.
        if (sample.number)
            PrintSample(sample);
    }
}
