// safe_files.h -- inputs checked before they are read, outputs that appear only when complete.
//
// An output is written to a hidden temporary file in the target's folder and renamed over the
// target only once it is complete, flushed and closed without an error, so a failure, Ctrl-C or SIGTERM never
// leaves a partial file under the requested name. "-" names standard output, written directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The largest input read: far above any real module (they rarely pass a few MiB).
constexpr uint64_t MAX_INPUT_BYTES = 256ull << 20;

// Why path cannot be read as an input (missing, unreadable, not a regular file, larger than
// maxBytes), as a message naming it; empty when it can. Never opens a FIFO or a device.
std::string CheckInput(const std::string& path, uint64_t maxBytes = MAX_INPUT_BYTES);

// Whether a and b name the same existing file (same device and inode, through links and "./").
bool SameFile(const std::string& a, const std::string& b);

// Why target cannot be written: it is one of the inputs, a directory, or it exists and force is
// off ("exists, use --force"); empty when it can. "-" always can.
std::string CheckOutput(const std::string& target, const std::vector<std::string>& inputs, bool force);

struct OutputFile {
    std::string target;     // the requested name, "-" for standard output
    std::string temporary;  // the file being written, empty for standard output
    std::FILE* file = nullptr;
};

// Starts an output: standard output for "-", else a new temporary file beside target whose name
// ends in suffix (a tool that picks the format from the name wants the target's extension).
// False with a message naming the folder and the system's reason.
bool OutputOpen(OutputFile* output, const std::string& target, std::string* error, const std::string& suffix = "");
// Flushes and closes the output and renames it over its target (no fsync: the rename guards
// against a failed or stopped run, not a power cut, and waiting for the disk would double the
// time of a long render). False with a message (the
// temporary file removed).
bool OutputCommit(OutputFile* output, std::string* error);
// Closes and removes an unfinished output; harmless when none is open.
void OutputDiscard(OutputFile* output);
// Reserves a temporary name beside target (the file exists, empty) without opening it, for an
// output that another program writes; removed by OutputDiscardName or at a stop signal.
bool OutputReserveName(const std::string& target, const std::string& suffix, std::string* name, std::string* error);
// Renames a reserved name over target; false with a message.
bool OutputCommitName(std::string* name, const std::string& target, std::string* error);
void OutputDiscardName(std::string* name);

// "cannot write NAME: REASON" from errno, naming standard output for "-".
std::string WriteError(const std::string& target);

// From here on SIGINT and SIGTERM are noted, not fatal: a tool's loop polls StopSignal and ends
// cleanly (its temporary files removed) with the exit code 128 + signal. A second signal removes
// the temporary files at once and ends the process. SIGPIPE is ignored (a write to a closed pipe
// fails with EPIPE and is reported) and so is SIGXFSZ (a write past the file size limit fails).
void InstallStopSignals();
// The stop signal received (SIGINT, SIGTERM), 0 while none was.
int StopSignal();
