#include "platform/rtl/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rtl {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// Room for the dot, the suffix and its six letters within a file name.
constexpr size_t kMaxTempBase = 200;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The mode a newly created file gets. Reading the umask through umask()
// would change it for a moment for every thread of the host.
mode_t NewFileMode() {
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return 0666 & ~static_cast<mode_t>(mask);
    }
    const mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, const char* data, size_t size, int& err) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

EInOutError InOutError(int err, const std::string& path) {
    switch (err) {
        case ENOENT:
            if (IsFolder(FolderOf(path))) return EInOutError("File not found", 2);
            return EInOutError("Invalid filename", 3);
        case ENOTDIR: return EInOutError("Invalid filename", 3);
        case EMFILE:
        case ENFILE: return EInOutError("Too many open files", 4);
        case EACCES:
        case EPERM:
        case EROFS: return EInOutError("File access denied", 5);
        default: return EInOutError(Format("I/O error %d", err), err);
    }
}

TTextFileWriter::TTextFileWriter(const std::string& path) : FTarget(path) {
    // A link is followed, so the file it names is replaced, not the link.
    struct stat st {};
    if (lstat(FTarget.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(FTarget.c_str(), nullptr)) {
            FTarget = real;
            std::free(real);
        }
    }

    bool exists = false;
    if (stat(FTarget.c_str(), &st) == 0) {
        exists = true;
        if (S_ISDIR(st.st_mode)) Fail(EISDIR);
        // A file the user may not write stays as it is, though its folder would allow a rename.
        if (access(FTarget.c_str(), W_OK) != 0) Fail(errno);
    } else if (errno != ENOENT) {
        Fail(errno);
    }

    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe is written to, never replaced.
        FFd = open(FTarget.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (FFd < 0) Fail(errno);
        return;
    }
    FMode = exists ? (st.st_mode & 07777) : NewFileMode();

    const std::string base = BaseOf(FTarget);
    if (base.empty()) Fail(IsFolder(FTarget) ? EISDIR : ENOENT);
    const std::string folder = FolderOf(FTarget);
    std::string temp = (folder == "/" ? "" : folder) + "/." + base.substr(0, kMaxTempBase) + ".XXXXXX";
    FFd = mkostemp(temp.data(), O_CLOEXEC);
    if (FFd < 0) Fail(errno);
    FTempPath = temp;
    FBuffer.reserve(kBufferSize);
}

TTextFileWriter::~TTextFileWriter() { Discard(); }

void TTextFileWriter::WriteLine(const std::string& bytes) {
    if (FFd < 0) Fail(EBADF);
    FBuffer += bytes;
    FBuffer += "\r\n";
    if (FBuffer.size() >= kBufferSize) Flush();
}

void TTextFileWriter::Flush() {
    int err = 0;
    if (!WriteAll(FFd, FBuffer.data(), FBuffer.size(), err)) Fail(err);
    FBuffer.clear();
}

void TTextFileWriter::Commit() {
    if (FFd < 0) Fail(EBADF);
    Flush();
    if (FTempPath.empty()) {
        // Written in place (a device or a pipe): nothing to sync or rename.
        const int fd = FFd;
        FFd = -1;
        if (close(fd) != 0) Fail(errno);
        return;
    }
    if (fsync(FFd) != 0) Fail(errno);
    // The new file starts private (0600), so a file system that cannot take
    // the mode leaves it no more open than intended.
    (void)fchmod(FFd, static_cast<mode_t>(FMode));
    const int fd = FFd;
    FFd = -1;
    if (close(fd) != 0) Fail(errno);
    if (rename(FTempPath.c_str(), FTarget.c_str()) != 0) Fail(errno);
    FTempPath.clear();
    // The rename itself made durable; the save has succeeded either way.
    const int dir = open(FolderOf(FTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)fsync(dir);
        close(dir);
    }
}

void TTextFileWriter::Fail(int err) {
    Discard();
    throw InOutError(err, FTarget);
}

void TTextFileWriter::Discard() noexcept {
    if (FFd >= 0) {
        close(FFd);
        FFd = -1;
    }
    if (!FTempPath.empty()) {
        unlink(FTempPath.c_str());
        FTempPath.clear();
    }
    FBuffer.clear();
}

}  // namespace rtl
