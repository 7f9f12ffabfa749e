// golden_test.cpp -- golden runs: modplay renders of corpus modules and of a stereo-sample module,
// and the show's frames and music, compared block by block with the reviewed digests in
// tests/golden/expected/.
//
// ZEPHYRINE_GOLDEN_UPDATE=1 (make golden-update) rewrites the digests from this build instead and
// keeps the renders in <build>/golden/ as references, so that a later mismatch can name the exact
// sample or pixel. A mismatch writes the new render beside them as NAME.new.wav / NAME.new.png.
#include "golden_digest.h"

#include "../formats/formats_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace brix;

extern char** environ;

namespace {

namespace fs = std::filesystem;

// One module's render. Every option is given, so that the tool's defaults may change.
struct ModuleCase {
    const char* name;  // of the golden file and the render
    const char* file;  // in the corpus, or as the test writes it
    int seconds;
    int rate;  // Hz
    const char* mixer;
    int voices;
    int gainDb;                        // --gain in dB and --ramp in ms, which only the interpolating mixers
    int rampMs;                        // take: NOT_GIVEN for the show's mixers
    const char* profile = "original";  // the playback rules: the show's, or "tracker"
};

constexpr int NOT_GIVEN = -100;

const ModuleCase MODULE_CASES[] = {
    // 4-channel "M.K." MOD, vibrato in second 0
    {"mod_mk", "dreamfish-green_beret.mod", 15, 22050, "standard", 4, NOT_GIVEN, NOT_GIVEN},
    // "6CHN" tag, 8-bit on the P5 mixer
    {"mod_6chn", "starpaws.mod", 15, 44100, "mmx-p5", 6, NOT_GIVEN, NOT_GIVEN},
    // an XM behind a .mod name, Amiga periods
    {"mod_named_xm", "area1-game2.mod", 15, 22050, "mmx-p6", 8, NOT_GIVEN, NOT_GIVEN},
    // twelve-channel S3M
    {"s3m_12ch", "credits.s3m", 15, 22050, "standard", 12, NOT_GIVEN, NOT_GIVEN},
    // S3M at 48 kHz, one voice a channel
    {"s3m_48k", "stage4.s3m", 15, 48000, "mmx-p5", 5, NOT_GIVEN, NOT_GIVEN},
    // XM with 16-bit samples, standard mixer
    {"xm_16bit", "strange_fear.xm", 15, 22050, "standard", 16, NOT_GIVEN, NOT_GIVEN},
    // volume and panning envelopes
    {"xm_envelopes", "cerror-bobmberclone.xm", 15, 44100, "mmx-p6", 28, NOT_GIVEN, NOT_GIVEN},
    // ping-pong loop, a 16-bit sample on P5
    {"xm_pingpong", "flobopuyo_game1.xm", 15, 22050, "mmx-p5", 16, NOT_GIVEN, NOT_GIVEN},
    // Amiga frequency table; the auto choice
    {"xm_amiga", "slice_me_nice.xm", 15, 22050, "auto", 16, NOT_GIVEN, NOT_GIVEN},
    // new note: note off; duplicates fade
    {"it_note_off", "pingus-4.it", 15, 22050, "standard", 32, NOT_GIVEN, NOT_GIVEN},
    // background notes with too few voices
    {"it_few_voices", "pingus-4.it", 15, 22050, "mmx-p6", 8, NOT_GIVEN, NOT_GIVEN},
    // new note: note fade, same-instrument check
    {"it_note_fade", "gd-ite.it", 15, 44100, "mmx-p6", 64, NOT_GIVEN, NOT_GIVEN},
    // envelopes, compressed, ping-pong 8-bit
    {"it_envelopes", "gd-myla.it", 15, 22050, "mmx-p5", 64, NOT_GIVEN, NOT_GIVEN},
    // 16-bit samples, ping-pong 16-bit loop
    {"it_16bit", "biniax_common00.it", 15, 44100, "mmx-p6", 64, NOT_GIVEN, NOT_GIVEN},
    // IT without instruments, lowest rate
    {"it_sample_mode", "gd-matth.it", 15, 8000, "standard", 16, NOT_GIVEN, NOT_GIVEN},
    // modplay's own sound: sinc, ramped
    {"mod_sinc", "dreamfish-green_beret.mod", 15, 48000, "sinc", 4, 0, 2},
    // linear interpolation
    {"s3m_linear", "credits.s3m", 15, 44100, "linear", 12, 0, 2},
    // cubic, 16-bit samples, a gain
    {"xm_cubic", "strange_fear.xm", 15, 48000, "cubic", 16, -6, 2},
    // nearest frame, no volume ramp
    {"it_nearest", "gd-myla.it", 15, 22050, "nearest", 64, 0, 0},
    // modplay's own defaults spelt out: each format's tracker rules (modules they move), sinc at 48 kHz
    {"mod_tracker", "dreamfish-green_beret.mod", 15, 48000, "sinc", 8, 0, 2, "tracker"},
    {"s3m_tracker", "stage4.s3m", 15, 48000, "sinc", 10, 0, 2, "tracker"},
    {"xm_tracker", "cerror-bobmberclone.xm", 15, 48000, "sinc", 28, 0, 2, "tracker"},
    {"it_tracker", "biniax_common02.it", 15, 48000, "sinc", 64, 0, 2, "tracker"},
};

// The show: the step counter's frames, two in each kind of part (the first one of its kind),
// and the first and last.
const int SHOW_STEPS[] = {
    0,             // the screen after start-up
    60,    200,    // title picture
    280,   330,    // text page
    1700,  1950,   // dissolve band
    2050,  2110,   // span shapes and stars
    2600,  2950,   // RockScroller
    4500,  4900,   // picture distorter
    6600,  7000,   // wave distorter
    8800,  9200,   // tilt distorter
    10600, 11000,  // typewriter page
    16500, 16850,  // pattern distorter
    19771,         // the last step of the show
};
// Steps of a part's main phase before the show's headless pacing presses Space.
const int SHOW_SPACE_AFTER = 500;

const fs::path BINARY_DIR = ZEPHYRINE_BINARY_DIR;
const fs::path GOLDEN_DIR = ZEPHYRINE_GOLDEN_DIR;
const fs::path RENDER_DIR = BINARY_DIR / "golden";  // references and new renders

bool Updating()
{
    const char* update = std::getenv("ZEPHYRINE_GOLDEN_UPDATE");
    return update && *update && std::string(update) != "0";
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// An empty folder for one test's run.
fs::path FreshRunDir(const std::string& name)
{
    const fs::path dir = RENDER_DIR / ("run-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs argv[0] with the arguments, in dir, with its own runtime folder (the instance lock) and its
// output in dir/log.txt. Its exit code, or -1 when it could not start or was killed.
int RunProgram(const std::vector<std::string>& argv, const fs::path& dir)
{
    const fs::path runtime = dir / "runtime";
    fs::create_directories(runtime);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (std::string(*entry).rfind("XDG_RUNTIME_DIR=", 0) != 0)
            environment.push_back(*entry);
    }
    environment.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    std::vector<char*> args, envp;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const std::string log = (dir / "log.txt").string();

    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || chdir(dir.c_str()) != 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
            _exit(127);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A render of this run: its file and its digest.
struct Render {
    fs::path file;
    Digest digest;
};

bool IsWav(const fs::path& file)
{
    return file.extension() == ".wav";
}

// Reads and digests a render under the given name; fails the test when it cannot.
bool TakeRender(const fs::path& file, const std::string& name, std::vector<Render>* renders)
{
    std::string error;
    if (IsWav(file)) {
        WavSound sound;
        if (!ReadWav(file.string(), &sound, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        renders->push_back({file, DigestOf(name, sound)});
    } else {
        Picture picture;
        if (!ReadPng(file.string(), &picture, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        renders->push_back({file, DigestOf(name, picture)});
    }
    return true;
}

// The exact first difference from the reference that make golden-update left, when it is the
// render the golden file describes.
std::string AgainstReference(const Render& render, const Digest& expected)
{
    const fs::path reference = RENDER_DIR / render.digest.name;
    if (!fs::exists(reference))
        return "(no reference render in " + RENDER_DIR.string() +
               ": make golden-update on the last good commit keeps one there)";
    std::string error;
    if (IsWav(reference)) {
        WavSound before, after;
        if (!ReadWav(reference.string(), &before, &error) || !ReadWav(render.file.string(), &after, &error))
            return error;
        if (DigestOf(expected.name, before).whole != expected.whole)
            return "(the reference " + reference.string() + " is not the render the golden file describes)";
        return FirstDifferingSample(before, after) + "; reference " + reference.string();
    }
    Picture before, after;
    if (!ReadPng(reference.string(), &before, &error) || !ReadPng(render.file.string(), &after, &error))
        return error;
    if (DigestOf(expected.name, before).whole != expected.whole)
        return "(the reference " + reference.string() + " is not the render the golden file describes)";
    return FirstDifferingPixel(before, after) + "; reference " + reference.string();
}

fs::path NewRenderPath(const std::string& name)
{
    const fs::path file = name;
    return RENDER_DIR / (file.stem().string() + ".new" + file.extension().string());
}

// Compares this run's renders with golden file "<golden>.txt", or rewrites it when updating.
void CheckRenders(const std::string& golden, const std::vector<std::string>& comments,
                  const std::vector<Render>& renders)
{
    const fs::path goldenFile = GOLDEN_DIR / (golden + ".txt");
    if (Updating()) {
        std::vector<Digest> digests;
        for (const Render& render : renders) {
            digests.push_back(render.digest);
            fs::copy_file(render.file, RENDER_DIR / render.digest.name, fs::copy_options::overwrite_existing);
            fs::remove(NewRenderPath(render.digest.name));
        }
        std::ofstream(goldenFile) << FormatDigests(comments, digests);
        std::printf("golden: wrote %s\n", goldenFile.c_str());
        return;
    }
    std::vector<Digest> expected;
    std::string error;
    ASSERT_TRUE(fs::exists(goldenFile)) << golden << ": no golden file " << goldenFile << " (make golden-update)";
    ASSERT_TRUE(ParseDigests(ReadText(goldenFile), &expected, &error)) << goldenFile << ": " << error;
    for (const Render& render : renders) {
        const std::string& name = render.digest.name;
        const fs::path newRender = NewRenderPath(name);
        auto match = std::find_if(expected.begin(), expected.end(), [&](const Digest& d) { return d.name == name; });
        if (match == expected.end()) {
            ADD_FAILURE() << golden << ": " << name << " is not in " << goldenFile << " (make golden-update)";
            continue;
        }
        const std::string difference = FirstDifference(*match, render.digest);
        if (difference.empty()) {
            fs::remove(newRender);
            continue;
        }
        fs::copy_file(render.file, newRender, fs::copy_options::overwrite_existing);
        ADD_FAILURE() << golden << ": " << name << " changed: " << difference << "\n  "
                      << AgainstReference(render, *match) << "\n  new render: " << newRender.string();
    }
    for (const Digest& digest : expected) {
        bool rendered =
            std::any_of(renders.begin(), renders.end(), [&](const Render& r) { return r.digest.name == digest.name; });
        EXPECT_TRUE(rendered) << golden << ": " << digest.name << " was not rendered";
    }
}

std::string StepName(int step)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", step);
    return name;
}

// Renders module (in dir, or a path) as the case says and checks it against its golden file.
void RenderModule(const ModuleCase& c, const fs::path& dir, const fs::path& module)
{
    const std::string wav = std::string(c.name) + ".wav";
    std::vector<std::string> options = {
        "--profile", c.profile, "--seconds", std::to_string(c.seconds), "--rate", std::to_string(c.rate),
        "--mixer",   c.mixer,   "--voices",  std::to_string(c.voices)};
    if (c.gainDb != NOT_GIVEN)
        options.insert(options.end(), {"--gain", std::to_string(c.gainDb), "--ramp", std::to_string(c.rampMs)});
    std::vector<std::string> argv = {(BINARY_DIR / "modplay").string(), "--render", wav};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(module.string());
    ASSERT_EQ(RunProgram(argv, dir), 0) << c.name << ": modplay failed:\n" << ReadText(dir / "log.txt");
    std::vector<Render> renders;
    if (TakeRender(dir / wav, wav, &renders))
        CheckRenders(c.name, {"modplay --render " + wav + " " + Joined(options) + " " + c.file}, renders);
}

// Writes a built module into each case's fresh folder and renders it there as the case says.
template <size_t N>
void RenderBuiltModule(const ModuleCase (&cases)[N], const std::vector<uint8_t>& module)
{
    for (const ModuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = FreshRunDir(c.name);
        std::ofstream(dir / c.file, std::ios::binary)
            .write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
        RenderModule(c, dir, dir / c.file);
        fs::remove_all(dir);
    }
}

TEST(GoldenRuns, CorpusModules)
{
    if (!fs::is_directory(ZEPHYRINE_MODULES_DIR))
        GTEST_SKIP() << "no module corpus at " << ZEPHYRINE_MODULES_DIR << ": its golden runs are skipped";
    for (const ModuleCase& c : MODULE_CASES) {
        SCOPED_TRACE(c.name);
        const fs::path dir = FreshRunDir(c.name);
        RenderModule(c, dir, fs::path(ZEPHYRINE_MODULES_DIR) / c.file);
        fs::remove_all(dir);
    }
}

// The corpus has no stereo samples: this IT module, made here, plays two of them in sample mode,
// 8-bit with a forward loop (a saw left, a triangle right) and 16-bit with a ping-pong loop (a
// square left, a saw right), on channels panned apart, with a note cut.
std::vector<uint8_t> StereoSampleModule()
{
    ItBuilder it;
    it.flags = 1;  // stereo mixing, no instruments
    it.channelPan[0] = 16;
    it.channelPan[1] = 48;
    const int IT_STEREO = 4, IT_16BIT = 2, IT_LOOP = 0x10, IT_PINGPONG = 0x40;
    ItSampleDef eight;
    eight.flags = 1 | IT_STEREO | IT_LOOP;
    eight.length = eight.loopEnd = 200;
    eight.c5 = 22000;
    for (int plane = 0; plane < 2; ++plane) {
        for (int i = 0; i < 200; ++i) {
            const int saw = i * 255 / 199 - 128, triangle = (i < 100 ? i : 199 - i) * 255 / 99 - 128;
            eight.data.push_back(static_cast<uint8_t>(plane == 0 ? saw : triangle));
        }
    }
    ItSampleDef sixteen;
    sixteen.flags = 1 | IT_16BIT | IT_STEREO | IT_LOOP | IT_PINGPONG;
    sixteen.length = sixteen.loopEnd = 100;
    sixteen.loopBegin = 20;
    sixteen.c5 = 16000;
    for (int plane = 0; plane < 2; ++plane) {
        for (int i = 0; i < 100; ++i) {
            const int value = plane == 0 ? (i < 50 ? 12000 : -12000) : i * 600 - 30000;
            sixteen.data.push_back(static_cast<uint8_t>(value & 0xFF));
            sixteen.data.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
        }
    }
    it.samples = {eight, sixteen};
    const int C5 = 60, NOTE_CUT = 254, NONE = -1;
    it.patterns = {{64, ItBuilder::Pack(64, {
                                                {0, 0, C5, 1, 64, NONE, 0},
                                                {0, 1, C5 + 4, 2, 48, NONE, 0},
                                                {16, 0, C5 + 7, 1, NONE, NONE, 0},
                                                {24, 1, C5 - 3, 2, NONE, NONE, 0},
                                                {32, 0, C5 + 12, 1, 40, NONE, 0},
                                                {48, 1, NOTE_CUT, NONE, NONE, NONE, 0},
                                            })}};
    return it.Bytes();
}

TEST(GoldenRuns, StereoSamples)
{
    const ModuleCase cases[] = {
        // Each mixer family's stereo 8- and 16-bit loops, forward and ping-pong.
        {"it_stereo_standard", "stereo.it", 6, 22050, "standard", 4, NOT_GIVEN, NOT_GIVEN},
        {"it_stereo_mmx_p5", "stereo.it", 6, 22050, "mmx-p5", 4, NOT_GIVEN, NOT_GIVEN},
        {"it_stereo_mmx_p6", "stereo.it", 6, 44100, "mmx-p6", 4, NOT_GIVEN, NOT_GIVEN},
        {"it_stereo_sinc", "stereo.it", 6, 48000, "sinc", 4, 0, 2},
    };
    RenderBuiltModule(cases, StereoSampleModule());
}

// A mono 8-bit sample whose frames all differ (a ramp) in a short ping-pong loop, at a step that is
// no whole number of frames: three seconds turn it some 1,400 times at each end of its loop, where a
// wrong reflection shows at once in the sound. Made here, played in IT sample mode.
std::vector<uint8_t> PingPongModule()
{
    ItBuilder it;
    it.flags = 1;  // stereo mixing, no instruments
    const int IT_LOOP = 0x10, IT_PINGPONG = 0x40;
    ItSampleDef ramp;
    ramp.flags = 1 | IT_LOOP | IT_PINGPONG;
    ramp.length = 64;
    ramp.loopBegin = 16;
    ramp.loopEnd = 48;
    ramp.c5 = 30011;  // 1.36 frames per output frame at 22050 Hz
    for (int i = 0; i < 64; ++i)
        ramp.data.push_back(static_cast<uint8_t>(i * 4 - 128));
    it.samples = {ramp};
    const int C5 = 60, NONE = -1;
    it.patterns = {{64, ItBuilder::Pack(64, {{0, 0, C5, 1, 64, NONE, 0}})}};
    return it.Bytes();
}

TEST(GoldenRuns, PingPongTurnsAtBothEnds)
{
    const ModuleCase cases[] = {
        // Every mixer: the show's three and the interpolating four.
        {"it_pingpong_standard", "pingpong.it", 3, 22050, "standard", 1, NOT_GIVEN, NOT_GIVEN},
        {"it_pingpong_mmx_p5", "pingpong.it", 3, 22050, "mmx-p5", 1, NOT_GIVEN, NOT_GIVEN},
        {"it_pingpong_mmx_p6", "pingpong.it", 3, 22050, "mmx-p6", 1, NOT_GIVEN, NOT_GIVEN},
        {"it_pingpong_nearest", "pingpong.it", 3, 22050, "nearest", 1, 0, 0},
        {"it_pingpong_linear", "pingpong.it", 3, 22050, "linear", 1, 0, 0},
        {"it_pingpong_cubic", "pingpong.it", 3, 22050, "cubic", 1, 0, 0},
        {"it_pingpong_sinc", "pingpong.it", 3, 22050, "sinc", 1, 0, 0},
    };
    RenderBuiltModule(cases, PingPongModule());
}

// Impulse Tracker's resonant filters, which the corpus never uses: in instrument mode, an
// instrument with its own cutoff and resonance and a filter envelope that sweeps the cutoff down
// and up, then notes whose Zxx sweep the cutoff and resonance by the default macros, one with a
// full cutoff that leaves the filter running, a note that turns it off, and a note cut while the
// filter rings. Made here, played in the tracker profile (the original has no filters).
std::vector<uint8_t> FilterModule()
{
    ItBuilder it;
    it.flags = 1 | 4;  // stereo mixing, instruments
    ItInstrumentDef swept;
    swept.filterCutoff = 0x80 | 100;
    swept.filterResonance = 0x80 | 96;
    swept.pitch = {{{32, 0}, {-32, 40}, {32, 80}}, 1 | 0x80};  // on, the filter envelope
    ItInstrumentDef plain;
    it.instruments = {swept, plain};
    ItSampleDef saw;
    saw.flags = 1 | 0x10;  // looped
    saw.length = saw.loopEnd = 100;
    saw.c5 = 22000;
    for (int i = 0; i < 100; ++i)
        saw.data.push_back(static_cast<uint8_t>(i * 255 / 99 - 128));
    it.samples = {saw};
    const int C5 = 60, NOTE_CUT = 254, NONE = -1, Z = 26;
    it.patterns = {{64, ItBuilder::Pack(64, {
                                                {0, 0, C5, 1, 64, NONE, 0},
                                                {16, 0, C5 - 12, 2, 64, Z, 0x20},
                                                {18, 0, NONE, NONE, NONE, Z, 0x8C},
                                                {20, 0, NONE, NONE, NONE, Z, 0x50},
                                                {22, 0, NONE, NONE, NONE, Z, 0x7F},
                                                {24, 0, NONE, NONE, NONE, Z, 0x80},
                                                {28, 0, C5, 2, NONE, Z, 0x7F},
                                                {32, 0, C5 + 5, 2, NONE, Z, 0x10},
                                                {33, 0, NONE, NONE, NONE, Z, 0x8F},
                                                {40, 0, NOTE_CUT, NONE, NONE, NONE, 0},
                                            })}};
    return it.Bytes();
}

TEST(GoldenRuns, ResonantFilters)
{
    const ModuleCase cases[] = {
        {"it_filter_linear", "filter.it", 6, 44100, "linear", 4, 0, 0, "tracker"},
        {"it_filter_sinc", "filter.it", 6, 48000, "sinc", 4, 0, 2, "tracker"},
    };
    RenderBuiltModule(cases, FilterModule());
}

TEST(GoldenRuns, Show)
{
    const fs::path dir = FreshRunDir("show");
    fs::create_directory(dir / "frames");
    fs::create_symlink(BINARY_DIR / "zephyrine.mod", dir / "zephyrine.mod");
    std::vector<std::string> steps;
    for (int step : SHOW_STEPS)
        steps.push_back(std::to_string(step));
    std::string at = Joined(steps);
    std::replace(at.begin(), at.end(), ' ', ',');
    const std::vector<std::string> options = {
        "--frames", "frames", "--at", at, "--wav", "show_music.wav", "--space-after", std::to_string(SHOW_SPACE_AFTER)};
    std::vector<std::string> argv = {(BINARY_DIR / "showrender").string()};
    argv.insert(argv.end(), options.begin(), options.end());
    ASSERT_EQ(RunProgram(argv, dir), 0) << "showrender failed:\n" << ReadText(dir / "log.txt");
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_NE(log.find("music on"), std::string::npos) << "the show played without its module:\n" << log;

    std::vector<Render> renders;
    for (int step : SHOW_STEPS)
        TakeRender(dir / "frames" / StepName(step), "show_" + StepName(step), &renders);
    TakeRender(dir / "show_music.wav", "show_music.wav", &renders);
    CheckRenders("show", {"showrender " + Joined(options) + " (zephyrine.mod as built)"}, renders);
    fs::remove_all(dir);
}

}  // namespace
