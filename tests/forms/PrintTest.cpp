#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "forms/FormsFixture.h"
#include "forms/UWynikF.h"
#include "platform/rtl/CodePage.h"
#include "ui/ModalDriver.h"

using namespace testing_ui;

namespace {

// The folder that scripts/cups-test uses.
std::string CupsDir() {
    if (const char* d = std::getenv("VEMTRIX_CUPS_DIR")) return d;
    if (const char* d = std::getenv("VEMTRIX_TEST_DIR")) return std::string(d) + "/vemtrix-cups";
    return "/tmp/vemtrix-cups";
}

const char* kNoPrinter = "VEMTRIX_TEST_NO_PRINTER";

std::string Socket(bool empty) { return CupsDir() + (empty ? "/empty/cups.sock" : "/cups.sock"); }

// This program's CUPS client talks to the test scheduler; set before
// anything asks for a printer, since the client reads it once.
const bool kServerSet = [] {
    setenv("CUPS_SERVER", Socket(std::getenv(kNoPrinter) != nullptr).c_str(), 1);
    return true;
}();

std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool CupsReachable(std::string& why) {
    const std::string out = RunCommand("lpstat -h '" + Socket(false) + "' -r -d");
    if (out.find("scheduler is running") == std::string::npos) {
        why = "no CUPS scheduler at " + Socket(false) + " (scripts/cups-test start)";
        return false;
    }
    if (out.find("destination: PDF") == std::string::npos) {
        why = "the test scheduler's default destination is not PDF";
        return false;
    }
    return true;
}

bool CupsRequired() {
    const char* v = std::getenv("VEMTRIX_TEST_CUPS");
    return v != nullptr && std::string(v) == "1";
}

#define REQUIRE_CUPS()                                  \
    do {                                                \
        std::string why_;                               \
        if (!CupsReachable(why_)) {                     \
            if (CupsRequired()) FAIL() << why_;         \
            GTEST_SKIP() << why_;                       \
        }                                               \
    } while (0)

// The highest job number the scheduler has seen, 0 for none.
int LastJob(bool empty = false) {
    const std::string out = RunCommand("lpstat -h '" + Socket(empty) + "' -W all -o");
    int last = 0;
    std::istringstream lines(out);
    std::string line;
    // "PDF-12   root   1024   date"
    while (std::getline(lines, line)) {
        const std::size_t dash = line.find('-'), blank = line.find(' ');
        if (dash == std::string::npos || blank == std::string::npos || dash > blank) continue;
        last = std::max(last, std::atoi(line.substr(dash + 1, blank - dash - 1).c_str()));
    }
    return last;
}

std::string ReadFile(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// The scheduler's page log names every finished job:
// "PDF root <id> [<date>] total <pages> <billing> <host> <name> <media> <sides>".
std::string JobName(int id) {
    std::istringstream lines(ReadFile(CupsDir() + "/log/page_log"));
    std::string line, name;
    const std::string head = "PDF root " + std::to_string(id) + " [";
    while (std::getline(lines, line)) {
        if (line.rfind(head, 0) != 0) continue;
        std::size_t p = line.find("] total ");
        for (int field = 0; field < 5 && p != std::string::npos; ++field) p = line.find(' ', p + 1);
        std::size_t end = line.size();
        for (int field = 0; field < 2 && end != std::string::npos; ++field) end = line.rfind(' ', end - 1);
        if (p != std::string::npos && end != std::string::npos && end > p) name = line.substr(p + 1, end - p - 1);
    }
    return name;
}

struct TJob {
    int Id = 0;
    std::string Name;  // as the scheduler's job history has it
    std::string Pdf;
};

// Waits (at most a minute) for the job after `after` to be done and its PDF written.
TJob WaitForJob(int after) {
    TJob job;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const int last = LastJob();
        if (last > after) {
            job.Id = after + 1;
            const std::string done = RunCommand("lpstat -h '" + Socket(false) + "' -W completed -o");
            const std::string pdf =
                RunCommand("ls " + CupsDir() + "/pdf/ | grep -- '-job_" + std::to_string(job.Id) + "\\.pdf$'");
            if (done.find("PDF-" + std::to_string(job.Id) + " ") != std::string::npos && !pdf.empty()) {
                job.Pdf = CupsDir() + "/pdf/" + pdf.substr(0, pdf.find('\n'));
                job.Name = JobName(job.Id);
                // cups-pdf renames its file once it is complete.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return job;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ADD_FAILURE() << "no finished job after job " << after << " within a minute";
    return job;
}

int Pages(const std::string& pdf) {
    const std::string info = RunCommand("pdfinfo '" + pdf + "'");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string Text(const std::string& pdf) { return RunCommand("pdftotext -layout '" + pdf + "' -"); }

std::string WithoutBlanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\f' && c != '\t') out += c;
    return out;
}

struct TPrinted {
    int Boxes = 0;
    std::string BoxText, BoxCaption;
    bool OpenAfter = false;
};

// Shows the window and presses the print button once.
TPrinted PrintFromWindow(TWynikF& w, const std::function<void(QWidget*)>& before = {}) {
    TPrinted p;
    OnNextModal(nullptr, [&](QWidget* win) {
        if (before) before(win);
        TBoxCatcher boxes;
        QTest::mouseClick(Child<QToolButton>(win, "SpeedButton1"), Qt::LeftButton);
        p.Boxes = boxes.Count;
        p.BoxText = boxes.Text;
        p.BoxCaption = boxes.Caption;
        p.OpenAfter = TopModal() == win && win->isVisible();
        QTest::mouseClick(Child<QPushButton>(win, "BitBtn1"), Qt::LeftButton);
    });
    EXPECT_EQ(w.ShowModal(), ui::mrOk);
    return p;
}

std::unique_ptr<TWynikF> NewWindow() {
    testing_forms::DMBase();
    return std::make_unique<TWynikF>(nullptr);
}

}  // namespace

TEST(Print, TheJobIsNamedAfterTheYearAndTheQuarter) {
    REQUIRE_CUPS();
    TWatchdog watchdog(200);
    struct TCase {
        const char* year;
        const char* quarter;
        const char* title;
    };
    const TCase cases[] = {
        {"2024", "II", "Wykaz budynków i lokali utworzonych i usuniętych w 2024 roku II kwartale"},
        {" 2024", "IV", "Wykaz budynków i lokali utworzonych i usuniętych w  2024 roku IV kwartale"},
        {"$7E8", "III", "Wykaz budynków i lokali utworzonych i usuniętych w $7E8 roku III kwartale"},
    };
    for (const TCase& c : cases) {
        auto w = NewWindow();
        w->FRok = c.year;
        w->FKwartal = c.quarter;
        w->RichEdit->Lines().Add("Wykaz nowych budynk\xF3w");
        const int before = LastJob();
        const TPrinted p = PrintFromWindow(*w);
        EXPECT_EQ(p.Boxes, 0) << p.BoxText;
        const TJob job = WaitForJob(before);
        EXPECT_EQ(job.Name, c.title);
        EXPECT_EQ(Pages(job.Pdf), 1) << job.Pdf;
        const std::string text = Text(job.Pdf);
        EXPECT_NE(text.find("Wykaz nowych budynk"), std::string::npos) << text;
        EXPECT_EQ(text.find("kwartale"), std::string::npos) << "the title is not printed on the page";
    }
}

TEST(Print, ALongReportWithWideLinesIsPrintedWholePageByPage) {
    REQUIRE_CUPS();
    TWatchdog watchdog(200);
    auto w = NewWindow();
    w->FRok = "2024";
    w->FKwartal = "II";
    const int n = 300;
    std::vector<std::string> wide;
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 3) {
            // Wider than any page: it wraps, and every character of it is printed.
            std::string line = "W" + std::to_string(i) + ":";
            for (int k = 0; line.size() < 260; ++k) line += std::to_string(k % 10) + (k % 7 == 0 ? "|" : "");
            line += ":END" + std::to_string(i);
            wide.push_back(line);
            w->RichEdit->Lines().Add(line);
        } else {
            w->RichEdit->Lines().Add("linia " + std::to_string(i) + " budynek \xA3\xF3" "d\x9F");
        }
    }
    std::string secondPrint;
    const int before = LastJob();
    const TPrinted p = PrintFromWindow(*w, [&](QWidget*) {
        // A print started while the first is being sent fails, and the first goes on.
        QTimer::singleShot(0, [&] {
            try {
                w->RichEdit->Print("second");
            } catch (const rtl::Exception& e) {
                secondPrint = e.Message();
            }
        });
    });
    EXPECT_EQ(p.Boxes, 0) << p.BoxText;
    EXPECT_EQ(secondPrint, "Printing in progress");
    const TJob job = WaitForJob(before);
    EXPECT_EQ(LastJob(), before + 1) << "one job only";
    const int pages = Pages(job.Pdf);
    EXPECT_GE(pages, 3) << job.Pdf;
    EXPECT_LE(pages, 12) << job.Pdf;
    const std::string text = WithoutBlanks(Text(job.Pdf));
    for (const std::string& line : wide) EXPECT_NE(text.find(WithoutBlanks(line)), std::string::npos) << line;
    // Letters outside Latin-1 don't survive cups-pdf's conversion as text; the ASCII ones do.
    EXPECT_NE(text.find("linia0budynek"), std::string::npos);
    EXPECT_NE(text.find("linia" + std::to_string(n - 1) + "budynek"), std::string::npos);
}

TEST(Print, AnEmptiedViewPrintsOneEmptyPage) {
    REQUIRE_CUPS();
    TWatchdog watchdog(100);
    auto w = NewWindow();
    w->FRok = "2024";
    w->FKwartal = "I";
    w->RichEdit->Lines().Add("do usuni\xEA" "cia");
    const int before = LastJob();
    const TPrinted p = PrintFromWindow(*w, [](QWidget* win) {
        auto* view = Child<QPlainTextEdit>(win, "RichEdit");
        view->setFocus();
        view->selectAll();
        QTest::keyClick(view, Qt::Key_Delete);
        EXPECT_TRUE(view->document()->isEmpty());
    });
    EXPECT_EQ(p.Boxes, 0) << p.BoxText;
    const TJob job = WaitForJob(before);
    EXPECT_EQ(Pages(job.Pdf), 1);
    EXPECT_EQ(WithoutBlanks(Text(job.Pdf)), "");
}

// Runs in a child process whose CUPS client talks to the scheduler without printers.
TEST(DISABLED_PrintChild, NoDefaultPrinter) {
    ASSERT_NE(std::getenv(kNoPrinter), nullptr);
    TWatchdog watchdog(60);
    auto w = NewWindow();
    w->RichEdit->Lines().Add("tekst");
    const TPrinted p = PrintFromWindow(*w);
    EXPECT_EQ(p.Boxes, 1);
    EXPECT_EQ(p.BoxText, "There is no default printer currently selected");
    EXPECT_EQ(p.BoxCaption, "test_forms");
    EXPECT_TRUE(p.OpenAfter);
}

TEST(Print, WithoutADefaultDestinationTheErrorIsShownAndNoJobStarts) {
    REQUIRE_CUPS();
    const std::string empty = RunCommand("lpstat -h '" + Socket(true) + "' -r -d");
    ASSERT_NE(empty.find("scheduler is running"), std::string::npos) << "the empty scheduler of scripts/cups-test";
    ASSERT_NE(empty.find("no system default destination"), std::string::npos) << empty;
    const int before = LastJob(), beforeEmpty = LastJob(true);
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(len, 0);
    self[len] = 0;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv(kNoPrinter, "1", 1);
        execl(self, self, "--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_PrintChild.NoDefaultPrinter",
              nullptr);
        _exit(77);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's output above";
    EXPECT_EQ(LastJob(), before);
    EXPECT_EQ(LastJob(true), beforeEmpty);
}
