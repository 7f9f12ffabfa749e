// safe_files.cpp -- input checks, outputs through a temporary file and a rename, stop signals.
#include "common/safe_files.h"

#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Temporary files alive, removed by the second stop signal; the handler reads only these.
constexpr int MAX_TEMPORARIES = 8;
// Counts the terminating zero, so the longest path that fits has 4095 bytes.
constexpr size_t MAX_PATH_BYTES = 4096;
// Fixed storage, because a signal handler must not allocate or touch a std::string that the main
// program may be changing.
char Temporaries[MAX_TEMPORARIES][MAX_PATH_BYTES];
volatile std::sig_atomic_t TemporaryInUse[MAX_TEMPORARIES];
// Zero until the first stop signal and not reset afterwards, so a stop request stays visible
// however late it is polled.
volatile std::sig_atomic_t ReceivedSignal = 0;
int StandardOutputErrno = 0;  // errno of the first failed PrintOut

// Takes the first free slot. With all eight taken, or a path too long, nothing is recorded:
// ordinary clean-up still works from the caller's own string, but the second stop signal does not
// know the file.
void Remember(const std::string& path)
{
    for (int i = 0; i < MAX_TEMPORARIES; ++i) {
        if (!TemporaryInUse[i] && path.size() < MAX_PATH_BYTES) {
            // The path is copied before the flag is set, so that a signal in between finds an
            // unused slot and not half a name.
            std::memcpy(Temporaries[i], path.c_str(), path.size() + 1);
            TemporaryInUse[i] = 1;
            return;
        }
    }
}

// Frees the slot by its flag alone; the old text stays until the slot is used again. An unrecorded
// path is ignored.
void Forget(const std::string& path)
{
    for (int i = 0; i < MAX_TEMPORARIES; ++i) {
        if (TemporaryInUse[i] && path == Temporaries[i]) {
            TemporaryInUse[i] = 0;
            return;
        }
    }
}

// The first signal is only noted, and the program is expected to poll StopSignal and clean up
// itself. A second one removes the recorded files and leaves at once, so SIGINT pressed twice ends
// with 130. Only unlink and _exit are called, which are allowed in a handler.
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

// Renames from to to; without replace, never over an existing file: renameat2's RENAME_NOREPLACE,
// or where the file system lacks it a hard link (which fails on an existing name just the same)
// and the removal of the old name. -1 with errno (EEXIST: the target exists).
int MoveIntoPlace(const char* from, const char* to, bool replace)
{
    if (replace)
        return std::rename(from, to);
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // These errors mean the flag is not supported here and lead on to the hard link. Others,
    // EEXIST among them, are the real answer and go back to the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
    if (link(from, to) != 0)
        return -1;
    // For a moment both names refer to the finished file. The target is already complete, so the
    // result of this removal does not change the outcome.
    unlink(from);
    return 0;
}

// Reads errno, so it must follow the failed move directly, before clean-up calls can overwrite it.
CommitResult MoveFailure(const std::string& target, std::string* error)
{
    if (errno == EEXIST) {
        *error = target + " appeared while it was being written; kept it (use --force to overwrite it)";
        return COMMIT_REFUSED;
    }
    *error = "cannot write " + target + ": " + Reason();
    return COMMIT_FAILED;
}

// Gives "." for out.wav, "/" for /out.wav and a/b for a/b/out.wav.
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
    // The temporary sits in the target's folder because a rename cannot cross file systems. For
    // disk/music.wav without a suffix the pattern is disk/.music.wav.XXXXXX.
    std::string pattern = FolderOf(target) + "/." + BaseOf(target) + ".XXXXXX" + suffix;
    // mkstemps writes the chosen letters into its argument, so it needs a writable copy with a
    // terminating zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    const int fd = mkstemps(buffer.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        *error = "cannot create " + target + ": " + Reason();
        return -1;
    }
    // The umask can only be read by setting it, so it is put back at once. mkstemps makes the file
    // private to its owner; a umask of 022 turns that into 0644, as for an ordinarily created
    // file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    *name = buffer.data();
    Remember(*name);
    return fd;
}

}  // namespace

// Returns an empty string when the file can be used, otherwise the message. It relies on stat and
// access and opens nothing, since opening a FIFO could block. A file of exactly maxBytes passes.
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

// Compares device and inode, as inode numbers repeat between file systems. Symbolic and hard links
// to one file count as the same; if either name cannot be looked up the answer is false.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string CheckOutputName(const std::string& option, const std::string& value)
{
    if (value.empty())
        return option + " wants a file name; \"\" names none";
    // A lone "-" passes here, because CheckOutput and OutputOpen take it as standard output.
    if (value.size() > 1 && value[0] == '-')
        return option + " wants a file name, not the option \"" + value + "\" (write ./" + value +
               " for a file of that name)";
    return "";
}

// Returns an empty string when target may be written. The inputs are compared before force is
// looked at, so force cannot permit overwriting one of them.
std::string CheckOutput(const std::string& target, const std::vector<std::string>& inputs, bool force)
{
    if (target == "-")
        return "";
    for (const std::string& input : inputs)
        if (SameFile(target, input))
            return target + " is the same file as the input " + input + "; choose another output";
    struct stat info;
    // A failed lookup counts as a free name; a missing folder is reported later, when the
    // temporary file is created.
    if (stat(target.c_str(), &info) != 0)
        return "";
    if (S_ISDIR(info.st_mode))
        return target + " is a directory; name a file to write";
    if (!force)
        return target + " exists, use --force to overwrite it";
    // Reached only with force: the rename would put a plain file in the place of a device or FIFO.
    if (!S_ISREG(info.st_mode))
        return target + " is not a regular file; not replaced";
    return "";
}

// After success the caller finishes with OutputCommit or OutputDiscard. For "-" the temporary name
// stays empty, and OutputCommit recognises standard output by that.
bool OutputOpen(OutputFile* output, const std::string& target, std::string* error, const std::string& suffix)
{
    output->target = target;
    output->temporary.clear();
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
        close(fd);
        OutputDiscard(output);
        return false;
    }
    return true;
}

CommitResult OutputCommit(OutputFile* output, bool replace, std::string* error)
{
    if (!output->file)
        return COMMIT_FAILED;
    // Standard output is flushed but left open, since it belongs to the whole process.
    if (output->temporary.empty()) {
        const bool flushed = std::fflush(output->file) == 0 && !std::ferror(output->file);
        if (!flushed)
            *error = WriteError(output->target);
        output->file = nullptr;
        return flushed ? COMMIT_DONE : COMMIT_FAILED;
    }
    bool ok = std::fflush(output->file) == 0;
    if (!ok)
        *error = WriteError(output->target);
    // The close comes first in the condition so that it happens even after a failed flush, while
    // ok keeps the first error message from being replaced.
    if (std::fclose(output->file) != 0 && ok) {
        *error = WriteError(output->target);
        ok = false;
    }
    output->file = nullptr;
    CommitResult result = ok ? COMMIT_DONE : COMMIT_FAILED;
    // The move waits for a successful flush and close, so the target name does not show a partly
    // written file.
    if (ok && MoveIntoPlace(output->temporary.c_str(), output->target.c_str(), replace) != 0)
        result = MoveFailure(output->target, error);
    if (result != COMMIT_DONE) {
        OutputDiscard(output);
        return result;
    }
    Forget(output->temporary);
    output->temporary.clear();
    return COMMIT_DONE;
}

void OutputDiscard(OutputFile* output)
{
    if (output->file && output->file != stdout)
        std::fclose(output->file);
    output->file = nullptr;
    OutputDiscardName(&output->temporary);
}

// Reserves a temporary name for a writer that opens files by name. The empty file stays to hold
// the name until OutputCommitName or OutputDiscardName ends it.
bool OutputReserveName(const std::string& target, const std::string& suffix, std::string* name, std::string* error)
{
    const int fd = CreateTemporary(target, suffix, name, error);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

CommitResult OutputCommitName(std::string* name, const std::string& target, bool replace, std::string* error)
{
    if (MoveIntoPlace(name->c_str(), target.c_str(), replace) != 0) {
        const CommitResult result = MoveFailure(target, error);
        OutputDiscardName(name);
        return result;
    }
    Forget(*name);
    name->clear();
    return COMMIT_DONE;
}

void OutputDiscardName(std::string* name)
{
    if (name->empty())
        return;
    // Removed before it is forgotten, so a stop signal between the two steps still finds the name
    // recorded.
    unlink(name->c_str());
    Forget(*name);
    name->clear();
}

std::string WriteError(const std::string& target)
{
    const std::string reason = errno ? Reason() : "write error";
    return "cannot write " + (target == "-" ? std::string("standard output") : target) + ": " + reason;
}

void InstallStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // Interrupted system calls are resumed where the system allows it, so a stop is noticed by
    // polling StopSignal and not through failed reads or writes.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
    // With these two ignored, writing to a closed pipe or past the file size limit returns an
    // error that can be reported, where the default action would end the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int StopSignal()
{
    return ReceivedSignal;
}

void HoldStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

void PrintOut(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    errno = 0;
    if (std::vprintf(format, arguments) < 0 && !StandardOutputErrno)
        StandardOutputErrno = errno;
    va_end(arguments);
}

// Called once at the end to turn lost output into a failure: status 0 becomes 1, while a status
// that is already nonzero is kept.
int FinishStandardOutput(const char* tool, int status)
{
    // Starts from the errno saved by PrintOut; a flush that fails puts its own in place.
    errno = StandardOutputErrno;
    const bool failed = std::ferror(stdout) != 0;
    const bool flushFailed = std::fflush(stdout) != 0;
    if (!failed && !flushFailed)
        return status;
    // A write that failed earlier left no errno behind; the flush's own is the better reason.
    const std::string reason = errno ? Reason() : "write error";
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", tool, reason.c_str());
    return status ? status : 1;
}
