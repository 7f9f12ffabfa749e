// tool_run.h -- for tests: runs a built tool with an argument vector (no shell), its output captured.
#pragma once

#include "../support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

struct ToolRun {
    int code = -1;                // exit code; 128 + signal when a signal ended it
    std::string out;              // standard output
    std::string outBeforeSignal;  // what standard output held when the signal was sent
    std::string err;              // standard error
};

struct ToolCall {
    std::vector<std::string> args;  // argv[1..]
    fs::path folder;                // working directory (empty: the test's)
    std::vector<std::string> env;   // NAME=VALUE set for the run, NAME alone unset
    std::string stdoutFile;         // standard output goes here instead of being captured
    bool stdoutTerminal = false;    // or to a pseudo-terminal
    bool stdoutClosed = false;      // or the tool starts with standard output closed
    bool stderrTerminal = false;    // standard error to a pseudo-terminal (read back as err)
    int signal = 0;                 // sent this long after the start:
    std::chrono::milliseconds after{0};
    std::string signalOnceOut;  // and only once standard output holds this (60 s at most)
    // Called about every millisecond while the tool runs, with its process id, until it answers
    // true (120 s at most).
    std::function<bool(pid_t)> duringRun;
};

inline std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh, empty scratch folder of this test's own.
inline fs::path Scratch(const std::string& name)
{
    return MakeScratchFolder("tools_" + name);
}

inline ToolRun RunTool(const std::string& tool, const ToolCall& call)
{
    const fs::path logs = Scratch("logs");
    const std::string program = std::string(ZEPHYRINE_BINARY_DIR) + "/" + tool;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), call.args.begin(), call.args.end());
    int master = -1;
    std::string terminal;
    if (call.stdoutTerminal || call.stderrTerminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            terminal = ptsname(master);
    }
    const pid_t child = fork();
    if (child == 0) {
        if (!call.folder.empty() && chdir(call.folder.c_str()) != 0)
            _exit(126);
        const std::string outName = call.stdoutTerminal       ? terminal
                                    : call.stdoutFile.empty() ? (logs / "out").string()
                                                              : call.stdoutFile;
        const std::string errName = call.stderrTerminal ? terminal : (logs / "err").string();
        const int out = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
        const int err = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (call.stdoutClosed)
            close(1);
        // Its own runtime folder: the instance lock of one run never meets another's.
        setenv("XDG_RUNTIME_DIR", logs.c_str(), 1);
        for (const std::string& e : call.env) {
            const size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> raw;
        for (std::string& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(program.c_str(), raw.data());
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    std::string outBeforeSignal;
    if (call.duringRun) {
        const auto latest = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool done = false;
        while (!ended && !done && std::chrono::steady_clock::now() < latest) {
            done = call.duringRun(child);
            ended = waitpid(child, &status, WNOHANG) == child;
            if (!done && !ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (call.signal) {
        // The signal goes only to a tool still running after the delay.
        const auto start = std::chrono::steady_clock::now();
        const auto due = start + call.after;
        const auto latest = start + std::chrono::seconds(60);
        auto waiting = [&] {
            const auto now = std::chrono::steady_clock::now();
            if (now < due)
                return true;
            return now < latest && !call.signalOnceOut.empty() &&
                   ReadAll(logs / "out").find(call.signalOnceOut) == std::string::npos;
        };
        while (!ended && waiting()) {
            ended = waitpid(child, &status, WNOHANG) == child;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!ended) {
            outBeforeSignal = ReadAll(logs / "out");
            kill(child, call.signal);
        }
    }
    if (!ended)
        waitpid(child, &status, 0);
    std::string fromTerminal;
    if (master >= 0) {
        // What the tool wrote is still in the terminal's buffer; its end reads as an error.
        fcntl(master, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
            fromTerminal.append(buffer, static_cast<size_t>(n));
        close(master);
    }
    ToolRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = call.stdoutFile.empty() ? ReadAll(logs / "out") : "";
    run.err = call.stderrTerminal ? fromTerminal : ReadAll(logs / "err");
    run.outBeforeSignal = outBeforeSignal;
    fs::remove_all(logs);
    return run;
}

// Runs tool in folder (empty: the test's) with args and env, its output captured.
inline ToolRun RunToolIn(const std::string& tool, const fs::path& folder, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {})
{
    ToolCall call;
    call.args = args;
    call.folder = folder;
    call.env = env;
    return RunTool(tool, call);
}

// The corpus module at name, or empty (and the test is skipped) without the corpus.
inline std::string CorpusModule(const std::string& name)
{
    const fs::path path = fs::path(ZEPHYRINE_MODULES_DIR) / name;
    return fs::exists(path) ? path.string() : std::string();
}

// The names in folder (hidden ones too).
inline std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A tmpfs of bytes mounted at folder, for a full disk; unmounted when it goes. Mounted only when
// the test runs as root and the system allows it.
struct TinyDisk {
    fs::path folder;
    bool mounted = false;
    TinyDisk(const fs::path& at, int bytes) : folder(at)
    {
        fs::create_directories(folder);
        const std::string options = "size=" + std::to_string(bytes);
        mounted = geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TinyDisk()
    {
        if (mounted)
            umount(folder.c_str());
    }
};
