// Saving text files: exact bytes, the replaced file kept safe, error messages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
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

// Checks that text files are saved with exact bytes, and that a save that is abandoned or fails
// leaves the target as it was. Each test gets a temporary folder of its own and builds names in it
// with Path. A save constructs a writer on the target, writes lines and calls Commit, which puts
// the text in place; a writer destroyed without Commit abandons the save. The tests then look at
// bytes, mode, identity and the folder's entries, the last to find temporary files left behind.
// Cases that depend on permissions run in a child process that gives up root.
class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
        // finished name is then read from the same one.
        std::string templ = (fs::temp_directory_path() / "rtl-textfile-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        FDir = templ;
    }
    void TearDown() override {
        // Gives the owner full access back before removing: entries cannot be deleted from a
        // folder that is closed for writing, such as the 0555 ones some tests make.
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(FDir, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(FDir, ec);
    }

    std::string Path(const std::string& name) const { return FDir + "/" + name; }

    // Binary mode keeps CR LF as it is on disk. A missing file reads as an empty string, so an
    // empty result alone does not prove that the file exists.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteRaw(const std::string& path, const std::string& bytes) {
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before the next step.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Sorted, because a directory is listed in no particular order and the tests compare whole
    // lists.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(FDir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Follows links and drops the file type bits, leaving the permissions together with the set-id
    // and sticky bits.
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
    // The name is reused, so the first case creates the file and the later ones replace it.
    // Without lines the file must still come into being, which Entries shows.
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
        // Line lengths and letters vary, so a lost, repeated or swapped block shows up. The file
        // comes to about 3.4 million bytes.
        lines.push_back(std::to_string(i) + std::string(163, static_cast<char>('A' + i % 26)));
        expected += lines.back() + "\r\n";
    }
    Save(Path("big.txt"), lines);
    EXPECT_EQ(Read(Path("big.txt")), expected);
}

TEST_F(TextFileTest, NewFileTakesTheUmask) {
    // The umask belongs to the whole process, so it is put back before anything is checked. A new
    // file starts from 0666, and taking 027 away leaves 0640.
    const mode_t old = umask(027);
    Save(Path("new.txt"), {"x"});
    umask(old);
    EXPECT_EQ(Mode(Path("new.txt")), 0640u);
}

TEST_F(TextFileTest, ReplacingKeepsTheOldMode) {
    for (unsigned mode : {0604u, 0640u, 0600u, 0666u}) {
        const std::string path = Path("old.txt");
        WriteRaw(path, "old contents\r\n");
        // Set explicitly, since the umask already cut the mode the file was created with. It
        // matters again for the save: under a umask of 022 a replacement made with 0666 would end
        // up as 0644.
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
        // At 36 bytes a line this is about a million bytes, more than a buffer would hold back, so
        // the text really goes to disk before the writer is dropped.
        for (int i = 0; i < 30000; ++i) w.WriteLine("line that never reaches the target");
        EXPECT_EQ(Entries().size(), 2u);  // the target and the file being written
    }
    EXPECT_EQ(Read(path), "old contents\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"old.txt"});
}

TEST_F(TextFileTest, FailedCommitLeavesTargetAndNoTemporaryFile) {
    const std::string path = Path("out.txt");
    // The target does not exist yet, so the constructor succeeds and the trouble appears only at
    // Commit.
    TTextFileWriter w(path);
    w.WriteLine("abc");
    // Something else took the name meanwhile: a folder that must stay as it is.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    WriteRaw(path + "/inside.txt", "kept");
    // A file cannot be renamed onto a folder; the system answers EISDIR, which is 21 on Linux.
    ExpectIoError([&] { w.Commit(); }, "I/O error 21", EISDIR);
    // The writer is still alive here, so the failed Commit itself has to remove the temporary file
    // and not leave that to the destructor.
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(Read(path + "/inside.txt"), "kept");
    // Nothing is left to write to.
    ExpectIoError([&] { w.WriteLine("x"); }, "I/O error 9", EBADF);
}

// Bad targets are refused in the constructor, before any line is written. A missing folder and a
// plain file used as a folder give the same message, and a folder as target keeps the system's own
// error number. The final listing shows that the refusals left nothing behind.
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
        // Calls the translation directly, so that errors which are hard to provoke can be tried.
        // ENOENT is split by the path: code 2 when its folder exists, 3 when it does not. Numbers
        // without a message of their own pass through, so code 5 can mean a denied access or EIO,
        // and the message tells which.
        const EInOutError e = InOutError(c.err, c.path);
        EXPECT_EQ(e.Message(), c.message) << c.err;
        EXPECT_EQ(e.ErrorCode, c.code) << c.err;
    }
}

TEST_F(TextFileTest, LinkIsFollowed) {
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    WriteRaw(Path("real/report.txt"), "old");
    // A relative link is resolved from the folder that holds it, here FDir.
    ASSERT_EQ(symlink("real/report.txt", Path("link.txt").c_str()), 0);
    Save(Path("link.txt"), {"new"});
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and miss that the link had been
    // replaced by a regular file.
    ASSERT_EQ(lstat(Path("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Read(Path("real/report.txt")), "new\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("real")), fs::directory_iterator()), 1);
}

// A pipe (or a device) is written into, never replaced by a regular file.
TEST_F(TextFileTest, PipeIsWrittenInPlace) {
    const std::string path = Path("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    // The reader is there first: the save never waits for one.
    const int readEnd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    // Must come after the read end is open, because a pipe without a reader is refused.
    TTextFileWriter w(path);
    // The read end was opened without blocking so that the open returned before a writer existed.
    // Now reads must block, or the thread would take a moment without data for the end and stop
    // early.
    ASSERT_EQ(fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) & ~O_NONBLOCK), 0);
    std::string received;
    std::thread reader([&] {
        char buf[256];
        for (ssize_t n; (n = read(readEnd, buf, sizeof buf)) > 0;) received.append(buf, static_cast<size_t>(n));
        close(readEnd);
    });
    w.WriteLine("one");
    w.WriteLine("");
    w.Commit();
    // The reader stops when the last write end is closed. The writer object is still alive, so
    // Commit has to close the pipe, otherwise this join would wait for good.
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

uid_t NobodyUid() {
    const passwd* nobody = getpwnam("nobody");
    // 65534 is the number Linux systems customarily give to nobody, used when the user database
    // has no such entry.
    return nobody ? nobody->pw_uid : 65534;
}
gid_t NobodyGid() {
    const passwd* nobody = getpwnam("nobody");
    return nobody ? nobody->pw_gid : 65534;
}

// Runs step in a child process, as nobody when this one is root; the
// step's outcome, or -1 when the child did not end by itself in time
// (a save that blocks).
int InChild(const std::function<TChildOutcome()>& step) {
    const pid_t pid = fork();
    if (pid == 0) {
        // A step that blocks is ended by the alarm signal after 30 seconds. The child then did not
        // exit by itself, and the parent returns -1.
        alarm(30);
        // The order matters: groups first, then the group, the user last. Once setuid has given up
        // root, the process may no longer change its groups.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(NobodyGid()) != 0 || setuid(NobodyUid()) != 0))
            _exit(kCannotDropRoot);
        try {
            // _exit ends the child without running the exit handlers or flushing the output
            // buffers it copied from the parent. Only the status gets back, so a GoogleTest
            // failure recorded in here would be lost.
            _exit(step());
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

// Only constructs the writer: the refusal has to come at that point. If it does not come, nothing
// is committed and the result is kNoError.
int TryAsUnprivileged(const std::string& path) {
    return InChild([&] {
        TTextFileWriter w(path);
        return kNoError;
    });
}

TEST_F(TextFileTest, AccessDenied) {
    // mkdtemp makes the folder with mode 0700. Without this, nobody could not even enter it, and
    // the refusals would come for the wrong reason.
    ASSERT_EQ(chmod(FDir.c_str(), 0755), 0);
    const std::string readOnlyFolder = Path("read-only");
    ASSERT_EQ(mkdir(readOnlyFolder.c_str(), 0555), 0);
    const std::string openFolder = Path("open");
    ASSERT_EQ(mkdir(openFolder.c_str(), 0777), 0);
    // The mode given to mkdir is cut by the umask, so it is set again in full.
    ASSERT_EQ(chmod(openFolder.c_str(), 0777), 0);
    const std::string readOnlyFile = openFolder + "/kept.txt";
    WriteRaw(readOnlyFile, "kept");
    ASSERT_EQ(chmod(readOnlyFile.c_str(), 0444), 0);

    // The second path is the subtle one: its folder is open, so a rename could replace the
    // read-only file. The save must respect the file's own mode and refuse.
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

// Where a rename would give the file another identity, the file itself is
// written: the folder closed to this user, a file of another owner.
TEST_F(TextFileTest, FileWrittenInPlaceWhereARenameWouldChangeIt) {
    ASSERT_EQ(chmod(FDir.c_str(), 0755), 0);
    const struct {
        const char* what;
        mode_t folderMode;
        bool otherOwner;  // the saving user is not the file's owner
    } cases[] = {
        {"a writable file in a folder the user may not write", 0555, false},
        {"a writable file of another owner in an open folder", 0777, true},
    };
    // Root saves as nobody, so the files are another user's.
    const bool root = geteuid() == 0;
    bool skipped = false;
    for (const auto& c : cases) {
        // Only root can arrange this case: the parent makes the file as root and the child saves
        // as nobody.
        if (c.otherOwner && !root) {
            skipped = true;
            continue;
        }
        // The mode is printed in decimal, so 0555 gives "f365" and 0777 gives "f511"; it only has
        // to keep the folders apart.
        const std::string folder = Path(std::string("f") + std::to_string(c.folderMode));
        // Opened to its owner first so that the file can be put in, and given its real mode only
        // afterwards.
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string path = folder + "/report.txt";
        WriteRaw(path, "old contents\r\n");
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);

        const int outcome = InChild([&] {
            Save(path, {"new"});
            return kNoError;
        });
        if (outcome == kCannotDropRoot) GTEST_SKIP() << "cannot switch to user nobody";
        EXPECT_EQ(outcome, kNoError) << c.what;
        EXPECT_EQ(Read(path), "new\r\n") << c.what;
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        // The same inode number proves that the file itself was written; a file renamed into place
        // would bring a number and an owner of its own.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
        EXPECT_EQ(after.st_gid, before.st_gid) << c.what;
        EXPECT_EQ(Mode(path), 0666u) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << c.what;
    }
    if (skipped) GTEST_SKIP() << "not root: a file of another owner cannot be made, so that case was not tried";
}

// A replaced file keeps its other names, its owner and group and its
// extended attributes.
TEST_F(TextFileTest, ReplacedFileKeepsItsIdentity) {
    const std::string path = Path("report.txt");
    WriteRaw(path, "old contents\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    // A second hard link. A rename would move only one name to the new file and leave the other
    // with the old text.
    ASSERT_EQ(link(path.c_str(), Path("second-name.txt").c_str()), 0);
    // Only root can give a file away. Without root the remaining checks still run, and the test is
    // reported as skipped at the end.
    const bool owned = geteuid() == 0 && chown(path.c_str(), NobodyUid(), NobodyGid()) == 0;
    const std::string value = "kept value";
    const bool attributes = setxattr(path.c_str(), "user.vemtrix", value.data(), value.size(), 0) == 0;
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    struct stat after {};
    // Compares against the state taken before the first save and leaves the fresh stat result in
    // "after", which the checks following each call go on using.
    const auto expectKept = [&](const char* what) {
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, before.st_uid) << what;
        EXPECT_EQ(after.st_gid, before.st_gid) << what;
        EXPECT_EQ(Mode(path), 0640u) << what;
        if (!attributes) return;
        // Zeroed and larger than the value, so the text ends in a zero byte although getxattr adds
        // none.
        char got[64] = {};
        EXPECT_EQ(getxattr(path.c_str(), "user.vemtrix", got, sizeof got), static_cast<ssize_t>(value.size())) << what;
        EXPECT_EQ(std::string(got), value) << what;
    };

    Save(path, {"new"});
    EXPECT_EQ(Read(path), "new\r\n");
    EXPECT_EQ(Read(Path("second-name.txt")), "new\r\n") << "the other name sees the new text";
    expectKept("with a second name");
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"report.txt", "second-name.txt"}));

    // The same without the second name: renamed over, nothing lost either.
    ASSERT_EQ(unlink(Path("second-name.txt").c_str()), 0);
    Save(path, {"newer"});
    EXPECT_EQ(Read(path), "newer\r\n");
    expectKept("renamed over");
    // The old file still exists while the new one is being written, so the two cannot have the
    // same inode number.
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file put in the old one's place";
    EXPECT_EQ(Entries(), std::vector<std::string>{"report.txt"});

    if (!owned) GTEST_SKIP() << "not root: the owner of another user's file was not tried";
    if (!attributes) GTEST_SKIP() << "this file system takes no user extended attributes: they were not tried";
}

// A file written in place is emptied only when the new text is complete.
TEST_F(TextFileTest, AbandonedSaveInPlaceLeavesTheOldText) {
    const std::string path = Path("report.txt");
    WriteRaw(path, "old contents\r\n");
    // The second name forces the save to write the file in place. With a single name it would be a
    // rename, where the old text is out of reach anyway.
    ASSERT_EQ(link(path.c_str(), Path("second-name.txt").c_str()), 0);
    {
        TTextFileWriter w(path);
        for (int i = 0; i < 30000; ++i) w.WriteLine("line that never reaches the target");
    }
    EXPECT_EQ(Read(path), "old contents\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"report.txt", "second-name.txt"}));
}

// A link names the file that is written, also one that does not exist yet.
TEST_F(TextFileTest, DanglingLinkGetsTheFileItNames) {
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("links").c_str(), 0755), 0);
    const struct {
        const char* link;
        const char* names;
        const char* created;
    } cases[] = {
        {"links/a.txt", "../real/a.txt", "real/a.txt"},
        {"b.txt", "links/b-step.txt", "real/b.txt"},  // through a second link
        {"c.txt", nullptr, "real/c.txt"},             // an absolute one
    };
    // Resolved from the folder of this link, "links", it leads to real/b.txt. Taken from the
    // folder of b.txt, where the chain starts, it would point outside the test folder.
    ASSERT_EQ(symlink("../real/b.txt", Path("links/b-step.txt").c_str()), 0);
    for (const auto& c : cases) {
        // An absolute link needs the name of the temporary folder, which is known only at run
        // time, so the table holds a null for it.
        const std::string names = c.names ? c.names : Path(c.created);
        ASSERT_EQ(symlink(names.c_str(), Path(c.link).c_str()), 0);
        Save(Path(c.link), {"new"});
        struct stat st {};
        ASSERT_EQ(lstat(Path(c.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.link << " stays a link";
        EXPECT_EQ(Read(Path(c.created)), "new\r\n") << c.link;
    }
    // One file for each link and no temporary files beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("real")), fs::directory_iterator()), 3);

    ASSERT_EQ(symlink("loop-b", Path("loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", Path("loop-b").c_str()), 0);
    // Following the two links never ends, and the system's limit gives ELOOP, 40 on Linux.
    ExpectIoError([&] { TTextFileWriter w(Path("loop-a")); }, "I/O error 40", ELOOP);
    ASSERT_EQ(symlink("no-such-folder/x.txt", Path("to-nowhere").c_str()), 0);
    ExpectIoError([&] { TTextFileWriter w(Path("to-nowhere")); }, "Invalid filename", 3);
}

// A target that is no regular file never holds the save up: a pipe nobody
// reads is refused at once, a device is written to.
TEST_F(TextFileTest, TargetsThatAreNoFilesNeverBlock) {
    ASSERT_EQ(chmod(FDir.c_str(), 0755), 0);
    const std::string pipe = Path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    // Open to everybody despite the umask, so that the child is not refused for lack of
    // permission.
    ASSERT_EQ(chmod(pipe.c_str(), 0666), 0);
    // Runs in a child because a save that blocks could not be stopped from within the test; the
    // alarm in InChild ends it.
    const int outcome = InChild([&] {
        try {
            Save(pipe, {"x"});
        } catch (const EInOutError& e) {
            // Caught here, since InChild knows only the access error and would report this one as
            // kOtherError. kDenied stands for the expected refusal: ENXIO, 6 on Linux, is what
            // opening a pipe without a reader gives when the open may not block.
            return e.Message() == "I/O error 6" && e.ErrorCode == ENXIO ? kDenied : kOtherError;
        }
        return kNoError;
    });
    if (outcome == kCannotDropRoot) GTEST_SKIP() << "cannot switch to user nobody";
    EXPECT_EQ(outcome, kDenied) << "-1: the save blocked on the pipe; 1: it succeeded; 2: another error";
    struct stat st {};
    ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    ASSERT_EQ(symlink("/dev/null", Path("null").c_str()), 0);
    Save(Path("null"), {"x"});
    ASSERT_EQ(stat("/dev/null", &st), 0);
    // Still a character device: a save by rename, run as root, would have put a regular file in
    // its place.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"null", "pipe"}));
}

}  // namespace
