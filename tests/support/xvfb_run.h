// xvfb_run.h -- runs a program of the build under Xvfb from a shell script, for the tests that use a real X screen.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

// Writes script to dir/run.sh and runs it under xvfb-run with one screen of the given geometry
// ("1280x1024x24"). Each test passes its own first server number, so that tests running side by
// side never share a server. Returns the exit status the script recorded, or -1.
inline int RunUnderXvfb(const std::filesystem::path& dir, const std::string& script, int serverNumber,
                        const std::string& screen, int timeoutSeconds)
{
    {
        std::ofstream out(dir / "run.sh");
        out << script;
    }
    const std::string command = "timeout " + std::to_string(timeoutSeconds) +
                                " xvfb-run -a --server-num=" + std::to_string(serverNumber) + " -s '-screen 0 " +
                                screen + "' bash '" + (dir / "run.sh").string() + "' >'" + (dir / "xvfb.log").string() +
                                "' 2>&1";
    std::system(command.c_str());
    std::ifstream codeFile(dir / "exit_code");
    int code = -1;
    codeFile >> code;
    return code;
}
