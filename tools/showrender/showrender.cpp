// showrender.cpp -- the show on the headless backend as fast as the CPU allows: PNG frames, the music as WAV, an MP4.
//
//   showrender [--frames DIR [--every N | --at STEP,STEP,...]] [--wav FILE] [--video FILE.mp4]
//              [--space-after N] [--until STEP]
//
// Each step is presented at its 20 ms mark of the virtual clock and the music follows the same
// clock, so two runs give the same frames and the same sound. A frame is the presented screen
// after the step of that number (frame 0: the screen after start-up).
#include "audio/dsound_output.h"
#include "display/surface.h"
#include "platform/headless_audio.h"
#include "platform/headless_clock.h"
#include "platform/headless_window.h"
#include "platform/platform.h"
#include "show/headless_show.h"
#include "show/show.h"

#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string framesDir;     // PNG frames go here when set
    int every = 0;             // a frame every N steps (with framesDir)
    std::set<int> at;          // or these steps
    std::string wavFile;
    std::string videoFile;
    int spaceAfter = 500;
    int until = -1;            // stop after this step (-1: play the whole show)
};

void Usage()
{
    std::fprintf(stderr,
                 "usage: showrender [--frames DIR [--every N | --at STEP,STEP,...]] [--wav FILE]\n"
                 "                  [--video FILE.mp4] [--space-after N] [--until STEP]\n");
    std::exit(2);
}

bool ParseInt(const char* text, int* value)
{
    char* end;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < 0 || v > 100000000)
        return false;
    *value = static_cast<int>(v);
    return true;
}

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value)
            Usage();
        i++;
        if (a == "--frames") {
            o.framesDir = value;
        } else if (a == "--every") {
            if (!ParseInt(value, &o.every) || o.every == 0)
                Usage();
        } else if (a == "--at") {
            std::string list = value;
            size_t start = 0;
            while (start <= list.size()) {
                size_t comma = list.find(',', start);
                std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                int step;
                if (!ParseInt(item.c_str(), &step))
                    Usage();
                o.at.insert(step);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else if (a == "--wav") {
            o.wavFile = value;
        } else if (a == "--video") {
            o.videoFile = value;
        } else if (a == "--space-after") {
            if (!ParseInt(value, &o.spaceAfter) || o.spaceAfter == 0)
                Usage();
        } else if (a == "--until") {
            if (!ParseInt(value, &o.until))
                Usage();
        } else {
            Usage();
        }
    }
    if (!o.framesDir.empty() && !o.every && o.at.empty())
        o.every = 1;
    return o;
}

// The presented screen as 8-bit RGB.
std::vector<uint8_t> PresentedRgb(int* width, int* height)
{
    const std::vector<WORD>& primary = HeadlessPrimary(width, height);
    std::vector<uint8_t> rgb(primary.size() * 3);
    for (size_t i = 0; i < primary.size(); i++)
        std::memcpy(&rgb[3 * i], PixelToRgb[primary[i]], 3);
    return rgb;
}

bool WritePng(const std::string& file, int step)
{
    int width, height;
    std::vector<uint8_t> rgb = PresentedRgb(&width, &height);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "showrender: cannot write frame %d to %s: %s\n", step, file.c_str(), image.message);
        return false;
    }
    return true;
}

// A 16-bit stereo WAV file whose sizes are filled in when it is closed.
struct WavFile {
    std::FILE* file = nullptr;
    uint32_t dataBytes = 0;

    bool Open(const std::string& name, int rate)
    {
        file = std::fopen(name.c_str(), "wb");
        if (!file)
            return false;
        uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0};
        Put32(header + 24, static_cast<uint32_t>(rate));
        Put32(header + 28, static_cast<uint32_t>(rate * 4));
        header[32] = 4;
        header[34] = 16;
        std::memcpy(header + 36, "data", 4);
        return std::fwrite(header, 1, 44, file) == 44;
    }
    bool Append(const std::vector<uint8_t>& bytes)
    {
        dataBytes += static_cast<uint32_t>(bytes.size());
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    bool Close()
    {
        uint8_t size[4];
        Put32(size, 36 + dataBytes);
        bool ok = std::fseek(file, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file) == 4;
        Put32(size, dataBytes);
        ok = ok && std::fseek(file, 40, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file) == 4;
        return std::fclose(file) == 0 && ok;
    }
    static void Put32(uint8_t* p, uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
};

// The video: raw frames piped to ffmpeg, muxed with the music once both are complete.
struct Video {
    std::FILE* pipe = nullptr;
    std::string pictureFile;

    bool Open(const std::string& target)
    {
        if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
            std::fprintf(stderr, "showrender: --video needs ffmpeg, which is not installed\n");
            return false;
        }
        pictureFile = target + ".picture.mp4";
        std::string command = "ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -s 640x480 -r 50 -i - "
                              "-c:v libx264 -pix_fmt yuv420p '" + pictureFile + "'";
        pipe = popen(command.c_str(), "w");
        return pipe != nullptr;
    }
    bool Frame()
    {
        int width, height;
        std::vector<uint8_t> rgb = PresentedRgb(&width, &height);
        return width == 640 && height == 480 && std::fwrite(rgb.data(), 1, rgb.size(), pipe) == rgb.size();
    }
    bool Close(const std::string& target, const std::string& wav)
    {
        bool ok = pclose(pipe) == 0;
        std::string command = "ffmpeg -loglevel error -y -i '" + pictureFile + "' -i '" + wav +
                              "' -c:v copy -c:a aac '" + target + "'";
        ok = ok && std::system(command.c_str()) == 0;
        std::remove(pictureFile.c_str());
        return ok;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    Options options = ParseOptions(argc, argv);
    const bool wantSound = !options.wavFile.empty() || !options.videoFile.empty();
    const std::string wavName = !options.wavFile.empty() ? options.wavFile : options.videoFile + ".music.wav";

    PlatformSelect(PLATFORM_HEADLESS);
    OfflineMixing = true;
    HeadlessRecordAudio(wantSound);
    WavFile wav;
    if (wantSound && !wav.Open(wavName, 22050)) {
        std::fprintf(stderr, "showrender: cannot write %s\n", wavName.c_str());
        return 1;
    }
    Video video;
    if (!options.videoFile.empty() && !video.Open(options.videoFile))
        return 1;
    HeadlessSpaceAfter = options.spaceAfter;

    auto wallStart = std::chrono::steady_clock::now();
    std::clock_t cpuStart = std::clock();
    char noArguments[] = "";
    HeadlessShowStartUp(noArguments);
    std::printf("music %s\n", MusicOn ? "on" : "off (no \"zephyrine.mod\" or no output)");

    bool ok = true;
    int announced = 0;   // sequence entries announced so far
    for (bool going = true; going;) {
        if (!options.videoFile.empty())
            ok = video.Frame() && ok;
        int step = ShowStep;
        if (!options.framesDir.empty() && ((options.every && step % options.every == 0) || options.at.count(step))) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%05d.png", step);
            ok = WritePng(options.framesDir + name, step) && ok;
        }
        if (options.until >= 0 && step >= options.until)
            break;
        going = HeadlessShowMark() != 0;
        if (SequencePos > announced && !ShowOver) {
            announced = SequencePos;
            std::printf("step %6d  part %d  %s\n", ShowStep, CurrentPart, ShowPartNames[CurrentPart]);
        }
        if (wantSound)
            ok = wav.Append(HeadlessTakePlayedAudio()) && ok;
    }
    if (!ShowOver)
        StopMusic();
    if (wantSound) {
        ok = wav.Append(HeadlessTakePlayedAudio()) && ok;
        // The sound track lasts as long as the picture: silence where no music played (no module,
        // or the tail the device had not reached when the show ended).
        const uint64_t showBytes = static_cast<uint64_t>(HeadlessNow() - ShowStartMs) * 22050 / 1000 * 4;
        if (wav.dataBytes < showBytes)
            ok = wav.Append(std::vector<uint8_t>(showBytes - wav.dataBytes, 0)) && ok;
        ok = wav.Close() && ok;
    }
    if (!options.videoFile.empty()) {
        ok = video.Close(options.videoFile, wavName) && ok;
        if (options.wavFile.empty())
            std::remove(wavName.c_str());
    }

    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("total steps %d  wall-clock %.2f s  CPU %.2f s\n", ShowStep, wall, cpu);
    if (!ok)
        std::fprintf(stderr, "showrender: some output could not be written\n");
    return ok ? 0 : 1;
}
