/*
 * Drives the TWynikF report window as a user would: a test builds it with NewWindow, appends
 * lines, queues a handler with OnNextModal and calls ShowModal, which blocks until the handler has
 * closed the window. Text goes in as Windows-1250 bytes through RichEdit->Lines() and comes back
 * as display lines, which the Save helper has written to a file for comparison byte by byte.
 * Handlers leave what they saw in locals captured by reference, checked mostly after ShowModal
 * returns. The dialog's language, and a refused save when run as root, need another process: those
 * tests start this program again on a DISABLED_ test and pass it data in environment variables.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "forms/FormsFixture.h"
#include "forms/UWynikF.h"
#include "platform/rtl/CodePage.h"
#include "common/Child.h"
#include "common/ModalDriver.h"

using namespace testing_support;

namespace {

// The base component has to exist before the window: the window's action list takes its pictures
// from the ImageList found there, as the layout test checks.
std::unique_ptr<TWynikF> NewWindow() {
    testing_forms::DMBase();
    return std::make_unique<TWynikF>(nullptr);
}

// Takes a snapshot of the lines as the view breaks them now, so it has to be called again after an
// edit or a change of width. A long paragraph gives several entries; the empty block after a final
// line break gives none.
std::vector<std::string> DisplayLines(TWynikF& w) {
    std::vector<std::string> out;
    auto& lines = w.RichEdit->Lines();
    for (int i = 0; i < lines.Count(); ++i) out.push_back(lines.Get(i));
    return out;
}

// Binary mode keeps CR LF as it is on disk. A file that can't be opened reads as "", the same as
// an empty one.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The stream is closed on return, so the bytes are on hand for the
// window or ReadFile at once.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// True for a folder as well as a file; a failed stat of any kind counts as absent.
bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// A fresh folder under /tmp for one test, removed with its contents when the object goes out of
// scope, also when an ASSERT or a skip leaves the test early.
class TTempDir {
public:
    TTempDir() {
        // mkdtemp writes the chosen name over the X's, so the template must be a local array and
        // not a string literal.
        char tmpl[] = "/tmp/vemtrix-forms.XXXXXX";
        FPath = mkdtemp(tmpl);
    }
    ~TTempDir() {
        // The permission test takes write access away from the folder. Without giving it back, rm
        // run by an ordinary user couldn't remove the entries inside.
        chmod(FPath.c_str(), 0755);
        std::string cmd = "rm -rf '" + FPath + "'";
        [[maybe_unused]] int rc = std::system(cmd.c_str());
    }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// A line wider than the view at the layout's size: 163 characters, in
// words, ending in blanks.
std::string WideLine() {
    std::string s;
    // Words 0 to 9 take 7 bytes and later ones 8, so 21 words make 70 + 88 = 158 and word 21
    // brings it to 166.
    for (int i = 0; s.size() < 160; ++i) s += "s\xB3owo" + std::to_string(i) + " ";
    // Cuts 166 back to 160, in the middle of the last word, which leaves "s\xB3" before the three
    // blanks. The fill character isn't used, as the loop ends at 160 or more.
    s.resize(160, 'x');
    return s + "   ";
}

// Goes to the end of the first line and back the given number of
// characters, types the keys ('\n' stands for Shift+Enter), then pastes
// the text (UTF-8).
std::function<void(QPlainTextEdit*)> TypeInFirstLine(int back, std::string typed, std::string pasted) {
    // Captures by copy, because the returned function runs later, when the arguments are gone.
    return [=](QPlainTextEdit* v) {
        v->setFocus();
        v->moveCursor(QTextCursor::Start);
        // The end of the block, not of the display line: the caret gets to the same place however
        // the view wraps the text.
        v->moveCursor(QTextCursor::EndOfBlock);
        // With "ab" and back = 1 the caret stands between a and b, so a Shift+Enter typed there
        // splits the line in two.
        for (int i = 0; i < back; ++i) v->moveCursor(QTextCursor::Left);
        for (char ch : typed) {
            if (ch == '\n')
                QTest::keyClick(v, Qt::Key_Return, Qt::ShiftModifier);
            else
                QTest::keyClick(v, ch);
        }
        // Goes in at the caret as one piece, after the typed keys. U+2029 in it starts a new
        // block, while U+2028 stays inside the block as a line separator.
        v->insertPlainText(QString::fromStdString(pasted));
    };
}

// What one or more Save calls saw. Boxes adds up over calls with the same object; the other fields
// hold the last values noted.
struct TSaveSeen {
    std::string Dialog, Proposed, Folder;
    QStringList Filters;
    std::string SelectedFilter;
    int Boxes = 0;
    std::string BoxText, BoxCaption;
};

// Presses the save button; the file dialog gets the name typed in (or is
// cancelled when name is empty); a question or error box is noted and closed.
void Save(QWidget* window, const std::string& name, TSaveSeen& seen) {
    // The handler has to be queued before the click, since the click opens the dialog and comes
    // back after it has closed.
    OnNextModal(
        window,
        [&seen, name](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            seen.Dialog = dialog->objectName().toStdString();
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            // Name, folder and filters are read before anything is typed, so they show what the
            // window proposed, also when the dialog is then cancelled.
            seen.Proposed = edit->text().toStdString();
            seen.Folder = dialog->directory().absolutePath().toStdString();
            seen.Filters = dialog->nameFilters();
            seen.SelectedFilter = dialog->selectedNameFilter().toStdString();
            if (name.empty()) {
                dialog->reject();
                return;
            }
            // Replaces the proposed name instead of adding to it; Return then accepts the dialog.
            edit->setText(QString::fromStdString(name));
            QTest::keyClick(edit, Qt::Key_Return);
        },
        "save dialog");
    // Has to be alive during the click, because a message box raised by the save comes up before
    // mouseClick returns.
    TBoxCatcher boxes;
    QTest::mouseClick(Child<QToolButton>(window, "SpeedButton2"), Qt::LeftButton);
    seen.Boxes += boxes.Count;
    seen.BoxText = boxes.Text;
    seen.BoxCaption = boxes.Caption;
}

}  // namespace

TEST(WynikF, AppendedLinesAreTheViewsDisplayLinesAtItsWidth) {
    auto w = NewWindow();
    const std::string wide = WideLine();
    const std::vector<std::string> appended = {"Wykaz nowych budynk\xF3w", "", wide, "  wci\xEAte  ", "", ""};
    for (const auto& line : appended) w->RichEdit->Lines().Add(line);

    // Hidden, at the layout's size: the wide line is broken, and its pieces
    // put together give it back.
    std::vector<std::string> lines = DisplayLines(*w);
    // Six lines were appended and the wide one must take at least two display lines, hence 7 or
    // more.
    ASSERT_GE(lines.size(), appended.size() + 1);
    EXPECT_EQ(lines[0], appended[0]);
    EXPECT_EQ(lines[1], "");
    std::string joined;
    // Entries 0 and 1 are the first two appended lines, so the pieces of the wide line start at 2;
    // after the loop i stands on the line that follows them.
    std::size_t i = 2;
    // Stops once 163 bytes are gathered. Blanks dropped at a break would make the loop run into
    // the next line and the comparison below fail.
    for (; joined.size() < wide.size() && i < lines.size(); ++i) {
        EXPECT_LT(lines[i].size(), wide.size());
        joined += lines[i];
    }
    EXPECT_EQ(joined, wide);
    EXPECT_GT(i - 2, 1u) << "the wide line takes several display lines";
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end()),
              (std::vector<std::string>{appended[3], "", ""}));

    // Shown, the view breaks its lines the same way.
    std::vector<std::string> shown;
    // Capturing locals by reference is fine because ShowModal runs the handler and returns while
    // they still exist.
    OnNextModal(nullptr, [&](QWidget* win) {
        shown = DisplayLines(*w);
        win->close();
    });
    w->ShowModal();
    EXPECT_EQ(shown, lines);

    // Widened, the line fits on one display line.
    w->SetClientWidth(1800);
    EXPECT_EQ(DisplayLines(*w), appended);
}

// The lines are read straight after the loop, with no turn of the event loop between, so appended
// text may not wait for one before Lines() and the view show it.
TEST(WynikF, ThousandsOfAppendsReachTheViewWhole) {
    auto w = NewWindow();
    const int n = 30000;
    for (int i = 0; i < n; ++i) w->RichEdit->Lines().Add("wiersz " + std::to_string(i));
    auto& lines = w->RichEdit->Lines();
    ASSERT_EQ(lines.Count(), n);
    EXPECT_EQ(lines.Get(0), "wiersz 0");
    EXPECT_EQ(lines.Get(n - 1), "wiersz " + std::to_string(n - 1));
    auto* view = static_cast<QPlainTextEdit*>(w->RichEdit->Widget());
    // characterCount() includes the separator that ends the last block, so the last caret position
    // is one less.
    EXPECT_EQ(view->textCursor().position(), view->document()->characterCount() - 1) << "caret after the last line";
    // A line break follows each appended line, which leaves one empty block at the end: 30001
    // blocks for 30000 lines.
    EXPECT_EQ(view->blockCount(), n + 1);
}

TEST(WynikF, SavedFileHoldsTheDisplayLinesByteForByte) {
    TWatchdog watchdog(60);
    TTempDir dir;
    struct TCase {
        const char* what;
        std::vector<std::string> appended;
        // May be empty, when the appended lines are saved untouched; the handler tests it before
        // the call.
        std::function<void(QPlainTextEdit*)> edit;
        std::string expected;  // nullptr: the display lines, each with CR LF
    };
    const std::string wide = WideLine();
    const TCase cases[] = {
        {"Polish text and trailing blanks", {"Wykaz nowych budynk\xF3w  ", "\xA3\xF3\xE6 \xBF\xF3\xB3" "\xE6"}, nullptr,
         "Wykaz nowych budynk\xF3w  \r\n\xA3\xF3\xE6 \xBF\xF3\xB3\xE6\r\n"},
        {"three empty lines", {"", "", ""}, nullptr, "\r\n\r\n\r\n"},
        {"an emptied view", {"tekst"}, [](QPlainTextEdit* v) { v->clear(); }, ""},
        {"the user's last line without a line break", {"a"},
         [](QPlainTextEdit* v) {
             // The view then holds "a", a break and "dopisane" with no break after it; the file
             // still ends that last line with CR LF.
             v->setFocus();
             v->moveCursor(QTextCursor::End);
             QTest::keyClicks(v, "dopisane");
         },
         "a\r\ndopisane\r\n"},
        {"a wide line", {wide}, nullptr, ""},
        // A line separator (Shift+Enter is U+2028) begins a display line: a line end, not a character.
        {"Shift+Enter inside a line", {"ab", "x"}, TypeInFirstLine(1, "\n", ""), "a\r\nb\r\nx\r\n"},
        {"Shift+Enter at the end of a line", {"ab", "x"}, TypeInFirstLine(0, "\ncd", ""), "ab\r\ncd\r\nx\r\n"},
        {"two Shift+Enter in a row", {"ab"}, TypeInFirstLine(0, "\n\nz", ""), "ab\r\n\r\nz\r\n"},
        {"pasted separators", {"ab"}, TypeInFirstLine(0, "", " p\xE2\x80\xA9q\xE2\x80\xA8r"), "ab p\r\nq\r\nr\r\n"},
    };
    for (const TCase& c : cases) {
        auto w = NewWindow();
        for (const auto& line : c.appended) w->RichEdit->Lines().Add(line);
        const std::string path = dir.Path() + "/report.txt";
        // The earlier content shows that the save replaces the file whole. In the emptied view's
        // case, any of these 25 bytes left over would fail the comparison with "".
        WriteFile(path, "the file that was there\r\n");
        TSaveSeen seen;
        std::vector<std::string> lines;
        OnNextModal(nullptr, [&](QWidget* win) {
            // The edit comes first, then the snapshot, then the save, so that the lines and the
            // file describe the same text.
            if (c.edit) c.edit(static_cast<QPlainTextEdit*>(w->RichEdit->Widget()));
            lines = DisplayLines(*w);
            Save(win, path, seen);
            win->close();
        });
        w->ShowModal();
        EXPECT_EQ(seen.Boxes, 0) << c.what << ": " << seen.BoxText;
        std::string expected = c.expected;
        // The case is recognised by its name, so the two strings must change together. Where the
        // line breaks depends on the font's width, so the expected bytes are built from the view's
        // own lines.
        if (std::string(c.what) == "a wide line") {
            ASSERT_GT(lines.size(), 1u);
            for (const auto& l : lines) expected += l + "\r\n";
            // Without this check a view that lost characters at a break would agree with a file
            // that lost the same ones.
            std::string joined;
            for (const auto& l : lines) joined += l;
            EXPECT_EQ(joined, wide);
        }
        EXPECT_EQ(ReadFile(path), expected) << c.what;
    }
}

// A character the code page lacks is never written as something else: the
// save is refused with the character named and the file stays as it was.
TEST(WynikF, TextWithoutAWindows1250FormIsNotSavedAndTheFileIsKept) {
    TWatchdog watchdog(60);
    TTempDir dir;
    const struct {
        const char* what;
        std::function<void(QPlainTextEdit*)> edit;
    } cases[] = {
        {"at the end",
         [](QPlainTextEdit* v) {
             v->moveCursor(QTextCursor::End);
             // The three bytes are the UTF-8 form of U+4E2D, the code point looked for in the
             // message below.
             v->insertPlainText(QString::fromUtf8("\xE4\xB8\xAD"));
         }},
        {"after a Shift+Enter", TypeInFirstLine(0, "\n", "\xE4\xB8\xAD")},
    };
    for (const auto& c : cases) {
        auto w = NewWindow();
        w->RichEdit->Lines().Add("Budynki");
        const std::string path = dir.Path() + "/report.txt";
        WriteFile(path, "the file that was there\r\n");
        TSaveSeen seen;
        OnNextModal(nullptr, [&](QWidget* win) {
            c.edit(static_cast<QPlainTextEdit*>(w->RichEdit->Widget()));
            Save(win, path, seen);
            // A refused save must leave the report open, so that the user can change the text and
            // try again.
            EXPECT_TRUE(win->isVisible()) << c.what;
            win->close();
        });
        w->ShowModal();
        EXPECT_EQ(seen.Boxes, 1) << c.what;
        EXPECT_NE(seen.BoxText.find("U+4E2D"), std::string::npos) << c.what << ": " << seen.BoxText;
        EXPECT_EQ(ReadFile(path), "the file that was there\r\n") << c.what;
        // Counts the regular files left in the folder: a second one would be a partly written or
        // temporary file that the refused save didn't remove.
        int entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) entries += e.is_regular_file();
        EXPECT_EQ(entries, 1) << c.what;
    }
}

TEST(WynikF, SaveDialogProposesTheLastNameAddsTxtAndReplacesWithoutAQuestion) {
    TWatchdog watchdog(60);
    TTempDir dir;
    auto w = NewWindow();
    w->RichEdit->Lines().Add("pierwszy");
    TSaveSeen first, second, cancelled;
    const std::string base = dir.Path() + "/raport";
    OnNextModal(nullptr, [&](QWidget* win) {
        // The typed name has no extension, so this writes raport.txt, the name the next two
        // dialogs must propose.
        Save(win, base, first);
        // The caret stands in the empty block after "pierwszy", so the x becomes a line of its
        // own.
        QTest::keyClicks(static_cast<QPlainTextEdit*>(w->RichEdit->Widget()), "x");
        // Cancelled between two saves, to show that a cancel doesn't drop the remembered name: the
        // third dialog proposes raport.txt again.
        Save(win, "", cancelled);
        static_cast<QPlainTextEdit*>(w->RichEdit->Widget())->appendPlainText("drugi");
        // Given with its extension and already on disk, this name would bring up a question if the
        // dialog asked before replacing, and the box count would no longer be 0.
        Save(win, base + ".txt", second);
        win->close();
    });
    w->ShowModal();
    EXPECT_EQ(first.Dialog, "SaveDialog");
    EXPECT_EQ(first.Proposed, "");
    EXPECT_EQ(first.Filters, (QStringList{"Pliki tekstowe (*.txt)", "Wszystkie pliki (*)"}));
    EXPECT_EQ(first.SelectedFilter, "Pliki tekstowe (*.txt)");
    EXPECT_FALSE(Exists(base)) << "a name without extension gets .txt";
    EXPECT_EQ(cancelled.Proposed, "raport.txt");
    EXPECT_EQ(cancelled.Folder, dir.Path());
    EXPECT_EQ(second.Proposed, "raport.txt");
    EXPECT_EQ(second.Boxes + first.Boxes + cancelled.Boxes, 0) << "no question before replacing";
    // The caret stood after the appended line.
    EXPECT_EQ(ReadFile(base + ".txt"), "pierwszy\r\nx\r\ndrugi\r\n");
}

// "Wszystkie pliki" shows every file, those without a dot in the name too.
TEST(WynikF, TheFiltersListTheFilesTheyName) {
    TWatchdog watchdog(60);
    TTempDir dir;
    for (const char* name : {"raport.txt", "raport", "dane.csv"}) WriteFile(dir.Path() + "/" + name, "x");
    auto w = NewWindow();
    std::vector<std::vector<std::string>> listed;
    OnNextModal(nullptr, [&](QWidget* win) {
        // Queued from inside the first handler, with the report window as parent, and before the
        // click that opens the dialog.
        OnNextModal(
            win,
            [&](QWidget* d) {
                auto* dialog = qobject_cast<QFileDialog*>(d);
                ASSERT_NE(dialog, nullptr);
                auto* view = dialog->findChild<QAbstractItemView*>("listView");
                ASSERT_NE(view, nullptr);
                dialog->setDirectory(QString::fromStdString(dir.Path()));
                const auto shown = [view] {
                    std::vector<std::string> names;
                    const QModelIndex root = view->rootIndex();
                    for (int r = 0; r < view->model()->rowCount(root); ++r) {
                        const QModelIndex i = view->model()->index(r, 0, root);
                        // Qt's file model can show names outside the filter as disabled rows
                        // instead of leaving them out, so just the enabled ones count as listed.
                        if (i.flags() & Qt::ItemIsEnabled) names.push_back(i.data().toString().toStdString());
                    }
                    // The view's own order isn't under test.
                    std::sort(names.begin(), names.end());
                    return names;
                };
                const std::vector<std::vector<std::string>> expected = {{"raport.txt"},
                                                                        {"dane.csv", "raport", "raport.txt"}};
                // The index picks both the filter and its expected list: 0 is *.txt, 1 is all
                // files.
                for (std::size_t f = 0; f < expected.size(); ++f) {
                    dialog->selectNameFilter(dialog->nameFilters().value(static_cast<int>(f)));
                    // The folder is read in the background.
                    static_cast<void>(QTest::qWaitFor([&] { return shown() == expected[f]; }, 5000));
                    // Added after a timeout too, so the comparison at the end of the test shows
                    // what was listed instead of the expected names.
                    listed.push_back(shown());
                }
                dialog->reject();
            },
            "save dialog");
        QTest::mouseClick(Child<QToolButton>(win, "SpeedButton2"), Qt::LeftButton);
        win->close();
    });
    w->ShowModal();
    EXPECT_EQ(listed, (std::vector<std::vector<std::string>>{{"raport.txt"}, {"dane.csv", "raport", "raport.txt"}}));
}

namespace {

// The parent sets these variables and the child test reads them; the second one counts by being
// present, whatever its value.
const char* kSeenFile = "VEMTRIX_TEST_SEEN_FILE";
const char* kHostApplication = "VEMTRIX_TEST_HOST_APPLICATION";

// Runs one test of this program in a fresh process with the environment
// changed so; its exit status.
int RunThisProgram(const std::string& filter, const std::vector<TEnvChange>& env) {
    TChild child(ThisProgram(filter), env, {.OwnOutput = false});
    const int status = child.Wait();
    // A child ended by a signal has no exit status and gives -1, which can't be mistaken for a
    // status from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Runs in a child process (see the test below): writes the save dialog's
// title, "Look in" label and cancel button's text, one a line.
TEST(DISABLED_WynikFChild, SaveDialogTexts) {
    // The DISABLED_ prefix keeps this test out of an ordinary run, where nobody has set the
    // variable.
    const char* seenFile = std::getenv(kSeenFile);
    ASSERT_NE(seenFile, nullptr);
    // QApplication keeps a reference to argc and uses argv as long as it lives. The object isn't
    // deleted here, so both have to outlast the function.
    static int argc = 1;
    static char arg0[] = "host";
    static char* argv[] = {arg0, nullptr};
    // Must come before NewWindow: a process can have one application object, and the case is about
    // the host having made it first.
    if (std::getenv(kHostApplication) != nullptr) new QApplication(argc, argv);
    TWatchdog watchdog(60);
    auto w = NewWindow();
    std::string seen;
    OnNextModal(nullptr, [&](QWidget* win) {
        OnNextModal(
            win,
            [&](QWidget* d) {
                auto* look = d->findChild<QLabel*>("lookInLabel");
                auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
                ASSERT_NE(look, nullptr);
                ASSERT_NE(buttons, nullptr);
                ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
                seen = d->windowTitle().toStdString() + "\n" + look->text().toStdString() + "\n" +
                       buttons->button(QDialogButtonBox::Cancel)->text().toStdString() + "\n";
                static_cast<QDialog*>(d)->reject();
            },
            "save dialog");
        QTest::mouseClick(Child<QToolButton>(win, "SpeedButton2"), Qt::LeftButton);
        win->close();
    });
    w->ShowModal();
    // Written after the window has closed. If an ASSERT in the handler failed, the text is still
    // empty and the child's exit status reports the failure.
    WriteFile(seenFile, seen);
}

// The dialog's own texts are in the language of the system's locale, where
// the library made the application object; a host's own object keeps its choice.
TEST(WynikF, TheSaveDialogSpeaksTheLocalesLanguage) {
    TTempDir dir;
    const std::string seenFile = dir.Path() + "/seen";
    const struct {
        const char* what;
        const char* locale;
        bool hostApplication;
        std::string texts;
    } cases[] = {
        {"Polish locale", "pl_PL.UTF-8", false, "Zachowaj jako\nSzukaj w:\nAnuluj\n"},
        {"C locale", "C", false, "Save As\nLook in:\nCancel\n"},
        {"Polish locale, the host's application object", "pl_PL.UTF-8", true, "Save As\nLook in:\nCancel\n"},
    };
    for (const auto& c : cases) {
        // LC_ALL overrides the other locale variables. LANGUAGE can take precedence over it when a
        // language for texts is chosen, so the child runs without the one set on the tester's
        // machine.
        const int status = RunThisProgram("DISABLED_WynikFChild.SaveDialogTexts",
                                          {{kSeenFile, seenFile},
                                           {kHostApplication, c.hostApplication ? std::optional<std::string>("1")
                                                                                : std::nullopt},
                                           {"LC_ALL", c.locale},
                                           {"LANGUAGE", std::nullopt}});
        // The cases share one file, and the last two expect the same text. A third child that died
        // before writing would leave the second one's text behind, and just the status would tell.
        EXPECT_EQ(status, 0) << c.what << ": the child failed; see its output above";
        EXPECT_EQ(ReadFile(seenFile), c.texts) << c.what;
    }
}

namespace {

const char* kDeniedTarget = "VEMTRIX_TEST_DENIED_TARGET";

// Saves into target, whose folder this user may not write into.
void SaveWhereDenied(const std::string& target) {
    // Runs either in the test itself or in the child started as nobody, so it relies on nothing
    // but the target path.
    TWatchdog watchdog(60);
    auto w = NewWindow();
    w->RichEdit->Lines().Add("nowa tre\x9C\xE6");
    TSaveSeen seen;
    bool openAfter = false;
    OnNextModal(nullptr, [&](QWidget* win) {
        Save(win, target, seen);
        // Read after the error box has closed and before OK is clicked, which would close the
        // window anyway.
        openAfter = TopModal() == win && win->isVisible();
        QTest::mouseClick(Child<QPushButton>(win, "BitBtn1"), Qt::LeftButton);
    });
    EXPECT_EQ(w->ShowModal(), ui::mrOk);
    EXPECT_EQ(seen.Boxes, 1);
    EXPECT_EQ(seen.BoxText, "File access denied");
    EXPECT_EQ(seen.BoxCaption, "test_forms");
    EXPECT_TRUE(openAfter) << "the window stays open";
}

}  // namespace

// Runs in a child process as the user nobody (see the test below).
TEST(DISABLED_WynikFChild, SaveIntoAFolderWithoutWritePermission) {
    const char* target = std::getenv(kDeniedTarget);
    ASSERT_NE(target, nullptr);
    // A failed EXPECT in there fails this test, and the parent sees it as an exit status other
    // than 0.
    SaveWhereDenied(target);
}

TEST(WynikF, SavingIntoAFolderWithoutWritePermissionShowsTheErrorAndKeepsTheFile) {
    TTempDir dir;
    const std::string target = dir.Path() + "/raport.txt";
    // The file has to be made while the folder still allows it, before its permissions are
    // changed.
    WriteFile(target, "stara tre\x9C\xE6\r\n");
    chmod(target.c_str(), 0644);
    // Permission bits don't hold root back, so under root the save would succeed and the test
    // would show nothing.
    if (geteuid() != 0) {
        // The folder's permissions bind this user itself.
        chmod(dir.Path().c_str(), 0555);
        SaveWhereDenied(target);
    } else {
        // Root may write anywhere: a fresh run of this program as nobody saves.
        chmod(dir.Path().c_str(), 0755);
        // The child's settings go to a folder of this test that nobody may write into.
        const std::string childDir = dir.Path() + "/nobody";
        // Made by root and then handed over: mode 0700 lets its new owner in, with the same 65534
        // that the child runs under.
        ASSERT_EQ(mkdir(childDir.c_str(), 0700), 0);
        ASSERT_EQ(chown(childDir.c_str(), 65534, 65534), 0);
        TChild child(ThisProgram("DISABLED_WynikFChild.SaveIntoAFolderWithoutWritePermission"),
                     {{kDeniedTarget, target}, {"VEMTRIX_TEST_DIR", childDir}, {"VEMTRIX_TEST_HOME", std::nullopt}},
                     {.OwnOutput = false, .Uid = 65534, .Gid = 65534});
        const int status = child.Wait();
        // The exit status means something just for a child that ended by itself, so this comes
        // before the codes are compared.
        ASSERT_TRUE(WIFEXITED(status));
        // Both codes mean that the child didn't get as far as the test, which says nothing about
        // the save: the test is skipped, not failed.
        if (WEXITSTATUS(status) == kChildUserRefused || WEXITSTATUS(status) == kChildNotRun)
            GTEST_SKIP() << "root may write into any folder, and this program (" << SelfPath()
                         << ") can't be run as the user nobody";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the save as nobody failed; see its output above";
    }
    EXPECT_EQ(ReadFile(target), "stara tre\x9C\xE6\r\n") << "the file that was there is unchanged";
    chmod(dir.Path().c_str(), 0755);
}

TEST(WynikF, EnterAtOnceClosesTheWindowEscDoesNothingAndTheCloseBoxCancels) {
    TWatchdog watchdog;
    struct TCase {
        const char* what;
        std::function<void(QWidget*)> act;
        int result;
    };
    const TCase cases[] = {
        {"Enter at once", [](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, ui::mrOk},
        {"Esc, then OK",
         [](QWidget* win) {
             // Esc goes first to the focused button and then to the text, since either widget
             // could handle the key in its own way.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             QTest::keyClick(Child<QPlainTextEdit>(win, "RichEdit"), Qt::Key_Escape);
             EXPECT_TRUE(win->isVisible()) << "Esc closes nothing";
             QTest::mouseClick(Child<QPushButton>(win, "BitBtn1"), Qt::LeftButton);
         },
         ui::mrOk},
        {"Enter in the text, then the close box",
         [](QWidget* win) {
             auto* view = Child<QPlainTextEdit>(win, "RichEdit");
             view->setFocus();
             // The caret is after the appended line, so the text becomes "linia\n\n"; at the start
             // it would be "\nlinia\n".
             QTest::keyClick(view, Qt::Key_Return);
             EXPECT_TRUE(win->isVisible()) << "Enter in the text is a line break";
             EXPECT_EQ(view->toPlainText().toStdString(), "linia\n\n");
             win->close();
         },
         ui::mrCancel},
    };
    for (const TCase& c : cases) {
        auto w = NewWindow();
        w->RichEdit->Lines().Add("linia");
        std::string focus;
        OnNextModal(nullptr, [&](QWidget* win) {
            // Noted before the case acts, as its keys and clicks move the focus. With no focused
            // widget the name is empty and the check below fails without a null access.
            focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "";
            c.act(win);
        });
        EXPECT_EQ(w->ShowModal(), c.result) << c.what;
        EXPECT_EQ(focus, "BitBtn1") << c.what;
    }
}

TEST(WynikF, TabMovesBetweenTheButtonAndTheText) {
    TWatchdog watchdog;
    auto w = NewWindow();
    w->RichEdit->Lines().Add("linia");
    std::vector<std::string> seen;
    OnNextModal(nullptr, [&](QWidget* win) {
        // The name is noted before Tab is pressed: button, text, then the button again. The two
        // tool buttons take no focus and are passed over, and Tab in the text moves on instead of
        // typing a tab.
        for (int i = 0; i < 3; ++i) {
            seen.push_back(QApplication::focusWidget()->objectName().toStdString());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        win->close();
    });
    w->ShowModal();
    EXPECT_EQ(seen, (std::vector<std::string>{"BitBtn1", "RichEdit", "BitBtn1"}));
}

TEST(WynikF, TheLayoutGivesCaptionsPlacesAndSettings) {
    auto w = NewWindow();
    QWidget* win = w->Widget();
    EXPECT_EQ(win->objectName().toStdString(), "WynikF");
    EXPECT_EQ(win->windowTitle().toStdString(), "Wyniki wyszukiwania");
    EXPECT_EQ(win->size(), QSize(790, 350));
    EXPECT_NE(win->minimumSize(), win->maximumSize()) << "sizeable";
    EXPECT_TRUE(win->windowFlags() & Qt::WindowMaximizeButtonHint);
    struct TPlace {
        const char* name;
        QRect geometry;
    };
    // geometry() is relative to the parent widget: the buttons' tops of 8 to 12 count from the top
    // of the bar PModal, which itself starts at 309. Text and bar fill the height, 309 + 41 = 350.
    const TPlace places[] = {{"PModal", {0, 309, 790, 41}},     {"RichEdit", {0, 0, 790, 309}},
                             {"SpeedButton1", {32, 12, 23, 22}}, {"SpeedButton2", {68, 12, 23, 22}},
                             {"BitBtn1", {357, 8, 75, 25}}};
    for (const TPlace& p : places) EXPECT_EQ(Child<QWidget>(win, p.name)->geometry(), p.geometry) << p.name;
    testing_forms::ExpectLayoutPlaces(win, "UWynikF.dfm", std::size(places));

    // The button bar keeps its height, the buttons their place.
    w->SetClientWidth(1000);
    w->SetClientHeight(500);
    EXPECT_EQ(Child<QWidget>(win, "PModal")->geometry(), QRect(0, 459, 1000, 41));
    EXPECT_EQ(Child<QWidget>(win, "RichEdit")->geometry(), QRect(0, 0, 1000, 459));
    EXPECT_EQ(Child<QWidget>(win, "BitBtn1")->geometry(), QRect(357, 8, 75, 25));

    auto* view = Child<QPlainTextEdit>(win, "RichEdit");
    EXPECT_EQ(QFontInfo(view->font()).family().toStdString(), "Liberation Mono");
    EXPECT_EQ(view->font().pixelSize(), 11);
    EXPECT_EQ(w->RichEdit->Font().Charset, ui::EASTEUROPE_CHARSET);
    EXPECT_FALSE(view->isReadOnly());
    // Lines wrap at the view's width, so there is nothing to scroll sideways and the horizontal
    // bar is off. The display lines in the tests above depend on this mode.
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(view->tabChangesFocus());
    EXPECT_EQ(w->RichEdit->MaxLength(), 16777215);

    auto* ok = Child<QPushButton>(win, "BitBtn1");
    EXPECT_EQ(ok->text().toStdString(), "OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(ok->icon().isNull());
    EXPECT_EQ(w->BitBtn1->ModalResult(), ui::mrOk);
    for (const char* name : {"SpeedButton1", "SpeedButton2"}) {
        auto* b = Child<QToolButton>(win, name);
        // Clicking a tool button leaves the focus, and so the caret in the text, where it was.
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << name;
        EXPECT_FALSE(b->icon().isNull()) << name;
        EXPECT_TRUE(b->text().isEmpty()) << name;
    }
    EXPECT_EQ(w->SpeedButton1->Action(), w->APrint);
    EXPECT_EQ(w->SpeedButton2->Action(), w->ASave);
    EXPECT_EQ(w->ASave->ImageIndex(), 0);
    EXPECT_EQ(w->APrint->ImageIndex(), 1);
    EXPECT_EQ(w->ActionList->ActionCount(), 2);
    // The pictures belong to the shared base component, not to this window. The cast gives null
    // both for a missing name and for another type.
    auto* images = dynamic_cast<ui::TImageList*>(testing_forms::DMBase()->FindComponent("ImageList"));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(w->ActionList->Images(), images);
    EXPECT_EQ(images->Count(), 2);
    EXPECT_EQ(images->Picture(0).size(), QSize(16, 16));
    EXPECT_EQ(w->SaveDialog->DefaultExt(), "txt");
    // With this option set, saving over an existing file would ask first, and the tests that
    // expect no boxes would fail.
    EXPECT_EQ(w->SaveDialog->Options() & ui::ofOverwritePrompt, 0u);
    EXPECT_TRUE(w->FRok.empty());
    EXPECT_TRUE(w->FKwartal.empty());
}

TEST(WynikF, ShownAtItsStoredPosition) {
    TWatchdog watchdog;
    auto w = NewWindow();
    QPoint at;
    OnNextModal(nullptr, [&](QWidget* win) {
        // Read while the window is up. For a top-level window pos() includes the frame, unlike
        // geometry().
        at = win->pos();
        win->close();
    });
    w->ShowModal();
    EXPECT_EQ(at, QPoint(471, 191));
}
