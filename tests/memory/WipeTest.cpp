// A password handed to the library leaves no copy in memory the process
// frees: every freed block of a run is searched for it.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "memory/FreeWatch.h"
#include "memory/Runs.h"
#include "platform/ib/IBDatabase.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Secrets.h"
#include "platform/rtl/SysUtils.h"

using namespace memtest;

namespace {

// The text in another character set (iconv).
std::string Encoded(const std::string& cp1250, const char* to) {
    // iconv_open reports failure as -1 cast to its handle type, not as null.
    iconv_t cd = iconv_open(to, "CP1250");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no conversion to " << to;
        // Handing back the input keeps the caller going; Forms then drops it as a duplicate.
        return cp1250;
    }
    // Four bytes for each input byte is the room UTF-32LE needs, the widest form asked for.
    std::string out(cp1250.size() * 4, '\0');
    char* in = const_cast<char*>(cp1250.data());
    std::size_t inLeft = cp1250.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) ADD_FAILURE() << "not converted";
    iconv_close(cd);
    // outLeft is the room not used. Six ASCII letters get 24 bytes; as UTF-16LE they fill 12, so
    // 24 - 12 leaves a text of 12.
    out.resize(out.size() - outLeft);
    return out;
}

// The forms a password can take on its way: the caller's Windows-1250, the
// UTF-8 the client is given for non-ASCII texts, and the wide forms of
// converters on the way.
std::vector<std::string> Forms(const std::string& cp1250) {
    // At most four forms result, which is as many texts as TFreeWatch takes; a fifth would
    // silently go unwatched. For a plain ASCII password the UTF-8 form equals the first and is
    // left out, giving three.
    std::vector<std::string> forms{cp1250};
    for (const char* to : {"UTF-8", "UTF-16LE", "UTF-32LE"}) {
        const std::string form = Encoded(cp1250, to);
        if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
    }
    return forms;
}

TEST(FreeWatchTest, SeesFreedBlocksHoldingTheText) {
    const std::string secret = "Zz-watch-9x7";
    auto* block = static_cast<char*>(std::malloc(64));
    std::memset(block, '.', 64);
    // Placed away from the start of the block, so the search has to look inside it.
    std::memcpy(block + 20, secret.data(), secret.size());
    auto* moved = static_cast<char*>(std::malloc(32));
    std::memcpy(moved, secret.c_str(), secret.size() + 1);
    // With 3 + 12 + 40 = 55 characters the text cannot fit inside the string object and lives in a
    // heap buffer. Deleting the string frees both, but only the buffer holds the text, so it
    // counts once.
    auto* inString = new std::string("abc" + secret + std::string(40, 'q'));
    auto* elsewhere = static_cast<char*>(std::malloc(64));
    std::memset(elsewhere, 'Z', 64);
    TFreeWatch watch({secret});
    std::free(block);
    delete inString;
    // Grown far beyond its block, it moves; the old block is freed on the way.
    moved = static_cast<char*>(std::realloc(moved, 1 << 20));
    std::free(elsewhere);
    // The three hits are the first block, the string's buffer and the old block that realloc left
    // behind. The block full of Z does not count.
    EXPECT_EQ(watch.Hits(), 3) << watch.HitSizes();
    // Freed only after the check, because the moved block still holds the text and would add a
    // fourth hit.
    std::free(moved);
}

// What a parameter list goes through; each ends with the list freed.
struct TListCase {
    const char* What;
    // Gets an empty list and the complete password line; whatever it leaves in the list is
    // released when the caller frees the list.
    std::function<void(rtl::TStrings&, const std::string& line)> Use;
};

TEST(PasswordWipeTest, AParameterListWipesEveryLineItLetsGo) {
    const TListCase cases[] = {
        {"freed", [](rtl::TStrings& l, const std::string& line) { l.Add(line); }},
        {"taken over", [](rtl::TStrings& l, const std::string& line) { l.Add(std::string(line)); }},
        {"grown past its room",
         [](rtl::TStrings& l, const std::string& line) {
             l.Add(line);
             // The password line is already in the list when it grows, so it has to survive, and
             // be wiped from, each storage the list gives up.
             for (int i = 0; i < 40; ++i) l.Add("lc_ctype=WIN1250");
         }},
        {"lines inserted before it",
         [](rtl::TStrings& l, const std::string& line) {
             l.Add(line);
             // Each insert at the front pushes the password line one place on, up to index 9. The
             // inserted lines run from 10 to 34 bytes, so both short and heap-held strings take
             // part in the shifting.
             for (int i = 0; i < 9; ++i) l.Insert(0, "user_name=" + std::string(i * 3, 'u'));
         }},
        {"lines deleted before it",
         [](rtl::TStrings& l, const std::string& line) {
             for (int i = 0; i < 5; ++i) l.Add("user_name=" + std::string(i * 7, 'u'));
             l.Add(line);
             l.Add("sql_role_name=ZAPIS");
             // Deleting the five lines in front moves the password line down step by step to index
             // 0, over strings of 10 to 38 bytes.
             for (int i = 0; i < 5; ++i) l.Delete(0);
         }},
        {"deleted", [](rtl::TStrings& l, const std::string& line) {
             l.Add("user_name=SYSDBA");
             l.Add(line);
             l.Add("lc_ctype=WIN1250");
             l.Delete(1);
         }},
        {"written over", [](rtl::TStrings& l, const std::string& line) {
             l.Add(line);
             // A short text written over a long one could leave the tail of the password behind;
             // the 300 bytes that follow need a larger buffer, so the old one is let go.
             l.Put(0, "x");
             l.Put(0, std::string(300, 'y'));
         }},
        {"cleared and filled again", [](rtl::TStrings& l, const std::string& line) {
             l.Add(line);
             l.Clear();
             for (int i = 0; i < 6; ++i) l.Add("sql_role_name=ZAPIS");
         }},
        {"assigned other lines", [](rtl::TStrings& l, const std::string& line) {
             l.Add(line);
             l.Assign({"a", "b", "c", "d", "e", "f", "g"});
         }},
        {"a buffer built from it",
         [](rtl::TStrings& l, const std::string& line) {
             l.Add("user_name=SYSDBA");
             l.Add(line);
             std::string dpb = ib::BuildDPB(l);
             // The finished buffer belongs to the caller and contains the password, so it is wiped
             // before the next assignment can free or reuse its memory.
             rtl::SecureWipe(dpb);
             dpb = ib::BuildUtf8DPB(l);
             rtl::SecureWipe(dpb);
         }},
        {"a buffer refused half built",
         [](rtl::TStrings& l, const std::string& line) {
             // The password goes in first, so it is already in the buffer when the user name is
             // refused. A value's length is stored in one byte there, so 300 does not fit.
             l.Add(line);
             l.Add("user_name=" + std::string(300, 'u'));
             for (auto build : {ib::BuildDPB, ib::BuildUtf8DPB}) {
                 try {
                     build(l);
                     ADD_FAILURE() << "a value of 300 bytes was taken";
                 } catch (const rtl::EDatabaseError&) {
                 }
             }
         }},
    };
    // A short line lives inside the string object; a long one on the heap.
    for (const std::string password : {"Qz7#Wq", "Vemtrix=list secret 0517", "\xBF\xF3\xB3\xE6=7"}) {
        // With "password=" in front, the six-byte passwords make lines of 15 bytes and the 24-byte
        // one a line of 33. The non-ASCII one also grows when turned into UTF-8, since its four
        // letters take two bytes each.
        const std::string line = "password=" + password;
        for (const TListCase& c : cases) {
            SCOPED_TRACE(std::string(c.What) + ", " + std::to_string(password.size()) + " bytes");
            // The line and the password are built before the watch starts and outlive it, so the
            // test's own copies do not count.
            TFreeWatch watch(Forms(password));
            {
                // The inner block frees the list while the watch is still on, so its destructor is
                // tested as well.
                rtl::TStrings list;
                c.Use(list, line);
            }
            EXPECT_EQ(watch.Hits(), 0) << watch.HitSizes();
        }
    }
}

struct TWipeCase {
    const char* What;
    std::string Database;  // variable naming the database
    std::string User;      // variable naming the user, or the user itself
    std::string Password;  // Windows-1250
    bool Cancel;
    bool Refused;  // the server refuses the password: box, no dialog
};

TEST(PasswordWipeTest, NoFreedBlockOfARunHoldsThePassword) {
    const std::string server = Env("VEMTRIX_TEST_SERVER_DB");
    const std::string embedded = Env("VEMTRIX_TEST_FDB");
    const std::string user = Env("VEMTRIX_TEST_USER");
    // Only the first case goes on to the report window; the other accepted ones cancel at the
    // dialog. The embedded engine does not check passwords, so those cases can use any text, while
    // the server cases need real accounts.
    const TWipeCase cases[] = {
        {"embedded, a long password, the report shown", embedded, user, "Vemtrix=test secret 0517", false, false},
        {"embedded, a short one", embedded, user, "Qz7#Wq", true, false},
        {"embedded, Polish letters", embedded, user, rtl::Utf8ToCp1250("Zażółć gęślą=7"), true, false},
        {"server, the password checked", server, user, Env("VEMTRIX_TEST_PASSWORD"), true, false},
        {"server, Polish letters checked", server, Env("VEMTRIX_TEST_POLISH_USER"),
         rtl::Utf8ToCp1250(Env("VEMTRIX_TEST_POLISH_PASSWORD")), true, false},
        {"server, a wrong password refused", server, user, "Wrong-secret-4711", true, true},
    };
    for (const TWipeCase& c : cases) {
        SCOPED_TRACE(c.What);
        TRun run;
        run.Cancel = c.Cancel;
        std::string error;
        int hits = 0;
        std::string sizes;
        {
            // The forms are built before the watch begins, and it spans the whole call, including
            // the release of the exception and its message.
            TFreeWatch watch(Forms(c.Password));
            error = RunReport(run, c.Database, c.User, c.Password);
            // Read out while the watch still exists, so that the checks can follow after it has
            // ended.
            hits = watch.Hits();
            sizes = watch.HitSizes();
        }
        EXPECT_EQ(hits, 0) << sizes;
        // The run went where it should, so the search covered the whole of it.
        if (c.Refused) {
            // A refused password shows one message box, and the call then ends with this error
            // before the dialog appears.
            EXPECT_EQ(error, "Operation aborted");
            EXPECT_EQ(run.Boxes.size(), 1u);
            EXPECT_FALSE(run.DialogSeen);
        } else {
            EXPECT_EQ(error, "");
            // The front element is read only when the check fails, which is when the list has one.
            EXPECT_TRUE(run.Boxes.empty()) << run.Boxes.front();
            EXPECT_TRUE(run.DialogSeen);
            EXPECT_EQ(run.WindowShown, !c.Cancel);
        }
    }
}

}  // namespace
