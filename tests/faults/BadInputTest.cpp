// Odd input in the dialog and in the connection arguments: each gives a
// clear error or the outcome a well-formed input of that kind gives, never a
// crash, a hang or a value cut short.
#include <unistd.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/Expected.h"
#include "faults/FaultsSupport.h"

using namespace faults;

namespace {

// Box texts as the driver notes them, in UTF-8.
const std::string kRefusedYear = "Nieprawid\xC5\x82owy rok";
// Only the start of the box; the reason follows the line break. The literal is split before
// "czenie" because c is a hex digit and would be read as part of the escape.
const std::string kConnectionFailed =
    "Nie powiod\xC5\x82o si\xC4\x99 po\xC5\x82\xC4\x85" "czenie z baz\xC4\x85, przyczyna:\r\n";

std::string ReportDatabase() { return Env("VEMTRIX_TEST_REPORT_FDB"); }
std::string User() { return Env("VEMTRIX_TEST_USER"); }

TEST(BadInputTest, RefusedYearTextsShowTheBoxAndKeepTheDialogAsItWas) {
    TAbortingWatchdog watchdog(60, "BadInputTest.RefusedYearTexts");
    // No entry is a valid integer, though several look like 2024 on screen. The zero character is
    // added as a QChar because a C string would end at it.
    const QString cases[] = {
        QString(100000, '9'),
        "\t2024",
        "2024\n",
        "20\x01" "24",
        QString("2024") + QChar(0),
        QString::fromUtf8("2024\xE4\xB8\xAD"),       // 2024 and a CJK character
        QString::fromUtf8("\xF0\x9F\x98\x80"),       // an emoji
        QString::fromUtf8("\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x94"),  // full-width digits
    };
    for (const QString& year : cases) {
        // Cut to 20 characters to keep the trace readable for the text of 100000.
        SCOPED_TRACE("year of " + std::to_string(year.size()) + " characters: " + year.left(20).toStdString());
        TRun run;
        QString yearAfterTheBox;
        // Called once for each time the dialog waits for input: visit 0 enters the year, and the
        // next one comes after the box has been closed. Cancelling there ends the run, which is
        // why no error is expected.
        run.OnDialog = [&](QWidget* dialog, int visit) {
            if (visit == 0) {
                FillDialog(dialog, year, 1);
                return;
            }
            // Read before the dialog closes, to show that the refusal neither shortened nor
            // cleaned the text.
            yearAfterTheBox = dialog->findChild<QLineEdit*>("ERok")->text();
            Press(dialog, "BAnuluj");
        };
        EXPECT_EQ(RunAnaliza(run, ReportDatabase(), User(), ""), "");
        EXPECT_EQ(run.Boxes, std::vector<std::string>{kRefusedYear});
        EXPECT_EQ(run.DialogVisits, 2) << "the dialog stays open after the box";
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts in full on failure.
        EXPECT_TRUE(yearAfterTheBox == year) << "the year box keeps the text whole";
        EXPECT_EQ(run.WindowVisits, 0);
    }
}

// Leading blanks and zeros are part of an accepted number: the report is the
// year's, and its headings carry the text as typed.
TEST(BadInputTest, LongAcceptedYearTextsReachTheHeadingsWhole) {
    TAbortingWatchdog watchdog(60, "BadInputTest.LongAcceptedYearTexts");
    // 99996 filler characters and the four digits make 100000 in all. Both kinds still parse as
    // 2024.
    for (const QString& year : {QString(99996, ' ') + "2024", QString(99996, '0') + "2024"}) {
        SCOPED_TRACE("year of " + std::to_string(year.size()) + " characters starting with '" +
                     year.left(1).toStdString() + "'");
        // The stored report for the plain year serves as the pattern. Only its heading lines,
        // those starting with "Budynki ", get the long year; the others must match unchanged.
        QStringList expected = testing_support::ExpectedLines("2024-II.txt");
        for (QString& line : expected)
            if (line.startsWith("Budynki ")) line.replace(" 2024 roku:", " " + year + " roku:");
        TRun run;
        // Item 1 is the second quarter, matching the 2024-II file.
        run.OnDialog = [&](QWidget* dialog, int) { FillDialog(dialog, year, 1); };
        EXPECT_EQ(RunAnaliza(run, ReportDatabase(), User(), ""), "");
        EXPECT_TRUE(run.Boxes.empty());
        // Must stop the test on a mismatch, as the loop indexes the report by the expected count.
        ASSERT_EQ(run.Report.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(run.Report[i] == expected[i]) << "line " << i + 1 << " of " << run.Report[i].size()
                                                       << " characters";
    }
}

// A typed quarter selects no item, so the query lacks its year parameter; a
// character the system's code page lacks is named as soon as the text is read.
TEST(BadInputTest, TypedQuarterTextsEndTheRunWithAClearError) {
    TAbortingWatchdog watchdog(60, "BadInputTest.TypedQuarterTexts");
    // "II\t" shows that a near match of a list item isn't enough. The last two fail earlier, on
    // converting the text, and the error names the character by code point: the bytes E4 B8 AD are
    // U+4E2D.
    const struct {
        QString Quarter;
        std::string Error;
    } cases[] = {
        {QString(100000, 'I'), "Field \"rok\" not found"},
        {"II\t", "Field \"rok\" not found"},
        {"\x01", "Field \"rok\" not found"},
        {QString::fromUtf8("II\xE4\xB8\xAD"), "Character U+4E2D has no Windows-1250 form"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "Character U+1F600 has no Windows-1250 form"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("quarter of " + std::to_string(c.Quarter.size()) + " characters");
        TRun run;
        // The -1 selects no item, so the quarter exists only as typed text.
        run.OnDialog = [&](QWidget* dialog, int) { FillDialog(dialog, "2024", -1, c.Quarter); };
        EXPECT_EQ(RunAnaliza(run, ReportDatabase(), User(), ""), c.Error);
        // The error ends the run itself and isn't shown in a box.
        EXPECT_TRUE(run.Boxes.empty());
        EXPECT_EQ(run.WindowVisits, 0);
        // A busy cursor set for the report must be taken off on the error path too.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// Links to the report register under names no one would choose.
class TOddNames {
public:
    // Makes a private directory under VEMTRIX_TEST_DIR, or under /tmp if that is unset or empty.
    // mkdtemp writes the final name over the X's, so it needs the string's own buffer. FDir stays
    // empty if it fails.
    TOddNames() {
        const char* base = std::getenv("VEMTRIX_TEST_DIR");
        std::string tmpl = std::string(base != nullptr && *base ? base : "/tmp") + "/faults-names.XXXXXX";
        if (mkdtemp(tmpl.data()) != nullptr) FDir = tmpl;
    }
    // The error_code overload keeps the destructor from throwing. remove_all deletes the links
    // themselves and doesn't follow them, so the register stays.
    ~TOddNames() {
        std::error_code ignored;
        if (!FDir.empty()) std::filesystem::remove_all(FDir, ignored);
    }
    // dir/relative, a link to the register.
    std::string Link(const std::string& relative) const {
        const std::filesystem::path path = FDir + "/" + relative;
        std::error_code ec;
        // The name may contain slashes, so its directories are made first. A failure here isn't
        // tested on its own: it makes the link fail next, and that error is reported.
        std::filesystem::create_directories(path.parent_path(), ec);
        std::filesystem::create_symlink(ReportDatabase(), path, ec);
        EXPECT_FALSE(ec) << ec.message();
        return path;
    }
    // Gives the name without creating anything, for the case where the connection is to be
    // refused.
    std::string Path(const std::string& relative) const { return FDir + "/" + relative; }

private:
    std::string FDir;
};

TEST(BadInputTest, ConnectionArgumentsGiveTheConnectionBoxOrConnectWhole) {
    TAbortingWatchdog watchdog(90, "BadInputTest.ConnectionArguments");
    TTestServer& server = TTestServer::Get();
    ASSERT_TRUE(server.Ready()) << server.Error();
    ASSERT_TRUE(server.Start());
    // Lives until the end of the test, because its links must exist during every run below.
    const TOddNames names;
    // Holds a control character, a byte that is invalid in UTF-8, both kinds of quote and an
    // equals sign.
    const std::string odd = "a\x01\xFF'\"=b";
    const std::string password = Env("VEMTRIX_TEST_PASSWORD");

    // Dialog means the connection worked. Refused accepts any reason in the box, while TooLong
    // demands the exact one. With NoRights the connection succeeds and the error comes only when
    // the report reads its table.
    enum TOutcome { Dialog, Refused, TooLong, NoRights };
    struct TCase {
        const char* What;
        std::string Database, User, Password;
        TOutcome Outcome;
        const char* Detail;  // in the box (Refused, TooLong) or the error (NoRights)
    };
    // The long database name uses two directories of 150 characters because a single path
    // component is limited to 255 bytes on common file systems. In the name with a line break, the
    // rest must stay part of the name: the run attaches but gets no rights from the role written
    // there.
    const TCase cases[] = {
        {"embedded: a user name of 300 bytes", ReportDatabase(), std::string(300, 'U'), "", TooLong,
         "The value of the database parameter \"user_name\" is longer than 255 bytes"},
        {"embedded: a password of 300 bytes", ReportDatabase(), User(), std::string(300, 'p'), TooLong,
         "The value of the database parameter \"password\" is longer than 255 bytes"},
        {"a database name of over 300 bytes", names.Link(std::string(150, 'k') + "/" + std::string(150, 'l') + "/r.fdb"),
         User(), "", Dialog, ""},
        {"a database name holding 0x01, quotes, = and a blank", names.Link("rejestr =\x01'\"x.fdb"), User(), "",
         Dialog, ""},
        {"a database name holding 0xFF", names.Path("rejestr\xFF.fdb"), User(), "", Refused, ""},
        // Embedded, any user name attaches; its bytes travel whole, as UTF-8.
        {"embedded: a user name holding odd bytes", ReportDatabase(), odd, "", Dialog, ""},
        {"embedded: a user name holding a line break and a parameter", ReportDatabase(),
         "SYSDBA\r\nsql_role_name=RDB$ADMIN", "", NoRights, "no permission for SELECT access to TABLE BUDYNKI"},
        {"server: a user name of 300 bytes", server.Database(), std::string(300, 'U'), password, TooLong,
         "The value of the database parameter \"user_name\" is longer than 255 bytes"},
        {"server: a password of 300 bytes", server.Database(), User(), std::string(300, 'p'), TooLong,
         "The value of the database parameter \"password\" is longer than 255 bytes"},
        {"server: a user name holding odd bytes", server.Database(), odd, password, Refused, ""},
        {"server: a password holding odd bytes", server.Database(), User(), odd, Refused, ""},
        {"server: a password holding quotes, =, a blank and 0x01", server.Database(), TTestServer::OddUser(),
         TTestServer::OddPassword(), Dialog, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TRun run;
        run.OnDialog = [&](QWidget* dialog, int) {
            // A rights error needs the report to start, so the dialog is filled in. For the other
            // outcomes reaching the dialog is proof enough and it is cancelled.
            if (c.Outcome == NoRights)
                FillDialog(dialog, "2024", 1);
            else
                Press(dialog, "BAnuluj");
        };
        std::string errorClass;
        const std::string error = RunAnaliza(run, c.Database, c.User, c.Password, &errorClass);
        switch (c.Outcome) {
        case Dialog:
            EXPECT_EQ(error, "");
            EXPECT_TRUE(run.Boxes.empty()) << (run.Boxes.empty() ? "" : run.Boxes[0]);
            EXPECT_EQ(run.DialogVisits, 1);
            break;
        case Refused:
        case TooLong:
            // The box has already told the user the reason, so the run ends with the silent EAbort
            // and not with the connection error itself.
            EXPECT_EQ(error, "Operation aborted");
            EXPECT_NE(errorClass.find("EAbort"), std::string::npos) << errorClass;
            EXPECT_EQ(run.DialogVisits, 0);
            // Stops the test if there is no box, since the checks below read Boxes[0].
            ASSERT_EQ(run.Boxes.size(), 1u);
            // rfind from position 0 can match only at the start, so this tests for a prefix.
            EXPECT_EQ(run.Boxes[0].rfind(kConnectionFailed, 0), 0u) << run.Boxes[0];
            EXPECT_GT(run.Boxes[0].size(), kConnectionFailed.size()) << "the box gives a reason";
            if (c.Outcome == TooLong) {
                EXPECT_EQ(run.Boxes[0], kConnectionFailed + c.Detail);
            }
            // An empty text is found in every string, so the check makes sense only for a real
            // password.
            if (!c.Password.empty()) {
                EXPECT_EQ(run.Boxes[0].find(c.Password), std::string::npos) << "the box shows the password";
            }
            break;
        case NoRights:
            // The error comes through as the run's result, without a box, and no report window
            // opens.
            EXPECT_EQ(error, c.Detail);
            EXPECT_TRUE(run.Boxes.empty());
            EXPECT_EQ(run.WindowVisits, 0);
            break;
        }
    }
}

}  // namespace
