#include "platform/rtl/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

namespace rtl {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// Room for the dot, the suffix and its six letters within a file name.
constexpr size_t kMaxTempBase = 200;
// As many symbolic links in a row as the system itself follows.
constexpr int kMaxLinks = 40;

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

// The file that path names, its symbolic links followed, the last one too
// when the file it names is not there yet; err is set when that fails.
std::string FileNamedBy(std::string path, int& err) {
    for (int links = 0; links < kMaxLinks; ++links) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string named(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), named.data(), named.size());
        if (n < 0 || static_cast<size_t>(n) >= named.size()) {
            err = n < 0 ? errno : ENAMETOOLONG;
            return path;
        }
        named.resize(static_cast<size_t>(n));
        if (named.empty()) {
            err = ENOENT;
            return path;
        }
        // A relative link is read from the link's own folder.
        if (named[0] != '/') {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos) named.insert(0, path, 0, slash + 1);
        }
        path = std::move(named);
    }
    err = ELOOP;
    return path;
}

// The names of the extended attributes of the file at path, or of fd when
// path is null; false when they cannot be read.
bool AttributeNames(const char* path, int fd, std::vector<std::string>& names) {
    std::vector<char> list;
    for (;;) {
        const ssize_t size = path ? listxattr(path, nullptr, 0) : flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;  // a file system without them
        list.resize(static_cast<size_t>(size));
        const ssize_t got = path ? listxattr(path, list.data(), list.size()) : flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) return false;
    }
    for (size_t at = 0; at < list.size();) {
        const size_t end = std::find(list.begin() + static_cast<long>(at), list.end(), '\0') - list.begin();
        if (end > at) names.emplace_back(list.data() + at, end - at);
        at = end + 1;
    }
    return true;
}

// Gives fd exactly the extended attributes of the file at path, its access
// list among them; false when one of them cannot be set or removed.
bool CopyAttributes(const std::string& path, int fd) {
    std::vector<std::string> names;
    if (!AttributeNames(path.c_str(), -1, names)) return false;
    std::vector<char> value;
    for (const std::string& name : names) {
        ssize_t size = 0;
        for (;;) {
            size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
            if (size < 0) return false;
            value.resize(static_cast<size_t>(size));
            size = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
            if (size >= 0) break;
            if (errno != ERANGE) return false;
        }
        if (fsetxattr(fd, name.c_str(), value.data(), static_cast<size_t>(size), 0) != 0) return false;
    }
    // What the folder gave the new file (a default access list) and the old one lacks.
    std::vector<std::string> given;
    if (!AttributeNames(nullptr, fd, given)) return false;
    for (const std::string& name : given)
        if (std::find(names.begin(), names.end(), name) == names.end() && fremovexattr(fd, name.c_str()) != 0)
            return false;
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
    int err = 0;
    FTarget = FileNamedBy(path, err);
    if (err != 0) {
        FTarget = path;
        Fail(err);
    }
    struct stat st {};
    if (stat(FTarget.c_str(), &st) != 0) {
        if (errno != ENOENT) Fail(errno);
        FMode = NewFileMode();
        if (!CreateTemporary(err)) Fail(err);
        return;
    }
    if (S_ISDIR(st.st_mode)) Fail(EISDIR);
    // A file the user may not write stays as it is, though its folder would allow a rename.
    if (faccessat(AT_FDCWD, FTarget.c_str(), W_OK, AT_EACCESS) != 0) Fail(errno);
    // Another name of the file would keep the old text after a rename.
    if (S_ISREG(st.st_mode) && st.st_nlink == 1 && StartReplacement(st)) return;
    OpenInPlace();
}

TTextFileWriter::~TTextFileWriter() { Discard(); }

bool TTextFileWriter::CreateTemporary(int& err) {
    const std::string base = BaseOf(FTarget);
    if (base.empty()) {
        err = IsFolder(FTarget) ? EISDIR : ENOENT;
        return false;
    }
    const std::string folder = FolderOf(FTarget);
    std::string temp = (folder == "/" ? "" : folder) + "/." + base.substr(0, kMaxTempBase) + ".XXXXXX";
    FFd = mkostemp(temp.data(), O_CLOEXEC);
    if (FFd < 0) {
        err = errno;
        return false;
    }
    FTempPath = temp;
    FKind = kReplace;
    FBuffer.reserve(kBufferSize);
    return true;
}

// The new file beside the old one, made what the old one is: false, with
// nothing left behind, where that cannot be.
bool TTextFileWriter::StartReplacement(const struct stat& old) {
    int err = 0;
    if (!CreateTemporary(err)) {
        // A folder closed to the user still lets the file itself be written.
        if (err == EACCES || err == EPERM) return false;
        Fail(err);
    }
    FMode = old.st_mode & 07777;
    struct stat created {};
    bool same = fstat(FFd, &created) == 0;
    if (same && (created.st_uid != old.st_uid || created.st_gid != old.st_gid))
        same = fchown(FFd, old.st_uid, old.st_gid) == 0;
    same = same && CopyAttributes(FTarget, FFd);
    if (!same) Discard();
    return same;
}

void TTextFileWriter::OpenInPlace() {
    // Not blocking: a pipe without a reader is refused at once.
    FFd = open(FTarget.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (FFd < 0) Fail(errno);
    struct stat st {};
    if (fstat(FFd, &st) != 0) Fail(errno);
    FKind = S_ISREG(st.st_mode) ? kInPlace : kStream;
    // The reader is there now and takes the text at its own pace.
    const int flags = fcntl(FFd, F_GETFL);
    if (flags >= 0) (void)fcntl(FFd, F_SETFL, flags & ~O_NONBLOCK);
    if (FKind == kStream) FBuffer.reserve(kBufferSize);
}

void TTextFileWriter::WriteLine(const std::string& bytes) {
    if (FFd < 0) Fail(EBADF);
    FBuffer += bytes;
    FBuffer += "\r\n";
    // The file written in place keeps its old text until the new one is whole.
    if (FKind != kInPlace && FBuffer.size() >= kBufferSize) Flush();
}

void TTextFileWriter::Flush() {
    int err = 0;
    if (!WriteAll(FFd, FBuffer.data(), FBuffer.size(), err)) Fail(err);
    FBuffer.clear();
}

void TTextFileWriter::Close() {
    const int fd = FFd;
    FFd = -1;
    if (close(fd) != 0) Fail(errno);
}

void TTextFileWriter::Commit() {
    if (FFd < 0) Fail(EBADF);
    if (FKind == kStream) {
        // A device or a pipe: nothing to sync or rename.
        Flush();
        Close();
        return;
    }
    if (FKind == kInPlace) {
        if (ftruncate(FFd, 0) != 0) Fail(errno);
        Flush();
        if (fsync(FFd) != 0) Fail(errno);
        Close();
        return;
    }
    Flush();
    if (fsync(FFd) != 0) Fail(errno);
    // The new file starts private (0600), so a file system that cannot take
    // the mode leaves it no more open than intended.
    (void)fchmod(FFd, static_cast<mode_t>(FMode));
    Close();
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
