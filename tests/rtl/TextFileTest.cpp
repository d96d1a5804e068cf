// Saving text files: exact bytes, the replaced file kept safe, error messages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/TextFile.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "rtl-textfile-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        FDir = templ;
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(FDir, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(FDir, ec);
    }

    std::string Path(const std::string& name) const { return FDir + "/" + name; }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteRaw(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(FDir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static unsigned Mode(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
    static void Save(const std::string& path, const std::vector<std::string>& lines) {
        TTextFileWriter w(path);
        for (const std::string& line : lines) w.WriteLine(line);
        w.Commit();
    }

    std::string FDir;
};

void ExpectIoError(const std::function<void()>& op, const std::string& message, int code) {
    try {
        op();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), message);
        EXPECT_EQ(e.ErrorCode, code);
    }
}

TEST_F(TextFileTest, BytesWrittenExactly) {
    const struct {
        std::vector<std::string> lines;
        std::string bytes;
    } cases[] = {
        {{}, ""},
        {{""}, "\r\n"},
        {{"", "", ""}, "\r\n\r\n\r\n"},
        {{"abc  ", "", "  x"}, "abc  \r\n\r\n  x\r\n"},
        {{"Wykaz nowych budynk\xF3w", "\xB9\xE6\xEA\x81\x98"}, "Wykaz nowych budynk\xF3w\r\n\xB9\xE6\xEA\x81\x98\r\n"},
        {{std::string("a\0b", 3)}, std::string("a\0b\r\n", 5)},
    };
    for (const auto& c : cases) {
        const std::string path = Path("report.txt");
        Save(path, c.lines);
        EXPECT_EQ(Read(path), c.bytes);
        EXPECT_EQ(Entries(), std::vector<std::string>{"report.txt"});
    }
}

TEST_F(TextFileTest, LargeReportBeyondTheBuffer) {
    std::vector<std::string> lines;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        lines.push_back(std::to_string(i) + std::string(163, static_cast<char>('A' + i % 26)));
        expected += lines.back() + "\r\n";
    }
    Save(Path("big.txt"), lines);
    EXPECT_EQ(Read(Path("big.txt")), expected);
}

TEST_F(TextFileTest, NewFileTakesTheUmask) {
    const mode_t old = umask(027);
    Save(Path("new.txt"), {"x"});
    umask(old);
    EXPECT_EQ(Mode(Path("new.txt")), 0640u);
}

TEST_F(TextFileTest, ReplacingKeepsTheOldMode) {
    for (unsigned mode : {0604u, 0640u, 0600u, 0666u}) {
        const std::string path = Path("old.txt");
        WriteRaw(path, "old contents\r\n");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        Save(path, {"new"});
        EXPECT_EQ(Read(path), "new\r\n");
        EXPECT_EQ(Mode(path), mode);
    }
}

TEST_F(TextFileTest, UncommittedWriterLeavesTheOldFile) {
    const std::string path = Path("old.txt");
    WriteRaw(path, "old contents\r\n");
    {
        TTextFileWriter w(path);
        for (int i = 0; i < 30000; ++i) w.WriteLine("line that never reaches the target");
        EXPECT_EQ(Entries().size(), 2u);  // the target and the file being written
    }
    EXPECT_EQ(Read(path), "old contents\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"old.txt"});
}

TEST_F(TextFileTest, FailedCommitLeavesTargetAndNoTemporaryFile) {
    const std::string path = Path("out.txt");
    TTextFileWriter w(path);
    w.WriteLine("abc");
    // Something else took the name meanwhile: a folder that must stay as it is.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    WriteRaw(path + "/inside.txt", "kept");
    ExpectIoError([&] { w.Commit(); }, "I/O error 21", EISDIR);
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(Read(path + "/inside.txt"), "kept");
    // Nothing is left to write to.
    ExpectIoError([&] { w.WriteLine("x"); }, "I/O error 9", EBADF);
}

TEST_F(TextFileTest, TargetErrors) {
    ExpectIoError([&] { TTextFileWriter w(Path("no-such-folder/report.txt")); }, "Invalid filename", 3);
    ExpectIoError([&] { TTextFileWriter w(Path("a/b/c/report.txt")); }, "Invalid filename", 3);
    WriteRaw(Path("plain.txt"), "x");
    ExpectIoError([&] { TTextFileWriter w(Path("plain.txt/report.txt")); }, "Invalid filename", 3);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    ExpectIoError([&] { TTextFileWriter w(Path("folder")); }, "I/O error 21", EISDIR);
    ExpectIoError([&] { TTextFileWriter w(Path("folder/")); }, "I/O error 21", EISDIR);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "plain.txt"}));
}

TEST_F(TextFileTest, ErrorNumbersToMessages) {
    const std::string inFolder = Path("x.txt");
    const std::string inMissing = Path("missing/x.txt");
    const struct {
        int err;
        std::string path;
        std::string message;
        int code;
    } cases[] = {
        {ENOENT, inFolder, "File not found", 2},
        {ENOENT, inMissing, "Invalid filename", 3},
        {ENOTDIR, inFolder, "Invalid filename", 3},
        {EMFILE, inFolder, "Too many open files", 4},
        {ENFILE, inFolder, "Too many open files", 4},
        {EACCES, inFolder, "File access denied", 5},
        {EPERM, inFolder, "File access denied", 5},
        {EROFS, inFolder, "File access denied", 5},
        {ENOSPC, inFolder, "I/O error 28", 28},
        {EBUSY, inFolder, "I/O error 16", 16},
        {EIO, inFolder, "I/O error 5", 5},
    };
    for (const auto& c : cases) {
        const EInOutError e = InOutError(c.err, c.path);
        EXPECT_EQ(e.Message(), c.message) << c.err;
        EXPECT_EQ(e.ErrorCode, c.code) << c.err;
    }
}

TEST_F(TextFileTest, LinkIsFollowed) {
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    WriteRaw(Path("real/report.txt"), "old");
    ASSERT_EQ(symlink("real/report.txt", Path("link.txt").c_str()), 0);
    Save(Path("link.txt"), {"new"});
    struct stat st {};
    ASSERT_EQ(lstat(Path("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Read(Path("real/report.txt")), "new\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("real")), fs::directory_iterator()), 1);
}

// A pipe (or a device) is written into, never replaced by a regular file.
TEST_F(TextFileTest, PipeIsWrittenInPlace) {
    const std::string path = Path("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    std::string received;
    std::thread reader([&] { received = Read(path); });
    Save(path, {"one", ""});
    reader.join();
    EXPECT_EQ(received, "one\r\n\r\n");
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Entries(), std::vector<std::string>{"pipe"});
}

// Root passes every permission check, so the refusals are tried as "nobody"
// in a child process; the exit status tells what the child saw.
enum TChildOutcome { kDenied = 0, kNoError = 1, kOtherError = 2, kCannotDropRoot = 77 };

int TryAsUnprivileged(const std::string& path) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            const uid_t uid = nobody ? nobody->pw_uid : 65534;
            const gid_t gid = nobody ? nobody->pw_gid : 65534;
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(kCannotDropRoot);
        }
        try {
            TTextFileWriter w(path);
            _exit(kNoError);
        } catch (const EInOutError& e) {
            _exit(e.Message() == "File access denied" && e.ErrorCode == 5 ? kDenied : kOtherError);
        } catch (...) {
            _exit(kOtherError);
        }
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(TextFileTest, AccessDenied) {
    ASSERT_EQ(chmod(FDir.c_str(), 0755), 0);
    const std::string readOnlyFolder = Path("read-only");
    ASSERT_EQ(mkdir(readOnlyFolder.c_str(), 0555), 0);
    const std::string openFolder = Path("open");
    ASSERT_EQ(mkdir(openFolder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(openFolder.c_str(), 0777), 0);
    const std::string readOnlyFile = openFolder + "/kept.txt";
    WriteRaw(readOnlyFile, "kept");
    ASSERT_EQ(chmod(readOnlyFile.c_str(), 0444), 0);

    for (const std::string& path : {readOnlyFolder + "/report.txt", readOnlyFile}) {
        const int outcome = TryAsUnprivileged(path);
        if (outcome == kCannotDropRoot)
            GTEST_SKIP() << "running as root and cannot switch to user nobody, so no way to be refused";
        EXPECT_EQ(outcome, kDenied) << path;
    }
    EXPECT_TRUE(fs::is_empty(readOnlyFolder));
    EXPECT_EQ(Read(readOnlyFile), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(openFolder), fs::directory_iterator()), 1);
}

}  // namespace
