// safe_files.cpp -- input checks, outputs through a temporary file and a rename, stop signals.
#include "common/safe_files.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Temporary files alive, removed by the second stop signal; the handler reads only these.
constexpr int MAX_TEMPORARIES = 8;
// Checks paths before they are read or written, and builds each file output under a temporary name
// beside its target, renamed over it on commit, so an unfinished run leaves the old target alone.
// OutputOpen is followed by writes to the stream and then OutputCommit or OutputDiscard;
// OutputReserveName and its two partners do the same for a bare name. CreateTemporary enters names
// in a fixed table and commit or discard takes them out. The first stop signal is only recorded
// for StopSignal; a second one empties the table's files from disk and exits.
constexpr size_t MAX_PATH_BYTES = 4096;
char Temporaries[MAX_TEMPORARIES][MAX_PATH_BYTES];
volatile std::sig_atomic_t TemporaryInUse[MAX_TEMPORARIES];
volatile std::sig_atomic_t ReceivedSignal = 0;

// A path of 4096 bytes or more, or one that finds all eight slots taken, is not entered; commit
// and discard still work on it, as they use the caller's own name.
void Remember(const std::string& path)
{
    for (int i = 0; i < MAX_TEMPORARIES; ++i) {
        if (!TemporaryInUse[i] && path.size() < MAX_PATH_BYTES) {
            // The name is copied before the flag is set, because the handler unlinks every slot
            // whose flag is up.
            std::memcpy(Temporaries[i], path.c_str(), path.size() + 1);
            TemporaryInUse[i] = 1;
            return;
        }
    }
}

void Forget(const std::string& path)
{
    for (int i = 0; i < MAX_TEMPORARIES; ++i) {
        if (TemporaryInUse[i] && path == Temporaries[i]) {
            TemporaryInUse[i] = 0;
            return;
        }
    }
}

// Stays with unlink and _exit, which may be called in a signal handler. A second SIGINT ends with
// code 130, a second SIGTERM with 143.
void OnStopSignal(int signal)
{
    if (!ReceivedSignal) {
        ReceivedSignal = signal;
        return;
    }
    for (int i = 0; i < MAX_TEMPORARIES; ++i)
        if (TemporaryInUse[i])
            unlink(Temporaries[i]);
    _exit(128 + signal);
}

std::string Reason()
{
    return std::strerror(errno);
}

// "a.wav" gives ".", "/a.wav" gives "/" and "out/a.wav" gives "out".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new empty file beside target: "FOLDER/.BASE.XXXXXX" + suffix, mode 0666 less the umask.
int CreateTemporary(const std::string& target, const std::string& suffix, std::string* name, std::string* error)
{
    // Target "out/a.wav" with suffix ".wav" gives "out/.a.wav.XXXXXX.wav". Staying in the target's
    // folder matters because rename cannot cross file systems.
    std::string pattern = FolderOf(target) + "/." + BaseOf(target) + ".XXXXXX" + suffix;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    const int fd = mkstemps(buffer.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        *error = "cannot create " + target + ": " + Reason();
        return -1;
    }
    // The umask can only be read by setting it, so it is put back at once. mkstemps creates files
    // with mode 0600; with umask 022 the file ends up as 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    *name = buffer.data();
    Remember(*name);
    return fd;
}

}  // namespace

// Returns an empty string when the file may be read, otherwise the message. It uses stat rather
// than open, since opening a FIFO could block.
std::string CheckInput(const std::string& path, uint64_t maxBytes)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return "cannot open " + path + ": " + Reason();
    if (S_ISDIR(info.st_mode))
        return path + " is a directory, not a file";
    if (!S_ISREG(info.st_mode))
        return path + " is not a regular file (a FIFO, a device or a socket); only files are read";
    if (static_cast<uint64_t>(info.st_size) > maxBytes)
        return path + " is " + std::to_string(static_cast<uint64_t>(info.st_size) >> 20) + " MiB, more than the " +
               std::to_string(maxBytes >> 20) + " MiB a module can be; not read";
    if (access(path.c_str(), R_OK) != 0)
        return "cannot open " + path + ": " + Reason();
    return "";
}

// Compares device and inode, so symbolic and hard links to one file count as the same. False if
// either path cannot be examined.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string CheckOutput(const std::string& target, const std::vector<std::string>& inputs, bool force)
{
    if (target == "-")
        return "";
    // Comes before the force test, so --force cannot replace an input.
    for (const std::string& input : inputs)
        if (SameFile(target, input))
            return target + " is the same file as the input " + input + "; choose another output";
    struct stat info;
    if (stat(target.c_str(), &info) != 0)
        return "";
    if (S_ISDIR(info.st_mode))
        return target + " is a directory; name a file to write";
    if (!force)
        return target + " exists, use --force to overwrite it";
    // Reached only with force: the rename would put a plain file in place of a device or FIFO.
    if (!S_ISREG(info.st_mode))
        return target + " is not a regular file; not replaced";
    return "";
}

bool OutputOpen(OutputFile* output, const std::string& target, std::string* error, const std::string& suffix)
{
    output->target = target;
    output->temporary.clear();
    // The temporary name stays empty for standard output, which is how OutputCommit recognises it.
    if (target == "-") {
        output->file = stdout;
        return true;
    }
    const int fd = CreateTemporary(target, suffix, &output->temporary, error);
    if (fd < 0)
        return false;
    output->file = fdopen(fd, "wb");
    if (!output->file) {
        *error = "cannot create " + target + ": " + Reason();
        // A failed fdopen leaves the descriptor with the caller, and OutputDiscard closes only
        // streams.
        close(fd);
        OutputDiscard(output);
        return false;
    }
    return true;
}

// After a failure the output is already discarded. A null stream returns false without setting the
// error.
bool OutputCommit(OutputFile* output, std::string* error)
{
    if (!output->file)
        return false;
    if (output->temporary.empty()) {
        const bool flushed = std::fflush(output->file) == 0;
        if (!flushed)
            *error = WriteError(output->target);
        output->file = nullptr;
        return flushed;
    }
    bool ok = std::fflush(output->file) == 0;
    if (!ok)
        *error = WriteError(output->target);
    // Closing can still report a write error. It happens even after a failed flush, whose message
    // is then kept.
    if (std::fclose(output->file) != 0 && ok) {
        *error = WriteError(output->target);
        ok = false;
    }
    output->file = nullptr;
    if (ok && std::rename(output->temporary.c_str(), output->target.c_str()) != 0) {
        *error = "cannot write " + output->target + ": " + Reason();
        ok = false;
    }
    if (!ok) {
        OutputDiscard(output);
        return false;
    }
    // Forgotten only after the rename, so until then a second stop signal can still find the file.
    Forget(output->temporary);
    output->temporary.clear();
    return true;
}

void OutputDiscard(OutputFile* output)
{
    if (output->file && output->file != stdout)
        std::fclose(output->file);
    output->file = nullptr;
    OutputDiscardName(&output->temporary);
}

bool OutputReserveName(const std::string& target, const std::string& suffix, std::string* name, std::string* error)
{
    const int fd = CreateTemporary(target, suffix, name, error);
    if (fd < 0)
        return false;
    // The empty file stays on disk and holds the name for whoever writes to it by path.
    close(fd);
    return true;
}

bool OutputCommitName(std::string* name, const std::string& target, std::string* error)
{
    if (std::rename(name->c_str(), target.c_str()) != 0) {
        *error = "cannot write " + target + ": " + Reason();
        OutputDiscardName(name);
        return false;
    }
    Forget(*name);
    name->clear();
    return true;
}

// Clearing the name makes a second discard do nothing.
void OutputDiscardName(std::string* name)
{
    if (name->empty())
        return;
    unlink(name->c_str());
    Forget(*name);
    name->clear();
}

std::string WriteError(const std::string& target)
{
    // Falls back to a general text when errno is 0, where strerror would describe success.
    const std::string reason = errno ? Reason() : "write error";
    return "cannot write " + (target == "-" ? std::string("standard output") : target) + ": " + reason;
}

void InstallStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // Interrupted reads and writes are restarted where the system supports it, so the first signal
    // doesn't make them fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // With these two ignored, a closed pipe or an exceeded file size limit makes the write fail
    // with EPIPE or EFBIG instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

// Zero until a stop signal arrives; long work has to poll it to end early.
int StopSignal()
{
    return ReceivedSignal;
}
