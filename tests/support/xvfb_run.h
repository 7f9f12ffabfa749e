// xvfb_run.h -- runs a program of the build under Xvfb from a shell script, for the tests that use a real X screen.
#pragma once

#include "scratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The whole text of file, empty when it cannot be read.
inline std::string ReadTextFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// True when the named command is on PATH.
inline bool ToolAvailable(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The start of a run script: into the scratch folder dir, no real sound, the single-instance lock
// in dir; the leak checker is told that the system's D-Bus library keeps memory to the end, and
// the thread checker that the system's software OpenGL driver (which SDL draws with under Xvfb)
// synchronises its own threads in ways it cannot see.
inline std::string XvfbScriptStart(const std::filesystem::path& dir)
{
    const std::string d = dir.string();
    return "cd '" + d + "'\n" + "export SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR='" + d + "'\n" +
           "printf 'leak:libdbus\\n' >lsan.supp\n" + "export LSAN_OPTIONS=suppressions='" + d + "/lsan.supp'\n" +
           "printf 'called_from_lib:swrast_dri.so\\nrace:swrast_dri.so\\n' >tsan.supp\n" +
           "export TSAN_OPTIONS=suppressions='" + d + "/tsan.supp'\n";
}

// The end of a run script whose program runs in the background as $pid: waits for it to end by
// itself, up to a minute (what a machine at full load may need), then kills it, and writes its
// exit status to exit_code.
inline std::string XvfbScriptEnd()
{
    return std::string("for i in $(seq 600); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n") +
           "kill -9 $pid 2>/dev/null\n" + "wait $pid\n" + "echo $? >exit_code\n";
}

// Writes script to dir/run.sh and runs it with DISPLAY set to an Xvfb server of its own with one
// screen of the given geometry ("1280x1024x24"). The server picks a free display itself
// (-displayfd), so that tests and test runs side by side never share or race for one; its own files
// stay out of dir. The server never resets (-noreset): by default it resets whenever its last client
// leaves, and a client that connects in that moment (the program while a probe like xwininfo
// just left) is refused, which a loaded machine makes likely. Returns the exit status the script
// recorded in dir/exit_code, or -1.
inline int RunUnderXvfb(const std::filesystem::path& dir, const std::string& script, const std::string& screen,
                        int timeoutSeconds)
{
    {
        std::ofstream out(dir / "run.sh");
        out << script;
    }
    const ScratchFolder server("xvfb_server");
    {
        std::ofstream out(server / "launch.sh");
        out << "cd '" << server.path().string() << "'\n"
            << "Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 " << screen << " 3>display 2>xvfb.err &\n"
            << "xpid=$!\n"
            << "trap 'kill $xpid 2>/dev/null; wait $xpid 2>/dev/null' EXIT\n"
            << "trap 'exit 143' TERM INT\n"
            << "for i in $(seq 600); do [ -s display ] && break; kill -0 $xpid 2>/dev/null || break; sleep 0.1; done\n"
            << "[ -s display ] || { echo 'Xvfb did not start:'; cat xvfb.err; exit 1; }\n"
            << "DISPLAY=:$(cat display) bash '" << (dir / "run.sh").string() << "'\n";
    }
    const std::string command = "timeout -k 10 " + std::to_string(timeoutSeconds) + " bash '" +
                                (server / "launch.sh").string() + "' >'" + (server / "log").string() + "' 2>&1";
    std::system(command.c_str());
    std::ifstream codeFile(dir / "exit_code");
    int code = -1;
    codeFile >> code;
    if (code == -1)
        std::fprintf(stderr, "RunUnderXvfb: no exit code; the server said: %s\n", ReadTextFile(server / "log").c_str());
    return code;
}
