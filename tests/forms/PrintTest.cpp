/*
 * Prints from the result window TWynikF to a CUPS scheduler set up for testing and examines the
 * PDF that comes out: job name, page count, text and ink. The scheduler's address is put into the
 * environment during static initialisation, before any test runs. A printing test checks that the
 * scheduler answers, fills the window, notes the highest job number, prints through
 * PrintFromWindow and then waits for the job after that number. Job numbers, default queue and
 * accepting state belong to the scheduler and outlast a test, so the tests cannot share it with
 * another program that prints, and they must put back what they change.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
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
#include "common/Child.h"
#include "common/ModalDriver.h"

using namespace testing_support;

namespace {

// The folder that scripts/cups-test uses.
std::string CupsDir() {
    // The more specific variable wins; the second one names a parent folder. Sockets, page log,
    // PDFs and the printer description are all looked up below the result.
    if (const char* d = std::getenv("VEMTRIX_CUPS_DIR")) return d;
    if (const char* d = std::getenv("VEMTRIX_TEST_DIR")) return std::string(d) + "/vemtrix-cups";
    return "/tmp/vemtrix-cups";
}

// This variable, when set, turns the whole program towards the scheduler without printers. It is
// meant for the child process alone.
const char* kNoPrinter = "VEMTRIX_TEST_NO_PRINTER";

std::string Socket(bool empty) { return CupsDir() + (empty ? "/empty/cups.sock" : "/cups.sock"); }

// This program's CUPS client talks to the test scheduler; set before
// anything asks for a printer, since the client reads it once.
const bool kServerSet = [] {
    // Runs before main, as part of initialising a namespace-scope constant; the final 1 replaces a
    // CUPS_SERVER the user may have set.
    setenv("CUPS_SERVER", Socket(std::getenv(kNoPrinter) != nullptr).c_str(), 1);
    return true;
}();

// Returns the standard output as raw bytes, so binary images come through as well. Error output
// and exit status are dropped: a command that fails or does not exist mostly shows as an empty
// string, and callers have to look for the text they need.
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

// Fills why only when it returns false.
bool CupsReachable(std::string& why) {
    const std::string out = RunCommand("lpstat -h '" + Socket(false) + "' -r -d");
    if (out.find("scheduler is running") == std::string::npos) {
        why = "no CUPS scheduler at " + Socket(false) + " (scripts/cups-test start)";
        return false;
    }
    // Tests print to the default destination and WaitForJob looks at the queue PDF unless told
    // otherwise, so the two must be the same.
    if (out.find("destination: PDF") == std::string::npos) {
        why = "the test scheduler's default destination is not PDF";
        return false;
    }
    return true;
}

// Only the exact value "1" turns a missing scheduler from a skipped test into a failed one.
bool CupsRequired() {
    const char* v = std::getenv("VEMTRIX_TEST_CUPS");
    return v != nullptr && std::string(v) == "1";
}

// FAIL and GTEST_SKIP return from the function they stand in. That is why this is a macro used
// directly in the test body: inside a helper function they would leave the helper and the test
// would go on.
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
    // "-W all" lists finished jobs too; without it the number would drop back once a job is done.
    const std::string out = RunCommand("lpstat -h '" + Socket(empty) + "' -W all -o");
    int last = 0;
    std::istringstream lines(out);
    std::string line;
    // "PDF-12   root   1024   date"
    while (std::getline(lines, line)) {
        // For "PDF-12   root" the dash is at 3 and the first blank at 6, so the two characters
        // from 4 on give 12. A line whose first word has no dash is passed over. The first dash
        // counts, so queue names must not contain one.
        const std::size_t dash = line.find('-'), blank = line.find(' ');
        if (dash == std::string::npos || blank == std::string::npos || dash > blank) continue;
        // The maximum is taken over all queues, since the scheduler numbers their jobs in one
        // sequence.
        last = std::max(last, std::atoi(line.substr(dash + 1, blank - dash - 1).c_str()));
    }
    return last;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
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
// "<queue> root <id> [<date>] total <pages> <billing> <host> <name> <media> <sides>".
std::string JobName(int id, const std::string& queue) {
    std::istringstream lines(ReadFile(CupsDir() + "/log/page_log"));
    std::string line, name;
    // The blank and bracket after the number keep job 1 from matching the lines of job 12.
    const std::string head = queue + " root " + std::to_string(id) + " [";
    while (std::getline(lines, line)) {
        if (line.rfind(head, 0) != 0) continue;
        std::size_t p = line.find("] total ");
        // The name may contain blanks, so it is cut out from both sides. From the bracket, five
        // steps pass the blanks before and after "total" and those after pages, billing and host;
        // p ends on the blank before the name.
        for (int field = 0; field < 5 && p != std::string::npos; ++field) p = line.find(' ', p + 1);
        std::size_t end = line.size();
        // Two steps back from the end pass sides and media, which leaves end on the blank after
        // the name.
        for (int field = 0; field < 2 && end != std::string::npos; ++field) end = line.rfind(' ', end - 1);
        if (p != std::string::npos && end != std::string::npos && end > p) name = line.substr(p + 1, end - p - 1);
    }
    return name;
}

// After a time-out Pdf and Name are empty, and Id is 0 if no new job was seen at all.
struct TJob {
    int Id = 0;
    std::string Name;  // as the scheduler's job history has it
    std::string Pdf;
};

// Waits (at most a minute) for the job after `after` to be done on the queue and its PDF written.
TJob WaitForJob(int after, const std::string& queue = "PDF") {
    TJob job;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const int last = LastJob();
        if (last > after) {
            // Takes the first job after the given number even if more have followed; tests that
            // allow only one job check LastJob themselves.
            job.Id = after + 1;
            const std::string done = RunCommand("lpstat -h '" + Socket(false) + "' -W completed -o");
            // The dash before "job_" and the escaped ".pdf" behind the number make the match
            // exact, so 1 does not find job 11. "--" is needed because the pattern itself begins
            // with a dash.
            const std::string pdf =
                RunCommand("ls " + CupsDir() + "/pdf/ | grep -- '-job_" + std::to_string(job.Id) + "\\.pdf$'");
            // Both are required: the job finished in the scheduler and its file present. The blank
            // after the number tells PDF-1 from PDF-12.
            if (done.find(queue + "-" + std::to_string(job.Id) + " ") != std::string::npos && !pdf.empty()) {
                job.Pdf = CupsDir() + "/pdf/" + pdf.substr(0, pdf.find('\n'));
                job.Name = JobName(job.Id, queue);
                // cups-pdf renames its file once it is complete.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return job;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Marks the test as failed but lets it go on; the empty path then yields -1 pages and no text.
    ADD_FAILURE() << "no finished job after job " << after << " within a minute";
    return job;
}

int Pages(const std::string& pdf) {
    const std::string info = RunCommand("pdfinfo '" + pdf + "'");
    const std::size_t at = info.find("Pages:");
    // 6 is the length of "Pages:", and atoi skips the blanks that follow. -1 tells an unreadable
    // PDF from a page count.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string Text(const std::string& pdf) { return RunCommand("pdftotext -layout '" + pdf + "' -"); }

// A wrapped line comes out of the PDF with breaks inside it. With blanks, line ends and form feeds
// gone it is one run again, provided that the text searched for is stripped in the same way.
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
        // Has to exist before the click, because an error box would otherwise hold up the click
        // with nobody to close it.
        TBoxCatcher boxes;
        QTest::mouseClick(Child<QToolButton>(win, "SpeedButton1"), Qt::LeftButton);
        p.Boxes = boxes.Count;
        p.BoxText = boxes.Text;
        p.BoxCaption = boxes.Caption;
        // Read before the next click, which closes the window in any case and gives the mrOk
        // expected below.
        p.OpenAfter = TopModal() == win && win->isVisible();
        QTest::mouseClick(Child<QPushButton>(win, "BitBtn1"), Qt::LeftButton);
    });
    EXPECT_EQ(w.ShowModal(), ui::mrOk);
    return p;
}

std::unique_ptr<TWynikF> NewWindow() {
    // The data module comes first, since the window's layout refers to its image list.
    testing_forms::DMBase();
    return std::make_unique<TWynikF>(nullptr);
}

// While it exists, the queue is this program's default destination: the
// CUPS client takes LPDEST before the scheduler's default at every look-up.
class TDefaultDestination {
public:
    explicit TDefaultDestination(const std::string& queue) {
        if (const char* old = std::getenv("LPDEST")) {
            // Remembers whether the variable existed at all: an unset LPDEST has to be unset
            // again, not left as an empty string.
            FHad = true;
            FOld = old;
        }
        setenv("LPDEST", queue.c_str(), 1);
    }
    ~TDefaultDestination() {
        if (FHad)
            setenv("LPDEST", FOld.c_str(), 1);
        else
            unsetenv("LPDEST");
    }

private:
    bool FHad = false;
    std::string FOld;
};

bool QueueExists(const std::string& queue) {
    // The blank after the name keeps a queue whose name merely begins the same from counting.
    return RunCommand("lpstat -h '" + Socket(false) + "' -p '" + queue + "'").find("printer " + queue + " ") !=
           std::string::npos;
}

// The queue refuses new jobs with that reason, as cupsreject makes it.
void Refuse(const std::string& queue, const std::string& reason) {
    EXPECT_EQ(std::system(("cupsreject -h '" + Socket(false) + "' -r '" + reason + "' '" + queue + "'").c_str()), 0);
}

// Takes jobs again when it goes, whatever the test did to the queue.
struct TAcceptsAgain {
    std::string Queue;
    ~TAcceptsAgain() { std::system(("cupsaccept -h '" + Socket(false) + "' '" + Queue + "'").c_str()); }
};

// The paper and the printable part of it, in points from the paper's
// top-left corner, as the printer description has them for its default size.
struct TPaper {
    double Width = 0, Height = 0;
    // Right and Bottom are positions measured from the left and top edge, not widths of margins.
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

bool ReadPaper(const std::string& ppd, TPaper& paper) {
    std::istringstream lines(ReadFile(ppd));
    std::string line, size;
    double area[4] = {0, 0, 0, 0}, dims[2] = {0, 0};
    bool haveArea = false, haveDims = false;
    // All lines are kept, because the default size must be known before its entries can be picked,
    // wherever they stand in the file.
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    // 23 is the length of "*DefaultImageableArea: ", so the size's name remains.
    for (const std::string& l : all)
        if (l.rfind("*DefaultImageableArea: ", 0) == 0) size = l.substr(23);
    if (size.empty()) return false;
    for (const std::string& l : all) {
        const std::size_t quote = l.find('"');
        if (quote == std::string::npos) continue;
        // The slash ends the size's name, so "A4" does not take the entry of a longer name such as
        // "A4Small".
        if (l.rfind("*ImageableArea " + size + "/", 0) == 0)
            haveArea = std::sscanf(l.c_str() + quote + 1, "%lf %lf %lf %lf", &area[0], &area[1], &area[2], &area[3]) == 4;
        if (l.rfind("*PaperDimension " + size + "/", 0) == 0)
            haveDims = std::sscanf(l.c_str() + quote + 1, "%lf %lf", &dims[0], &dims[1]) == 2;
    }
    if (!haveArea || !haveDims) return false;
    // The description counts from the bottom-left corner.
    paper = {dims[0], dims[1], area[0], dims[1] - area[3], area[2], dims[1] - area[1]};
    return true;
}

// Where a page has ink: the box around its dark pixels, in points from the
// top-left corner, rendered at a resolution of two pixels a point.
struct TInk {
    bool Any = false;
    double PageWidth = 0, PageHeight = 0;
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Any stays false and all numbers 0 if the page cannot be rendered or read. For a blank page Any
// is false too, but the page size is filled in.
TInk InkOf(const std::string& pdf, int page) {
    TInk ink;
    const std::string n = std::to_string(page);
    const std::string pgm = RunCommand("pdftoppm -r 144 -gray -f " + n + " -l " + n + " '" + pdf + "'");
    int width = 0, height = 0, maxval = 0, used = 0;
    // The header gives width, height and highest grey value; 255 means one byte per pixel. %n
    // stores the header's length and does not count as a result, hence 3.
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maxval, &used) != 3 || maxval != 255) return ink;
    // Exactly one white-space byte separates the header from the pixels.
    const std::size_t start = static_cast<std::size_t>(used) + 1;
    if (pgm.size() < start + static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return ink;
    ink.PageWidth = width / 2.0;
    ink.PageHeight = height / 2.0;
    // The box starts inside out, so the first dark pixel sets all four sides, and right stays -1
    // if there is none. Dark means a grey value below 160, which leaves out the pale edges of
    // smoothed letters.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (static_cast<unsigned char>(pgm[start + static_cast<std::size_t>(y) * width + x]) < 160) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return ink;
    ink.Any = true;
    ink.Left = left / 2.0;
    ink.Top = top / 2.0;
    // A pixel covers the span up to the next one: a single dark pixel at x = 10 gives Left 5.0 and
    // Right 5.5.
    ink.Right = (right + 1) / 2.0;
    ink.Bottom = (bottom + 1) / 2.0;
    return ink;
}

}  // namespace

// The title takes the year as text: " 2024" leaves two blanks in it and "$7E8" is not turned into
// a number.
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
        // Must be read before printing, as WaitForJob looks for the number right after it.
        const int before = LastJob();
        const TPrinted p = PrintFromWindow(*w);
        EXPECT_EQ(p.Boxes, 0) << p.BoxText;
        const TJob job = WaitForJob(before);
        EXPECT_EQ(job.Name, c.title);
        EXPECT_EQ(Pages(job.Pdf), 1) << job.Pdf;
        const std::string text = Text(job.Pdf);
        EXPECT_NE(text.find("Wykaz nowych budynk"), std::string::npos) << text;
        // "kwartale" occurs in the title but not in the report, so finding it would mean that the
        // title was printed as a heading.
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
            // Digits with a bar after every seventh, as in "W3:0|1234567|8901234|", up to at least
            // 260 characters. With no blanks inside, the line can be searched for as one piece.
            for (int k = 0; line.size() < 260; ++k) line += std::to_string(k % 10) + (k % 7 == 0 ? "|" : "");
            line += ":END" + std::to_string(i);
            wide.push_back(line);
            w->RichEdit->Lines().Add(line);
        } else {
            // The literal is split after \xF3 because the following d is a hexadecimal digit and
            // would be read as part of the escape.
            w->RichEdit->Lines().Add("linia " + std::to_string(i) + " budynek \xA3\xF3" "d\x9F");
        }
    }
    std::string secondPrint;
    const int before = LastJob();
    const TPrinted p = PrintFromWindow(*w, [&](QWidget*) {
        // A print started while the first is being sent fails, and the first goes on.
        QTimer::singleShot(0, [&] {
            // Caught right here, since an exception must not travel through Qt's event loop.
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
    // The print that failed must not have used up a job number.
    EXPECT_EQ(LastJob(), before + 1) << "one job only";
    const int pages = Pages(job.Pdf);
    // A range and not an exact count, since lines per page depend on font and paper.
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
        // Makes sure the key really emptied the view; otherwise the page checks below would be
        // about something else.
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
    // A failed print must leave the window open, so that the user can try again.
    EXPECT_TRUE(p.OpenAfter);
}

// Needs a second process because the server address is fixed at start-up: this one keeps talking
// to the scheduler with the PDF queue.
TEST(Print, WithoutADefaultDestinationTheErrorIsShownAndNoJobStarts) {
    REQUIRE_CUPS();
    const std::string empty = RunCommand("lpstat -h '" + Socket(true) + "' -r -d");
    ASSERT_NE(empty.find("scheduler is running"), std::string::npos) << "the empty scheduler of scripts/cups-test";
    ASSERT_NE(empty.find("no system default destination"), std::string::npos) << empty;
    // Both schedulers are watched, so a job that strayed to the other one would be noticed too.
    const int before = LastJob(), beforeEmpty = LastJob(true);
    TChild child(ThisProgram("DISABLED_PrintChild.NoDefaultPrinter"), {{kNoPrinter, std::string("1")}},
                 {.OwnOutput = false});
    const int status = child.Wait();
    // The exit status has a meaning only for a process that ended normally and not by a signal. A
    // GoogleTest program returns 0 when its tests passed.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's output above";
    EXPECT_EQ(LastJob(), before);
    EXPECT_EQ(LastJob(true), beforeEmpty);
}

TEST(Print, TheInkLiesInsideThePrintableAreaOfEveryPage) {
    REQUIRE_CUPS();
    if (!QueueExists("Margins")) {
        if (CupsRequired()) FAIL() << "no printer Margins at " << Socket(false) << " (scripts/cups-test start)";
        GTEST_SKIP() << "no printer Margins at " << Socket(false);
    }
    TPaper paper;
    ASSERT_TRUE(ReadPaper(CupsDir() + "/margins.ppd", paper));
    // Margins on all four sides are a precondition: on paper printable to its edge the checks
    // below could hardly fail.
    ASSERT_GT(paper.Left, 0);
    ASSERT_GT(paper.Top, 0);
    ASSERT_LT(paper.Right, paper.Width);
    ASSERT_LT(paper.Bottom, paper.Height);
    TWatchdog watchdog(200);
    // Has to live until the print is over, because the window prints to the default destination.
    TDefaultDestination margins("Margins");
    auto w = NewWindow();
    w->FRok = "2024";
    w->FKwartal = "III";
    // Ink from the first column on; every fifth line wider than the page.
    for (int i = 0; i < 200; ++i)
        w->RichEdit->Lines().Add(i % 5 == 0 ? std::string(300, 'W') : "WIERSZ " + std::to_string(i));
    const int before = LastJob();
    const TPrinted p = PrintFromWindow(*w);
    EXPECT_EQ(p.Boxes, 0) << p.BoxText;
    const TJob job = WaitForJob(before, "Margins");
    const int pages = Pages(job.Pdf);
    ASSERT_GE(pages, 2) << job.Pdf;
    double farRight = 0;
    // Half a point for the rendering's rounding.
    const double slack = 0.5;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page) + " of " + job.Pdf);
        const TInk ink = InkOf(job.Pdf, page);
        ASSERT_TRUE(ink.Any);
        EXPECT_NEAR(ink.PageWidth, paper.Width, 1);
        EXPECT_NEAR(ink.PageHeight, paper.Height, 1);
        EXPECT_GE(ink.Left, paper.Left - slack);
        EXPECT_GE(ink.Top, paper.Top - slack);
        EXPECT_LE(ink.Right, paper.Right + slack);
        EXPECT_LE(ink.Bottom, paper.Bottom + slack);
        // No margins of its own: the text begins at the printable area's corner
        // and fills it down to its last line.
        EXPECT_LT(ink.Left, paper.Left + 3);
        EXPECT_LT(ink.Top, paper.Top + 12);
        // The last page may end anywhere, so only the pages before it have to be filled to the
        // bottom.
        if (page < pages) {
            EXPECT_GT(ink.Bottom, paper.Bottom - 20);
        }
        // Collected over all pages, since a single page need not reach the right edge.
        farRight = std::max(farRight, ink.Right);
    }
    EXPECT_GT(farRight, paper.Right - 10) << "the wide lines fill the printable width";
}

// The printed text must be the one from the moment of the click, whatever happens to the view
// while pages are still being made.
TEST(Print, EditsWhileTheJobIsSentNeitherBreakItNorChangeWhatIsPrinted) {
    REQUIRE_CUPS();
    TWatchdog watchdog(300);
    struct TCase {
        const char* what;
        std::function<void(QPlainTextEdit*)> edit;
    };
    const TCase cases[] = {
        {"clearing the view", [](QPlainTextEdit* view) { view->clear(); }},
        {"typing at the end",
         [](QPlainTextEdit* view) {
             view->moveCursor(QTextCursor::End);
             QTest::keyClicks(view, "DOPISANE");
         }},
        {"deleting the second half",
         [](QPlainTextEdit* view) {
             // Blocks count from 0, so this removes "linia 200" to "linia 399".
             QTextCursor cursor(view->document()->findBlockByNumber(200));
             cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
             cursor.removeSelectedText();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = NewWindow();
        w->FRok = "2024";
        w->FKwartal = "IV";
        for (int i = 0; i < 400; ++i) w->RichEdit->Lines().Add("linia " + std::to_string(i) + " budynek");
        bool edited = false;
        std::string secondPrint;
        const int before = LastJob();
        const TPrinted p = PrintFromWindow(*w, [&](QWidget* win) {
            auto* view = Child<QPlainTextEdit>(win, "RichEdit");
            // Runs while the pages are made: the window takes messages then.
            QTimer::singleShot(0, [&, view] {
                try {
                    // Tried before the edit: the refusal proves that the first print is still
                    // running when the text changes.
                    w->RichEdit->Print("second");
                } catch (const rtl::Exception& e) {
                    secondPrint = e.Message();
                }
                c.edit(view);
                edited = true;
            });
        });
        EXPECT_EQ(p.Boxes, 0) << p.BoxText;
        // Without this a timer that never fired would pass unnoticed, as the unedited text
        // satisfies the checks below.
        EXPECT_TRUE(edited);
        EXPECT_EQ(secondPrint, "Printing in progress");
        const TJob job = WaitForJob(before);
        EXPECT_EQ(LastJob(), before + 1) << "one job only";
        const std::string text = WithoutBlanks(Text(job.Pdf));
        EXPECT_NE(text.find("linia0budynek"), std::string::npos);
        EXPECT_NE(text.find("linia250budynek"), std::string::npos);
        EXPECT_NE(text.find("linia399budynek"), std::string::npos);
        EXPECT_EQ(text.find("DOPISANE"), std::string::npos);
    }
}

TEST(Print, ARefusedJobIsAnErrorAndTheWindowStaysOpen) {
    REQUIRE_CUPS();
    TWatchdog watchdog(200);
    struct TCase {
        const char* what;
        // Chooses the moment of the refusal: before the window is shown, or from a timer while the
        // pages are being made, when the print has already begun.
        bool whilePainting;
        const char* message;  // a part of the box's text
    };
    const TCase cases[] = {
        {"refusing before the print", false, "Brak papieru"},
        {"refusing while the pages are made", true, "not accepting jobs"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop and ahead of the refusal, so the queue accepts jobs again
        // before the next case starts.
        const TAcceptsAgain again{"PDF"};
        auto w = NewWindow();
        w->FRok = "2024";
        w->FKwartal = "I";
        for (int i = 0; i < 300; ++i) w->RichEdit->Lines().Add("linia " + std::to_string(i));
        if (!c.whilePainting) Refuse("PDF", "Brak papieru");
        const int before = LastJob();
        const TPrinted p = PrintFromWindow(*w, [&](QWidget*) {
            if (c.whilePainting) QTimer::singleShot(0, [] { Refuse("PDF", "Brak papieru"); });
        });
        EXPECT_EQ(p.Boxes, 1);
        // The queue's own reason is expected only where it refused before the print; in the other
        // case this looks for the general message.
        EXPECT_NE(p.BoxText.find(c.message), std::string::npos) << p.BoxText;
        EXPECT_NE(p.BoxText.find("not accepting jobs"), std::string::npos) << p.BoxText;
        EXPECT_EQ(p.BoxCaption, "test_forms");
        EXPECT_TRUE(p.OpenAfter);
        // An unchanged highest number shows that the refused print left nothing in the scheduler.
        EXPECT_EQ(LastJob(), before) << "no job";
    }
}
