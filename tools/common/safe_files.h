// safe_files.h -- inputs checked before they are read, outputs that appear only when complete.
//
// An output is written to a hidden temporary file in the target's folder and renamed over the
// target only once it is complete, flushed and closed without an error, so a failure, a stop signal
// or a closed terminal never leaves a partial file under the requested name. Without --force the
// final rename never replaces a file: one that appeared under the name during the run is kept.
// "-" names standard output, written directly.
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

// Why the value of option cannot name an output file (empty, or an option such as --force taken
// for the name), as a usage message; empty when it can.
std::string CheckOutputName(const std::string& option, const std::string& value);

// What putting an output into place came to; the values are the tools' exit codes.
enum CommitResult {
    COMMIT_DONE = 0,     // the output is in place
    COMMIT_FAILED = 1,   // a write, the close or the rename failed (the temporary file removed)
    COMMIT_REFUSED = 2,  // without replace, a file appeared under the target's name meanwhile; kept
};

struct OutputFile {
    std::string target;     // the requested name, "-" for standard output
    std::string temporary;  // the file being written, empty for standard output
    std::FILE* file = nullptr;
};

// Starts an output: standard output for "-", else a new temporary file beside target whose name
// ends in suffix (a tool that picks the format from the name wants the target's extension).
// False with a message naming the folder and the system's reason.
bool OutputOpen(OutputFile* output, const std::string& target, std::string* error, const std::string& suffix = "");
// Flushes and closes the output and renames it to its target (no fsync: the rename guards
// against a failed or stopped run, not a power cut, and waiting for the disk would double the
// time of a long render). An existing target is replaced only with replace (--force). Anything
// but COMMIT_DONE comes with a message, the temporary file removed.
CommitResult OutputCommit(OutputFile* output, bool replace, std::string* error);
// Closes and removes an unfinished output; harmless when none is open.
void OutputDiscard(OutputFile* output);
// Reserves a temporary name beside target (the file exists, empty) without opening it, for an
// output that another program writes; removed by OutputDiscardName or at a stop signal.
bool OutputReserveName(const std::string& target, const std::string& suffix, std::string* name, std::string* error);
// Renames a reserved name to target, as OutputCommit does.
CommitResult OutputCommitName(std::string* name, const std::string& target, bool replace, std::string* error);
void OutputDiscardName(std::string* name);

// "cannot write NAME: REASON" from errno, naming standard output for "-".
std::string WriteError(const std::string& target);

// From here on SIGINT, SIGTERM, SIGHUP (a closed terminal or SSH session) and SIGQUIT are noted,
// not fatal: a tool's loop polls StopSignal and ends cleanly (its temporary files removed) with
// the exit code 128 + signal (130, 143, 129, 131). A second signal removes the temporary files at
// once and ends the process. SIGPIPE is ignored (a write to a closed pipe fails with EPIPE and is
// reported) and so is SIGXFSZ (a write past the file size limit fails).
void InstallStopSignals();
// The stop signal received, 0 while none was.
int StopSignal();

// Standard input, output and error open from the start: a descriptor the caller left closed is
// held by a read-only /dev/null, so that no file the tool opens takes its number and a write to
// it fails as a write to a closed stream would.
void HoldStandardStreams();
// printf to standard output that keeps the reason of a failed write for FinishStandardOutput
// (line-buffered output fails at the write itself, long before the end).
void PrintOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The tool's exit status once standard output has been checked: everything flushed and no write
// to it failed, else "TOOL: cannot write standard output: REASON" and 1 (a status that is already
// a failure is kept).
int FinishStandardOutput(const char* tool, int status);
