// Saving the report onto a file system that fills up: the error box, the
// window stays open, and the file that was to be replaced is untouched.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest/QTest>
#include <QWidget>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "faults/FaultsSupport.h"

using namespace faults;

namespace {

std::string ReadFile(const std::string& path) {
    // Binary mode keeps "\r\n" as it is. A file that can't be opened reads as an empty string,
    // which a comparison with the old text would catch.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> Entries(const std::string& dir) {
    // A set makes two listings comparable whatever order readdir gives. A folder that can't be
    // opened gives an empty set.
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// A small tmpfs of its own, unmounted when the test ends.
class TSmallFileSystem {
public:
    TSmallFileSystem() {
        const char* base = std::getenv("VEMTRIX_TEST_DIR");
        std::string tmpl = std::string(base != nullptr && *base ? base : "/tmp") + "/faults-full.XXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr) {
            FError = std::string("mkdtemp: ") + std::strerror(errno);
            return;
        }
        FPath = tmpl;
        // The limit of 64k is 65536 bytes. When the mount fails, FPath stays set so that the
        // destructor still removes the folder.
        if (mount("tmpfs", FPath.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k,mode=0755") != 0) {
            FError = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
            return;
        }
        FMounted = true;
    }
    ~TSmallFileSystem() {
        // A plain unmount fails while a file there is open; the lazy one then detaches it anyway.
        // rmdir comes after, since a mount point can't be removed.
        if (FMounted && umount2(FPath.c_str(), 0) != 0) umount2(FPath.c_str(), MNT_DETACH);
        if (!FPath.empty()) rmdir(FPath.c_str());
    }
    bool Mounted() const { return FMounted; }
    const std::string& Error() const { return FError; }
    const std::string& Path() const { return FPath; }

    // Fills the file system with one file, then gives back free bytes of it.
    bool FillLeaving(const std::string& name, off_t free) {
        const int fd = open((FPath + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const std::string page(4096, 'x');
        off_t size = 0;
        for (;;) {
            const ssize_t n = write(fd, page.data(), page.size());
            if (n <= 0) break;
            size += n;
        }
        // errno is still that of the failed write, and close might change it, so it is tested
        // first. If 61440 bytes went in and free is 8192, the file is cut to 53248. A size not
        // above free fails, as nothing would be left to cut from.
        const bool ok = errno == ENOSPC && size > free && ftruncate(fd, size - free) == 0;
        close(fd);
        return ok;
    }

private:
    std::string FPath, FError;
    bool FMounted = false;
};

TEST(FullDiskTest, SavingOntoAFullFileSystemKeepsTheOldFileAndTheWindow) {
    // A skip, not a failure: without root, or where mounting is refused, the case can't be set up.
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    TSmallFileSystem fs;
    if (!fs.Mounted()) GTEST_SKIP() << fs.Error();
    TAbortingWatchdog watchdog(60, "FullDiskTest");

    const std::string target = fs.Path() + "/raport.txt";
    const std::string old = "poprzedni raport\r\n";
    // Written before the disk is filled, and the temporary stream closes at the end of this
    // statement, so the old report has its room.
    std::ofstream(target, std::ios::binary) << old;
    ASSERT_TRUE(fs.FillLeaving("zapchaj", 8192));
    const std::set<std::string> before = Entries(fs.Path());
    ASSERT_EQ(before, (std::set<std::string>{"raport.txt", "zapchaj"}));

    TRun run;
    run.OnDialog = [](QWidget* dialog, int) { FillDialog(dialog, "2024", 1); };
    // The steps below write to these locals by reference while RunAnaliza blocks, and they are
    // checked after it returns.
    bool openAfterTheBox = false;
    std::string targetAfterTheBox;
    std::set<std::string> entriesAfterTheBox;
    run.OnWindow = [&](QWidget* window, int visit) {
        if (visit == 0) {
            // The user pastes a long text below the report: far more than the room left.
            auto* view = window->findChild<QPlainTextEdit*>("RichEdit");
            ASSERT_NE(view, nullptr);
            view->moveCursor(QTextCursor::End);
            // 99 dashes and a newline, 2000 times, are 200000 characters, more than the whole
            // 65536-byte file system, so replacing the old file in place couldn't make room
            // either.
            view->insertPlainText(QString(99, QChar('-')).append('\n').repeated(2000).prepend('\n'));
            Press(window, "SpeedButton2");
            return;
        }
        // The second visit comes after the error box is answered. The state is recorded here,
        // before the button ends the window.
        openAfterTheBox = window->isVisible();
        targetAfterTheBox = ReadFile(target);
        entriesAfterTheBox = Entries(fs.Path());
        Press(window, "BitBtn1");
    };
    run.OnSaveDialog = [&](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(target));
        // Return in the name field accepts the dialog with the full path just set.
        QTest::keyClick(name, Qt::Key_Return);
    };

    EXPECT_EQ(RunAnaliza(run, Env("VEMTRIX_TEST_REPORT_FDB"), Env("VEMTRIX_TEST_USER"), ""), "");
    // 28 is ENOSPC on Linux. The exact list also means that no other box, such as a question about
    // replacing the file, came up.
    EXPECT_EQ(run.Boxes, (std::vector<std::string>{"I/O error 28"}));
    EXPECT_EQ(run.WindowVisits, 2);
    EXPECT_TRUE(openAfterTheBox);
    EXPECT_EQ(targetAfterTheBox, old);
    EXPECT_EQ(entriesAfterTheBox, before) << "no partial or temporary file is left";
    // Checked again after the run, since closing the window could also have touched the files.
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(Entries(fs.Path()), before);
}

}  // namespace
