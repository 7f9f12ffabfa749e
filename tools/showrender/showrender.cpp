// showrender.cpp -- the show on the headless backend as fast as the CPU allows: PNG frames, the music as WAV, a video.
//
// Each step is presented at its 20 ms mark of the virtual clock and the music follows the same
// clock, so two runs give the same frames and the same sound. A frame is the presented screen
// after the step of that number (frame 0: the screen after start-up). Every output is written to
// a temporary file beside it and renamed into place when complete; ffmpeg, for a video, is
// started with an argument vector, never through a shell.
#include "brix/paths.h"
#include "brix/surface.h"
#include "brix/testing/headless_audio.h"
#include "brix/testing/headless_clock.h"
#include "brix/testing/headless_window.h"
#include "brix/platform.h"
#include "show/headless_show.h"
#include "show/show.h"

#include "common/safe_files.h"
#include "brix/version.h"
#include "common/wav_file.h"

#include <png.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace brix;

extern char** environ;

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int SOUND_RATE = 22050;  // Hz, the show's music

// The files the show reads, which no output may replace.
const std::vector<std::string> ShowInputs = {"zephyrine.mod", "interface.def"};

struct Options {
    std::string framesDir;  // PNG frames go here when set
    int every = 0;          // a frame every N steps (with framesDir)
    std::set<int> at;       // or these steps
    std::string wavFile;
    std::string videoFile;
    int spaceAfter = 500;
    int until = -1;      // stop after this step (-1: play the whole show)
    bool force = false;  // existing outputs may be replaced
};

void Usage(std::FILE* out)
{
    std::fprintf(out, "usage: showrender [options]\n"
                      "Plays the show offline on a virtual clock, as fast as the CPU allows, and writes its\n"
                      "frames, its music or a video. A step is one 20 ms tick of the show's 50 Hz clock;\n"
                      "frame N is the screen presented after step N (frame 0: after start-up). The music is\n"
                      "\"zephyrine.mod\" from the current folder, else the one beside the program (the build\n"
                      "writes one there), as the show finds it; silent without either.\n"
                      "options:\n"
                      "  --frames DIR      write frames as DIR/frame_NNNNN.png (DIR is made if missing)\n"
                      "  --every N         with --frames: every N-th step (default 1: every step)\n"
                      "  --at S,S,...      with --frames: only these steps\n"
                      "  --wav FILE        write the music, 16-bit stereo at 22050 Hz, as long as the picture\n"
                      "  --video FILE      write a video (50 frames a second, H.264 and AAC) with ffmpeg\n"
                      "  --space-after N   press Space after N main-phase steps of the parts that wait for it\n"
                      "                    (default 500)\n"
                      "  --until STEP      stop after this step (default: play the whole show)\n"
                      "  --force           overwrite existing output files and frames\n"
                      "  --version         print the version and exit\n"
                      "  -h, --help        print this help and exit\n"
                      "Progress (one line per part) and the timing go to standard output. Ctrl-C, SIGTERM,\n"
                      "SIGHUP and SIGQUIT stop it (exit 130, 143, 129, 131) and leave no unfinished file.\n"
                      "Exit codes: 0 done, 1 a file failed, 2 a usage error or a refused output.\n");
}

int UsageError(const std::string& message)
{
    std::fprintf(stderr, "showrender: %s\n(showrender --help lists the options)\n", message.c_str());
    return EXIT_USAGE;
}

bool ParseInt(const std::string& text, int* value)
{
    char* end;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < 0 || v > 100000000)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// 0 when the options are good, -1 after help or the version, else the exit code.
int ParseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return -1;
        }
        if (a == "--version") {
            PrintOut("showrender (Zephyrine) %s\n", brix::Version());
            return -1;
        }
        if (a == "--force") {
            o->force = true;
            continue;
        }
        const bool known = a == "--frames" || a == "--every" || a == "--at" || a == "--wav" || a == "--video" ||
                           a == "--space-after" || a == "--until";
        if (!known)
            return UsageError("unknown option \"" + a + "\"");
        if (i + 1 >= argc)
            return UsageError(a + " wants a value");
        const std::string value = argv[++i];
        if (a == "--frames" || a == "--wav" || a == "--video") {
            const std::string problem = CheckOutputName(a, value);
            if (!problem.empty())
                return UsageError(problem);
        }
        if (a == "--frames") {
            o->framesDir = value;
        } else if (a == "--every") {
            if (!ParseInt(value, &o->every) || o->every == 0)
                return UsageError("--every wants a number of steps from 1, not \"" + value + "\"");
        } else if (a == "--at") {
            size_t start = 0;
            while (start <= value.size()) {
                const size_t comma = value.find(',', start);
                const std::string item =
                    value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                int step;
                if (!ParseInt(item, &step))
                    return UsageError("--at wants steps separated by commas, not \"" + value + "\"");
                o->at.insert(step);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else if (a == "--wav") {
            o->wavFile = value;
        } else if (a == "--video") {
            o->videoFile = value;
        } else if (a == "--space-after") {
            if (!ParseInt(value, &o->spaceAfter) || o->spaceAfter == 0)
                return UsageError("--space-after wants a number of steps from 1, not \"" + value + "\"");
        } else if (a == "--until") {
            if (!ParseInt(value, &o->until))
                return UsageError("--until wants a step number, not \"" + value + "\"");
        }
    }
    if (o->framesDir.empty() && (o->every || !o->at.empty()))
        return UsageError(std::string(o->every ? "--every" : "--at") + " chooses frames: it needs --frames DIR");
    if (o->every && !o->at.empty())
        return UsageError("--every and --at both choose frames: give one of them");
    if (!o->at.empty() && o->until >= 0 && *o->at.begin() > o->until)
        return UsageError("--at " + std::to_string(*o->at.begin()) + " is past --until " + std::to_string(o->until) +
                          ": no frame would be written");
    if (!o->framesDir.empty() && !o->every && o->at.empty())
        o->every = 1;
    return 0;
}

// The presented screen as 8-bit RGB.
std::vector<uint8_t> PresentedRgb(int* width, int* height)
{
    const auto& primary = HeadlessPrimary(width, height);
    std::vector<uint8_t> rgb(primary.size() * 3);
    for (size_t i = 0; i < primary.size(); i++)
        std::memcpy(&rgb[3 * i], PixelToRgb[primary[i]], 3);
    return rgb;
}

CommitResult WritePng(const std::string& file, bool force, std::string* error)
{
    int width, height;
    std::vector<uint8_t> rgb = PresentedRgb(&width, &height);
    OutputFile output;
    if (!OutputOpen(&output, file, error))
        return COMMIT_FAILED;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_stdio(&image, output.file, 0, rgb.data(), 0, nullptr)) {
        *error = WriteError(file);
        OutputDiscard(&output);
        return COMMIT_FAILED;
    }
    return OutputCommit(&output, force, error);
}

// The frames folder exists (made if missing, one level) and holds no frames unless force; the
// problem with its exit code (a folder holding frames is a refused output).
std::string CheckFramesFolder(const std::string& folder, bool force, int* code)
{
    *code = EXIT_FAILED;
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) {
        if (mkdir(folder.c_str(), 0777) != 0)
            return "cannot create the frames folder " + folder + ": " + std::strerror(errno);
        return "";
    }
    if (!S_ISDIR(info.st_mode))
        return folder + " is not a folder; --frames wants one";
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot write in " + folder + ": " + std::strerror(errno);
    if (force)
        return "";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return "cannot read " + folder + ": " + std::strerror(errno);
    bool frames = false;
    while (const dirent* entry = readdir(dir))
        frames = frames || (std::strncmp(entry->d_name, "frame_", 6) == 0 && std::strstr(entry->d_name, ".png"));
    closedir(dir);
    if (frames)
        *code = EXIT_USAGE;
    return frames ? folder + " holds frames already, use --force to overwrite them" : "";
}

// The path of program found on PATH, empty when it is not there.
std::string FindProgram(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    size_t start = 0;
    while (start <= list.size()) {
        const size_t colon = list.find(':', start);
        std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return "";
}

// Starts program with args; stdinFd (-1: none) becomes its standard input. Its pid, or -1.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int stdinFd, int closeFd)
{
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    if (closeFd >= 0)
        posix_spawn_file_actions_addclose(&actions, closeFd);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// "exit status N" or "killed by signal N".
std::string StatusText(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

// The video: raw frames piped to ffmpeg into a picture-only file, muxed with the music once both
// are complete. Every file is a temporary one beside the target until the end.
struct Video {
    std::string ffmpeg;
    std::string target;
    std::string pictureFile;  // temporary, the frames as H.264
    std::string finalFile;    // temporary, picture and music
    int pipe = -1;            // frames to ffmpeg
    pid_t encoder = -1;

    bool Open(std::string* error)
    {
        std::string suffix;
        const size_t dot = target.rfind('.');
        if (dot != std::string::npos && target.find('/', dot) == std::string::npos)
            suffix = target.substr(dot);
        hasExtension = !suffix.empty();
        if (!OutputReserveName(target, ".mp4", &pictureFile, error) ||
            !OutputReserveName(target, suffix, &finalFile, error))
            return false;
        int fds[2];
        if (::pipe(fds) != 0) {
            *error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
            return false;
        }
        fcntl(fds[1], F_SETFD, FD_CLOEXEC);
        encoder = Spawn(ffmpeg, {"-loglevel", "error",    "-y",      "-f", "rawvideo", "-pix_fmt", "rgb24",
                                 "-s",        "640x480",  "-r",      "50", "-i",       "-",        "-c:v",
                                 "libx264",   "-pix_fmt", "yuv420p", "-f", "mp4",      pictureFile},
                        fds[0], fds[1]);
        close(fds[0]);
        pipe = fds[1];
        if (encoder < 0) {
            *error = "cannot start " + ffmpeg + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    // The encoder's end, as a message, after a failed write.
    std::string Stopped()
    {
        Finish();
        return "ffmpeg stopped before the video was complete (" + lastStatus + ")";
    }
    bool Frame(std::string* error)
    {
        int width, height;
        std::vector<uint8_t> rgb = PresentedRgb(&width, &height);
        size_t done = 0;
        while (done < rgb.size()) {
            const ssize_t n = write(pipe, rgb.data() + done, rgb.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                *error = Stopped();
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Closes the pipe and waits for the encoder; true when it succeeded.
    bool Finish()
    {
        if (pipe >= 0)
            close(pipe);
        pipe = -1;
        if (encoder < 0)
            return lastOk;
        int status = 0;
        while (waitpid(encoder, &status, 0) < 0 && errno == EINTR) {
        }
        encoder = -1;
        lastStatus = StatusText(status);
        lastOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return lastOk;
    }
    CommitResult Close(const std::string& wav, bool force, std::string* error)
    {
        if (!Finish()) {
            *error = "ffmpeg could not encode the frames (" + lastStatus + ")";
            return COMMIT_FAILED;
        }
        std::vector<std::string> args = {"-loglevel", "error", "-y",   "-i",   pictureFile, "-i",
                                         wav,         "-c:v",  "copy", "-c:a", "aac"};
        // ffmpeg chooses the container from the name; a name without an extension gets MP4.
        if (!hasExtension)
            args.insert(args.end(), {"-f", "mp4"});
        args.push_back(finalFile);
        const pid_t muxer = Spawn(ffmpeg, args, -1, -1);
        int status = 0;
        if (muxer < 0 || waitpid(muxer, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            *error = "ffmpeg could not join the picture and the music (" + StatusText(status) + ")";
            return COMMIT_FAILED;
        }
        OutputDiscardName(&pictureFile);
        return OutputCommitName(&finalFile, target, force, error);
    }
    void Discard()
    {
        Finish();
        OutputDiscardName(&pictureFile);
        OutputDiscardName(&finalFile);
    }
    bool hasExtension = false;  // the target names its container by its extension
    std::string lastStatus = "not started";
    bool lastOk = false;
};

// The folder part of path ("." for a bare name) and its last part.
std::string FolderPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// True when file is named as a frame (frame_NNNNN.png) in the frames folder: the same folder
// by device and inode, or by its name when the folder does not exist yet.
bool IsFrameOf(const std::string& file, const std::string& framesDir)
{
    const size_t slash = file.rfind('/');
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    int digits = 0;
    while (digits < 5 && base.size() > 6 + size_t(digits) && std::isdigit(static_cast<unsigned char>(base[6 + digits])))
        ++digits;
    if (base.rfind("frame_", 0) != 0 || digits != 5 || base.substr(11) != ".png")
        return false;
    const std::string folder = FolderPart(file);
    struct stat a, b;
    if (stat(folder.c_str(), &a) == 0 && stat(framesDir.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    auto trimmed = [](std::string f) {
        while (f.size() > 1 && f.back() == '/')
            f.pop_back();
        return f;
    };
    return trimmed(folder) == trimmed(framesDir);
}

// Everything refused before the show starts, so that nothing is written for a run that cannot
// succeed; the exit code, 0 when all is well.
int CheckBeforeStarting(const Options& options, Video* video)
{
    if (!options.videoFile.empty()) {
        video->ffmpeg = FindProgram("ffmpeg");
        if (video->ffmpeg.empty()) {
            std::fprintf(stderr, "showrender: --video needs ffmpeg, which is not on PATH\n");
            return EXIT_FAILED;
        }
    }
    std::vector<std::string> inputs;
    for (const std::string& name : ShowInputs) {
        // Where the show finds it: the current folder, else beside the program.
        const std::string input = ProgramFile(name.c_str());
        if (access(input.c_str(), F_OK) != 0)
            continue;
        const std::string problem = CheckInput(input);
        if (!problem.empty()) {
            std::fprintf(stderr, "showrender: %s\n", problem.c_str());
            return EXIT_FAILED;
        }
        inputs.push_back(input);
    }
    for (const std::string& output : {options.wavFile, options.videoFile}) {
        if (output.empty())
            continue;
        if (output == "-")
            return UsageError("--wav and --video write files; \"-\" is not one");
        const std::string problem = CheckOutput(output, inputs, options.force);
        if (!problem.empty()) {
            std::fprintf(stderr, "showrender: %s\n", problem.c_str());
            return EXIT_USAGE;
        }
    }
    if (!options.wavFile.empty() &&
        (options.wavFile == options.videoFile || SameFile(options.wavFile, options.videoFile)))
        return UsageError("--wav and --video name the same file");
    if (!options.framesDir.empty() && !options.force) {
        for (const std::string& output : {options.wavFile, options.videoFile}) {
            if (!output.empty() && IsFrameOf(output, options.framesDir)) {
                std::fprintf(stderr, "showrender: %s is a frame's name in %s; name another file, or use --force\n",
                             output.c_str(), options.framesDir.c_str());
                return EXIT_USAGE;
            }
        }
    }
    if (!options.framesDir.empty()) {
        int code = EXIT_FAILED;
        const std::string problem = CheckFramesFolder(options.framesDir, options.force, &code);
        if (!problem.empty()) {
            std::fprintf(stderr, "showrender: %s\n", problem.c_str());
            return code;
        }
    }
    return 0;
}

int Run(int argc, char** argv)
{
    Options options;
    if (int status = ParseOptions(argc, argv, &options))
        return status < 0 ? 0 : status;
    // Progress lines reach a pipe as they are written (set before the first of them).
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Video video;
    video.target = options.videoFile;
    if (int status = CheckBeforeStarting(options, &video))
        return status;
    InstallStopSignals();

    const bool wantSound = !options.wavFile.empty() || !options.videoFile.empty();
    // The music file: the --wav target, or for the video alone a temporary file beside it.
    const std::string wavTarget = !options.wavFile.empty() ? options.wavFile : options.videoFile + ".music.wav";
    std::string error;
    OutputFile wavOutput;
    WavWriter wav;
    bool ok = true;
    int failure = EXIT_FAILED;  // the exit code when ok goes false: 2 for an output refused at the end
    auto committed = [&](CommitResult result) {
        if (result == COMMIT_REFUSED)
            failure = EXIT_USAGE;
        return result == COMMIT_DONE;
    };
    if (wantSound) {
        ok = OutputOpen(&wavOutput, wavTarget, &error, ".wav") && WavBegin(&wav, wavOutput.file, SOUND_RATE, 2, 0);
        if (!ok && error.empty())
            error = WriteError(wavTarget);
    }
    if (ok && !options.videoFile.empty())
        ok = video.Open(&error);
    if (!ok) {
        std::fprintf(stderr, "showrender: %s\n", error.c_str());
        video.Discard();
        OutputDiscard(&wavOutput);
        return EXIT_FAILED;
    }

    PlatformSelect(PLATFORM_HEADLESS);
    HeadlessMixOffline(true);
    HeadlessRecordAudio(wantSound);
    HeadlessSpaceAfter = options.spaceAfter;

    auto wallStart = std::chrono::steady_clock::now();
    std::clock_t cpuStart = std::clock();
    char noArguments[] = "";
    HeadlessShowStartUp(noArguments);
    PrintOut("music %s\n", MusicOn ? "on" : "off (no \"zephyrine.mod\" or no output)");

    int announced = 0;  // sequence entries announced so far
    for (bool going = true; going && ok && !StopSignal();) {
        if (!options.videoFile.empty())
            ok = video.Frame(&error);
        int step = ShowStep;
        if (ok && !options.framesDir.empty() &&
            ((options.every && step % options.every == 0) || options.at.count(step))) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%05d.png", step);
            ok = committed(WritePng(options.framesDir + name, options.force, &error));
        }
        if (options.until >= 0 && step >= options.until)
            break;
        going = HeadlessShowMark() != 0;
        if (SequencePos > announced && !ShowOver) {
            announced = SequencePos;
            PrintOut("step %6d  part %d  %s\n", ShowStep, CurrentPart, ShowPartNames[CurrentPart]);
        }
        if (ok && wantSound) {
            const std::vector<uint8_t> played = HeadlessTakePlayedAudio();
            ok = WavWrite(&wav, played.data(), played.size());
            if (!ok)
                error = WriteError(wavTarget);
        }
    }
    if (!ShowOver)
        StopMusic();
    if (ok && wantSound && !StopSignal()) {
        std::vector<uint8_t> played = HeadlessTakePlayedAudio();
        // The sound track lasts as long as the picture: silence where no music played (no module,
        // or the tail the device had not reached when the show ended).
        const uint64_t showBytes = static_cast<uint64_t>(HeadlessNow() - ShowStartMs) * SOUND_RATE / 1000 * 4;
        if (wav.dataBytes + played.size() < showBytes)
            played.resize(showBytes - wav.dataBytes, 0);
        ok = WavWrite(&wav, played.data(), played.size()) && WavFinish(&wav);
        if (!ok)
            error = WriteError(wavTarget);
    }
    if (const int signal = StopSignal()) {
        video.Discard();
        OutputDiscard(&wavOutput);
        return 128 + signal;
    }
    if (ok && !options.videoFile.empty()) {
        // The muxer reads the music from its temporary file, before it takes its own name.
        ok = std::fflush(wavOutput.file) == 0;
        if (!ok)
            error = WriteError(wavTarget);
        ok = ok && committed(video.Close(wavOutput.temporary, options.force, &error));
    }
    if (ok && wantSound) {
        if (!options.wavFile.empty())
            ok = committed(OutputCommit(&wavOutput, options.force, &error));
        else
            OutputDiscard(&wavOutput);
    }
    if (!ok) {
        video.Discard();
        OutputDiscard(&wavOutput);
        std::fprintf(stderr, "showrender: %s\n", error.c_str());
        return failure;
    }

    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    PrintOut("total steps %d  wall-clock %.2f s  CPU %.2f s\n", ShowStep, wall, cpu);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    HoldStandardStreams();
    return FinishStandardOutput("showrender", Run(argc, argv));
}
