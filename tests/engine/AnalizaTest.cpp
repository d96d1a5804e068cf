// The library end to end, loaded and called as a host calls it, with the
// dialog and the result window driven by the names of their widgets.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "Vemtrix.h"
#include "common/Child.h"
#include "common/Env.h"
#include "common/Expected.h"
#include "common/ModalDriver.h"
#include "common/ModalWatch.h"
#include "platform/ib/IB.h"
#include "platform/ib/IBDatabase.h"
#include "platform/ib/IBSQL.h"
#include "platform/rtl/CodePage.h"
#include "common/Library.h"

namespace {

using testing_support::Env;
using testing_support::TChild;
using testing_support::ThisProgram;
using testing_support::WithFileHidden;

using testing_support::TLibrary;

// The one QApplication of this program, made on the first call. Qt keeps references to argc and
// argv for as long as the application lives, so they are static too. The object is never deleted,
// which keeps it out of the destruction of statics at exit.
QApplication& App() {
    static int argc = 1;
    static char name[] = "vemtrix-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Loaded once, with Polish regional settings, as a host on a Polish desktop would.
const TLibrary& Library() {
    // The order matters: LC_ALL must be set before the QApplication is made, because Qt takes up
    // the locale there, and both must be in place before the library loads. The static initializer
    // runs once, so later changes of the locale variables do not reload anything.
    static TLibrary lib = [] {
        setenv("LC_ALL", "pl_PL.UTF-8", 1);
        App();
        return testing_support::LoadLibrary();
    }();
    return lib;
}

std::string ReportDatabase() { return Env("VEMTRIX_TEST_REPORT_FDB"); }
// Unlike ReportDatabase, a missing user is no test failure: unset or empty gives SYSDBA.
std::string User() {
    const char* u = std::getenv("VEMTRIX_TEST_USER");
    return u != nullptr && *u ? u : "SYSDBA";
}

// The quarter left as the dialog comes up.
const int kAsShown = -2;

// What the user does, and what the test saw.
struct TScript {
    QString Year;
    int QuarterIndex = 1;  // -1: the quarter text is typed in; kAsShown
    QString TypedQuarter;
    bool Cancel = false;
    // Called after the box's text is noted and before its OK button is clicked, so it sees the
    // state of the run while the box holds it up.
    std::function<void()> OnBox;  // runs while a message box is up

    // From here on the fields are filled in by TDriver. They are never reset, so each run needs a
    // fresh script.
    std::vector<QString> Boxes;
    bool DialogSeen = false;
    bool WindowShown = false;
    // Taken at the moment the result window is answered; it tells whether an override cursor was
    // still set then.
    bool CursorOverriddenWhenShown = false;
    QStringList Report;
};

using testing_support::Child;

// Answers every modal widget that comes up, as the script says.
class TDriver {
public:
    // Ticks every 10 ms, and since the timer is a member, the answering ends with the driver. The
    // script is held by reference and must outlive it. The last argument lets a widget be answered
    // even before it is visible.
    explicit TDriver(TScript& script) : FScript(script) {
        testing_support::AnswerNewModals(&FTimer, [this](QWidget* w) { return Step(w); }, false);
        FTimer.start(10);
    }

private:
    // Whether w is one of the widgets the script answers.
    bool Step(QWidget* w) {
        // The kind of widget decides: a message box by its class, the dialog and the result window
        // by their object names. The modal loop delivers the ticks, so this runs inside the
        // library's call, and each click is made while that call waits.
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            FScript.Boxes.push_back(box->text());
            if (FScript.OnBox) FScript.OnBox();
            box->button(QMessageBox::Ok)->click();
        } else if (w->objectName() == "DataF") {
            FScript.DialogSeen = true;
            auto* year = Child<QLineEdit>(w, "ERok");
            auto* quarter = Child<QComboBox>(w, "CBKwartal");
            // Child has already reported the failure. Returning true marks the dialog as answered,
            // so the same failure is not added again on every tick.
            if (year == nullptr || quarter == nullptr) return true;
            QTest::keyClicks(year, FScript.Year);
            // Three cases: 0 or more picks that entry, -1 types a text over the shown one, and
            // kAsShown (-2) matches neither branch and leaves the box untouched.
            if (FScript.QuarterIndex >= 0) {
                quarter->setCurrentIndex(FScript.QuarterIndex);
            } else if (FScript.QuarterIndex == -1) {
                // With the whole text selected, the first key replaces it; otherwise the typed
                // quarter would be added to what is there.
                quarter->lineEdit()->selectAll();
                QTest::keyClicks(quarter->lineEdit(), FScript.TypedQuarter);
            }
            auto* button = Child<QAbstractButton>(w, FScript.Cancel ? "BAnuluj" : "BOK");
            if (button != nullptr) button->click();
        } else if (w->objectName() == "WynikF") {
            FScript.WindowShown = true;
            FScript.CursorOverriddenWhenShown = QApplication::overrideCursor() != nullptr;
            auto* view = Child<QPlainTextEdit>(w, "RichEdit");
            if (view != nullptr) {
                FScript.Report = view->toPlainText().split('\n');
                // A text that ends with a line break splits into one empty line too many. Dropping
                // it gives the same form as ExpectedLines, so the line counts can be compared.
                if (!FScript.Report.isEmpty() && FScript.Report.back().isEmpty()) FScript.Report.pop_back();
            }
            Child<QAbstractButton>(w, "BitBtn1")->click();
        } else {
            // An unknown widget is not marked as answered, so it is offered again on the next
            // tick, by which time it may have its object name.
            return false;
        }
        return true;
    }

    TScript& FScript;
    QTimer FTimer;
};

// Runs Analiza; the message of the error that left it, or "" when none did.
std::string RunReport(TScript& script, const char* database, const char* user, const char* password,
                std::string* errorClass = nullptr) {
    const TLibrary& lib = Library();
    // This text matches none of the messages the tests expect, so a library that did not load
    // fails them instead of crashing on a null pointer.
    if (lib.Analiza == nullptr) return "no library";
    // Must exist before the call: Analiza returns only after its modal widgets are closed, and the
    // driver's ticks are what answers them.
    TDriver driver(script);
    try {
        lib.Analiza(7, database, user, password, "ignored", -1);
    } catch (const std::exception& e) {
        // typeid of a reference gives the class actually thrown, not std::exception. The name is
        // the compiler's own form, so tests search it for "EAbort" or compare it with another
        // typeid name.
        if (errorClass != nullptr) *errorClass = typeid(e).name();
        return e.what();
    }
    return "";
}

std::string RunReport(TScript& script, std::string* errorClass = nullptr) {
    // The strings are held in locals because the call receives only their character pointers,
    // which must stay valid until it returns.
    const std::string db = ReportDatabase();
    const std::string user = User();
    return RunReport(script, db.c_str(), user.c_str(), "unused", errorClass);
}

// The report, line by line, as the expected text has it.
void ExpectLines(const QStringList& report, const char* name) {
    const QStringList expected = testing_support::ExpectedLines(name);
    // Equal sizes are needed for the indexing below. ASSERT leaves only this function; the calling
    // test goes on after it.
    ASSERT_EQ(report.size(), expected.size()) << name << ":\n" << report.join('\n').toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(report[i].toStdString(), expected[i].toStdString()) << name << ", line " << i + 1;
}

// The labels of the main lines of a section (0 added, 1 removed).
std::set<QString> Labels(const QStringList& report, int section) {
    std::set<QString> labels;
    // -1 stands for the part before the first heading, whose lines belong to no section.
    int current = -1;
    for (const QString& line : report) {
        if (line.startsWith("Budynki dodane")) current = 0;
        if (line.startsWith(QString::fromUtf8("Budynki usunięte"))) current = 1;
        // A main line begins with a digit, and its label is the first 12 characters without the
        // blanks around them: "10-1" padded to 12 gives "10-1". Headings, separators and other
        // lines are passed over. As the result is a set, neither order nor repetition of labels is
        // checked.
        if (current == section && !line.isEmpty() && line[0].isDigit()) labels.insert(line.left(12).trimmed());
    }
    return labels;
}

// Quarters I and IV have open bounds; quarter IV of 2024 removes nothing, so
// that section ends with its separator; OK on the quarter as the dialog shows
// it is quarter I's report.
TEST(AnalizaTest, EachQuarterListsItsOwnBuildings) {
    // Each case is checked in one of two ways: with a text, the whole report line by line; without
    // one, just the labels of both sections. The empty sets in the cases with a text are therefore
    // not expectations.
    struct {
        int Index;
        std::set<QString> Added, Removed;  // checked when no text is given
        const char* Text;                  // the whole report, when given
    } cases[] = {
        {0, {"10-1"}, {"12-1"}, nullptr},
        {1, {}, {}, "2024-II.txt"},
        {2, {}, {}, "2024-III.txt"},
        {3, {}, {}, "2024-IV.txt"},
        {kAsShown, {"10-1"}, {"12-1"}, nullptr},
    };
    for (const auto& c : cases) {
        TScript script;
        script.Year = "2024";
        script.QuarterIndex = c.Index;
        EXPECT_EQ(RunReport(script), "") << c.Index;
        // Stops the whole test, since without a window the report is empty and the checks below
        // would only repeat that failure.
        ASSERT_TRUE(script.WindowShown) << c.Index;
        EXPECT_FALSE(script.CursorOverriddenWhenShown) << c.Index;
        EXPECT_TRUE(script.Boxes.empty()) << c.Index;
        // Checked again after the return: an override cursor left behind would stay on the host's
        // whole application.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.Index;
        if (c.Text != nullptr) {
            ExpectLines(script.Report, c.Text);
        } else {
            EXPECT_EQ(Labels(script.Report, 0), c.Added) << c.Index;
            EXPECT_EQ(Labels(script.Report, 1), c.Removed) << c.Index;
        }
    }
}

// The default quarter is still picked before the cancel button is clicked, so the dialog is left
// with its fields filled in. A cancelled run is no error: the message is empty.
TEST(AnalizaTest, CancelReturnsWithoutQueryOrWindow) {
    TScript script;
    script.Year = "2024";
    script.Cancel = true;
    EXPECT_EQ(RunReport(script), "");
    EXPECT_TRUE(script.DialogSeen);
    EXPECT_FALSE(script.WindowShown);
    EXPECT_TRUE(script.Boxes.empty());
}

// The dialog is confirmed with OK, so the error comes from the work after it. It must reach the
// caller with its message unchanged, no window may have come up, and the cursor must be back
// although the run was cut short.
TEST(AnalizaTest, ATypedQuarterEndsTheRunWithTheMissingParameter) {
    TScript script;
    script.Year = "2024";
    script.QuarterIndex = -1;
    script.TypedQuarter = "II";
    EXPECT_EQ(RunReport(script), "Field \"rok\" not found");
    EXPECT_FALSE(script.WindowShown);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// An error raised in the middle of the report must leave the same state as one at its start: no
// result window and no override cursor.
TEST(AnalizaTest, YearOneQuarterOnePassesTheAddedSectionAndFailsAtTheRemoved) {
    TScript script;
    script.Year = "1";
    script.QuarterIndex = 0;
    EXPECT_EQ(RunReport(script), "Invalid argument to date encode");
    EXPECT_FALSE(script.WindowShown);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A null name and an empty one must behave alike; the password is null in both rounds. The user
// sees the reason in the box, while the caller gets only the abort, recognised by its class and
// its fixed message.
TEST(AnalizaTest, EmptyDatabaseNameShowsTheBoxAndAborts) {
    for (bool null : {false, true}) {
        TScript script;
        std::string errorClass;
        const std::string user = User();
        EXPECT_EQ(RunReport(script, null ? nullptr : "", user.c_str(), nullptr, &errorClass), "Operation aborted");
        EXPECT_NE(errorClass.find("EAbort"), std::string::npos) << errorClass;
        // Exactly one box, and an ASSERT because the next check reads the first element.
        ASSERT_EQ(script.Boxes.size(), 1u);
        EXPECT_EQ(script.Boxes[0].toStdString(),
                  "Nie powiodło się połączenie z bazą, przyczyna:\r\nDatabase name is missing");
        EXPECT_FALSE(script.DialogSeen);
    }
}

// Both runs use the library loaded once for this process, so anything the first run left in it
// would show in the second. The expected label is the same in both rounds.
TEST(AnalizaTest, TwoRunsInARowStartAfresh) {
    for (int i = 0; i < 2; ++i) {
        TScript script;
        script.Year = "2024";
        script.QuarterIndex = 3;
        EXPECT_EQ(RunReport(script), "");
        EXPECT_EQ(Labels(script.Report, 0), (std::set<QString>{"11-1"}));
    }
}

// ---- the end of a run, as the database sees it -------------------------------------------

// A register of the test's own whose database triggers log every start,
// commit and rollback of a transaction and every disconnect, each through an
// autonomous transaction. With refuseStarts, the report user's transactions
// fail to start (after the start is logged).
std::string LoggedRegister(const std::string& name, bool refuseStarts) {
    const std::string dir = Env("VEMTRIX_TEST_DIR");
    const std::string path = dir + "/" + name + ".fdb";
    const std::string script = dir + "/" + name + ".sql";
    // The triggers insert into the log on behalf of whoever is attached, so the table and the
    // sequence are open to PUBLIC. The terminator changes to ^ because the trigger bodies contain
    // semicolons, which would otherwise end the statement early.
    std::string sql = "CREATE SEQUENCE LOG_SEQ;\n"
                      "CREATE TABLE TRANSACTION_LOG (ID INTEGER, EVENT VARCHAR(10), USR VARCHAR(63), TRX BIGINT);\n"
                      "GRANT INSERT ON TRANSACTION_LOG TO PUBLIC;\n"
                      "GRANT USAGE ON SEQUENCE LOG_SEQ TO PUBLIC;\n"
                      "CREATE EXCEPTION TRANSACTIONS_REFUSED 'Transactions are refused here';\n"
                      "COMMIT;\n"
                      "SET TERM ^;\n";
    // The log's own transactions would fire the triggers again: a session flag stops that.
    const struct {
        const char* Event;
        const char* On;
    } triggers[] = {{"START", "TRANSACTION START"},
                    {"COMMIT", "TRANSACTION COMMIT"},
                    {"ROLLBACK", "TRANSACTION ROLLBACK"},
                    {"DISCONNECT", "DISCONNECT"}};
    // Builds one trigger for each event, such as LOG_START ON TRANSACTION START. The transaction
    // number is read into T before the autonomous block, since inside it CURRENT_TRANSACTION would
    // be the log's own. The autonomous transaction commits by itself, so an entry stays even when
    // the logged transaction is rolled back or refused.
    for (const auto& t : triggers)
        sql += std::string("CREATE TRIGGER LOG_") + t.Event + " ON " + t.On +
               " POSITION 0 AS\n"
               "DECLARE T BIGINT;\n"
               "BEGIN\n"
               "  T = CURRENT_TRANSACTION;\n"
               "  IF (RDB$GET_CONTEXT('USER_SESSION', 'LOGGING') IS NULL) THEN\n"
               "  BEGIN\n"
               "    RDB$SET_CONTEXT('USER_SESSION', 'LOGGING', '1');\n"
               "    IN AUTONOMOUS TRANSACTION DO\n"
               "      INSERT INTO TRANSACTION_LOG VALUES (NEXT VALUE FOR LOG_SEQ, '" +
               t.Event +
               "', CURRENT_USER, :T);\n"
               "    RDB$SET_CONTEXT('USER_SESSION', 'LOGGING', NULL);\n"
               "  END\n"
               "END^\n";
    // POSITION 1 puts this after the logging trigger at POSITION 0, so the refused start is
    // already in the log. The check of the session flag lets the log's own autonomous transaction
    // start; without it the logging itself would be refused. Transactions of other users start as
    // usual.
    if (refuseStarts)
        sql += "CREATE TRIGGER REFUSE_START ON TRANSACTION START POSITION 1 AS\n"
               "BEGIN\n"
               "  IF (CURRENT_USER = '" + User() +
               "' AND RDB$GET_CONTEXT('USER_SESSION', 'LOGGING') IS NULL) THEN\n"
               "    EXCEPTION TRANSACTIONS_REFUSED;\n"
               "END^\n";
    sql += "SET TERM ;^\nCOMMIT;\n";
    FILE* f = std::fopen(script.c_str(), "w");
    if (f == nullptr) {
        ADD_FAILURE() << "cannot write " << script;
        return path;
    }
    std::fputs(sql.c_str(), f);
    std::fclose(f);
    // The steps are joined by &&, and -bail makes isql stop at its first error, so a failure
    // anywhere gives a status other than 0. The log script comes last: what the schema and
    // report.sql do happens before the triggers exist and is not logged.
    const std::string create = std::string(VEMTRIX_SOURCE_DIR) + "/tests/fixtures/create-db '" + path +
                               "' --schema-only && isql-fb -q -bail -user SYSDBA -ch UTF8 '" + path + "' -i '" +
                               VEMTRIX_SOURCE_DIR + "/tests/fixtures/report.sql' && isql-fb -q -bail -user SYSDBA '" +
                               path + "' -i '" + script + "' >/dev/null";
    EXPECT_EQ(std::system(create.c_str()), 0) << create;
    return path;
}

struct TLogEntry {
    std::string Event, Transaction;
};

// The report user's log entries after the one numbered last, which moves on.
std::vector<TLogEntry> LogEntries(const std::string& path, int& last) {
    // Declared in the order of their dependence, so that they are destroyed the other way round:
    // the query, then the transaction, then the connection. Each call attaches anew and starts a
    // new transaction, so it sees what was committed up to then.
    ib::TIBDatabase db(nullptr);
    db.SetDatabaseName(path);
    db.Params().Add("user_name=SYSDBA");
    db.SetConnected(true);
    ib::TIBTransaction tr(nullptr);
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();
    ib::TIBSQL q(nullptr);
    q.SetDatabase(&db);
    q.SetTransaction(&tr);
    // This connection is logged as well, under SYSDBA; the condition on USR keeps its entries out
    // as long as the report user is another one. The name is compared as exact text with what
    // CURRENT_USER gave.
    q.SQL().Add("select ID, EVENT, TRX from TRANSACTION_LOG where USR = '" + User() + "' and ID > " +
                std::to_string(last) + " order by ID");
    q.ExecQuery();
    std::vector<TLogEntry> entries;
    for (; !q.Eof(); q.Next()) {
        // The rows come in the order of ID, so last ends at the highest one read. With last at 4
        // and new entries 5, 6 and 7, three are returned and last becomes 7; with no new entries
        // it stays at 4.
        last = q.Fields(0).AsInteger();
        entries.push_back({q.Fields(1).AsString(), q.Fields(2).AsString()});
    }
    return entries;
}

std::vector<std::string> Events(const std::vector<TLogEntry>& entries) {
    std::vector<std::string> events;
    for (const TLogEntry& e : entries) events.push_back(e.Event);
    return events;
}

// However the run ends, freeing the data module commits the run's one
// transaction and then disconnects.
TEST(AnalizaTest, EveryRunCommitsItsTransactionThenDisconnects) {
    const std::string db = LoggedRegister("logged", false);
    const std::string user = User();
    int last = 0;
    // Moves last past whatever the setting up of the database logged, so that the first case sees
    // only its own entries.
    LogEntries(db, last);
    const struct {
        const char* What;
        int Index;
        const char* Year;
        bool Cancel;
        std::string Error;
    } cases[] = {
        {"cancelled", 1, "2024", true, ""},
        {"a typed quarter", -1, "2024", false, "Field \"rok\" not found"},
        {"a boundary date out of range", 0, "1", false, "Invalid argument to date encode"},
        {"a whole report", 1, "2024", false, ""},
    };
    for (const auto& c : cases) {
        TScript script;
        script.Year = c.Year;
        script.QuarterIndex = c.Index;
        // Used just by the case with index -1; the others pick their quarter from the list.
        script.TypedQuarter = "II";
        script.Cancel = c.Cancel;
        EXPECT_EQ(RunReport(script, db.c_str(), user.c_str(), "any"), c.Error) << c.What;
        EXPECT_TRUE(script.DialogSeen) << c.What;
        // Read after RunReport has returned, when the run must have disconnected. As last moves on
        // with each reading, the next case starts behind these entries.
        const std::vector<TLogEntry> log = LogEntries(db, last);
        EXPECT_EQ(Events(log), (std::vector<std::string>{"START", "COMMIT", "DISCONNECT"})) << c.What;
        // The check above lets the test go on when it fails, so the size is tested before
        // indexing. The same number in both entries shows that the transaction committed is the
        // one that was started; the number logged at the disconnect is not compared.
        if (log.size() >= 2) {
            EXPECT_EQ(log[0].Transaction, log[1].Transaction) << c.What;
        }
    }
}

// The attach works and the start of the transaction fails: the box with the
// server's message, then the abort; the connection stays open until the data
// module is freed.
TEST(AnalizaTest, ARefusedTransactionStartShowsTheBoxAndAborts) {
    const std::string db = LoggedRegister("refusing", true);
    const std::string user = User();
    int last = 0;
    LogEntries(db, last);
    TScript script;
    std::vector<std::string> whileTheBoxShows;
    // Reads the log through a connection of its own while the run is held up by the box. It also
    // moves last, so the reading after the run returns only what came later.
    script.OnBox = [&] { whileTheBoxShows = Events(LogEntries(db, last)); };
    std::string errorClass;
    EXPECT_EQ(RunReport(script, db.c_str(), user.c_str(), "any", &errorClass), "Operation aborted");
    EXPECT_NE(errorClass.find("EAbort"), std::string::npos) << errorClass;
    ASSERT_EQ(script.Boxes.size(), 1u);
    EXPECT_EQ(script.Boxes[0].toStdString(),
              "Nie powiodło się połączenie z bazą, przyczyna:\r\nexception 1\r\nTRANSACTIONS_REFUSED\r\n"
              "Transactions are refused here\r\nAt trigger 'REFUSE_START' line: 4, col: 5");
    EXPECT_FALSE(script.DialogSeen);
    // The start is logged although it was refused, and no DISCONNECT is there yet.
    EXPECT_EQ(whileTheBoxShows, std::vector<std::string>{"START"});
    // Neither COMMIT nor ROLLBACK may appear, since no transaction ever came into being.
    EXPECT_EQ(Events(LogEntries(db, last)), std::vector<std::string>{"DISCONNECT"});
}

// ---- through the server, where passwords and roles are checked -------------------------

TEST(AnalizaServerTest, AWrongPasswordShowsTheServersRefusal) {
    TScript script;
    const std::string db = Env("VEMTRIX_TEST_SERVER_DB");
    const std::string user = Env("VEMTRIX_TEST_USER");
    std::string errorClass;
    EXPECT_EQ(RunReport(script, db.c_str(), user.c_str(), "wrong=secret", &errorClass), "Operation aborted");
    EXPECT_NE(errorClass.find("EAbort"), std::string::npos) << errorClass;
    ASSERT_EQ(script.Boxes.size(), 1u);
    const std::string box = script.Boxes[0].toStdString();
    // rfind with position 0 looks only at the beginning, so this tests for a prefix. The rest is
    // the server's wording, of which just one word is required.
    EXPECT_EQ(box.rfind("Nie powiodło się połączenie z bazą, przyczyna:\r\n", 0), 0u) << box;
    EXPECT_NE(box.find("password"), std::string::npos) << box;
    // The password given must not be shown to the user.
    EXPECT_EQ(box.find("wrong=secret"), std::string::npos) << box;
    EXPECT_FALSE(script.DialogSeen);
}

TEST(AnalizaServerTest, APasswordWithEqualsAndBlanksIsAccepted) {
    TScript script;
    script.Cancel = true;
    const std::string db = Env("VEMTRIX_TEST_SERVER_DB");
    const std::string user = Env("VEMTRIX_TEST_USER");
    const std::string password = Env("VEMTRIX_TEST_PASSWORD");
    // These two check the setting, not the library: with a plain password the test would pass
    // without trying what it is for. The equals sign matters because connection parameters have
    // the form name=value, as in LogEntries.
    ASSERT_NE(password.find('='), std::string::npos);
    ASSERT_NE(password.find(' '), std::string::npos);
    EXPECT_EQ(RunReport(script, db.c_str(), user.c_str(), password.c_str()), "");
    // A refused connection shows a box and no dialog, so reaching the dialog is enough to prove
    // that the password was accepted, and the run can be cancelled there.
    EXPECT_TRUE(script.DialogSeen);
    EXPECT_TRUE(script.Boxes.empty());
}

// The host hands over Windows-1250 texts; Polish letters reach the server whole.
TEST(AnalizaServerTest, PolishLettersInThePasswordAndTheFileName) {
    const std::string password = rtl::Utf8ToCp1250(Env("VEMTRIX_TEST_POLISH_PASSWORD"));
    // \xB3 is the Windows-1250 byte for ł. Finding it makes sure that the password contains a
    // Polish letter and that it was converted from UTF-8.
    ASSERT_NE(password.find('\xB3'), std::string::npos);
    {
        TScript script;
        script.Cancel = true;
        const std::string db = Env("VEMTRIX_TEST_SERVER_DB");
        const std::string user = Env("VEMTRIX_TEST_POLISH_USER");
        EXPECT_EQ(RunReport(script, db.c_str(), user.c_str(), password.c_str()), "");
        EXPECT_TRUE(script.DialogSeen);
        EXPECT_TRUE(script.Boxes.empty());
    }
    {
        // The literal is split because a hex escape takes every hex digit that follows: in one
        // piece, \xF3d would be read as a single, longer escape. The name is rejestr-łódź.fdb in
        // Windows-1250.
        const std::string copy = Env("VEMTRIX_TEST_DIR") + "/rejestr-\xB3\xF3" "d\x9F.fdb";
        const std::string copyUtf8 = rtl::Cp1250ToUtf8(copy);
        // The copy is made under the UTF-8 name, while the library below gets the Windows-1250
        // one. The run can succeed only if the library converts the name to the one on disk.
        ASSERT_EQ(std::system(("cp '" + ReportDatabase() + "' '" + copyUtf8 + "'").c_str()), 0);
        TScript script;
        script.Year = "2024";
        script.QuarterIndex = 3;
        const std::string user = User();
        EXPECT_EQ(RunReport(script, copy.c_str(), user.c_str(), "any"), "");
        EXPECT_TRUE(script.WindowShown);
        std::remove(copyUtf8.c_str());
    }
}

TEST(AnalizaServerTest, AUserWithoutTheRoleIsRefusedByTheFirstQuery) {
    TScript script;
    script.Year = "2024";
    const std::string db = Env("VEMTRIX_TEST_SERVER_DB");
    const std::string user = Env("VEMTRIX_TEST_NOROLE_USER");
    const std::string password = Env("VEMTRIX_TEST_NOROLE_PASSWORD");
    const std::string error = RunReport(script, db.c_str(), user.c_str(), password.c_str());
    // Searched for within the message, as the server puts more around it. The error leaves as
    // itself and not as an abort, unlike a refused connection.
    EXPECT_NE(error.find("no permission for SELECT access"), std::string::npos) << error;
    EXPECT_FALSE(script.WindowShown);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- without the client library ----------------------------------------------------------------

const char kHiddenClient[] = "VEMTRIX_TEST_CLIENT_HIDDEN";

// Runs in a child whose mount namespace hides libfbclient (see below).
TEST(AnalizaNoClientTest, CreatingTheDataModuleFailsAndNothingIsShown) {
    // Without the variable the client library is not hidden, and the expectations below would not
    // hold.
    if (std::getenv(kHiddenClient) == nullptr) GTEST_SKIP() << "runs inside ClientLibraryMissing only";
    TScript script;
    std::string errorClass;
    const std::string error = RunReport(script, &errorClass);
    EXPECT_NE(error.find("libfbclient"), std::string::npos) << error;
    // The client library's own error, as the connection component raises it.
    EXPECT_EQ(errorClass, typeid(ib::EIBClientError).name());
    // Repeats the failing load to get the loader's own reason. dlerror gives the text of the
    // latest failure and clears it, so it must be called right after.
    EXPECT_EQ(dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL), nullptr);
    const char* reason = dlerror();
    EXPECT_EQ(error, std::string("Unable to load the Firebird client library libfbclient.so.2: ") +
                         (reason != nullptr ? reason : "?"));
    EXPECT_TRUE(script.Boxes.empty());
    EXPECT_FALSE(script.DialogSeen);
}

TEST(AnalizaNoClientTest, CreatingTheDataModuleLetsTheClientErrorOutAsRaised) {
    if (std::getenv(kHiddenClient) == nullptr) GTEST_SKIP() << "runs inside ClientLibraryMissing only";
    TScript script;
    const std::string error = RunReport(script);
    // Not wrapped as a fault of the data module's layout.
    EXPECT_EQ(error.rfind("Unable to load the Firebird client library libfbclient.so.2: ", 0), 0u) << error;
}

TEST(AnalizaNoClientTest, ClientLibraryMissing) {
    // The child's filter takes only the tests whose names begin with Creating, so this one does
    // not start itself again; the variable guards a run started by hand with it set.
    if (std::getenv(kHiddenClient) != nullptr) GTEST_SKIP() << "the child itself";
    if (geteuid() != 0) GTEST_SKIP() << "hiding a system library needs a mount namespace, which needs root";
    const std::string library = "/usr/lib/x86_64-linux-gnu/libfbclient.so.2";
    // The variable is set for unshare and passes through sh to the test program, where it switches
    // on the two tests above. Without it they would be skipped, and the child would still exit
    // with 0.
    TChild child(WithFileHidden(library, ThisProgram("AnalizaNoClientTest.Creating*")), {{kHiddenClient, "1"}});
    const int status = child.Wait();
    // The exit code below has a meaning only for a child that exited, not for one ended by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    // A mount that failed ends the child with 99, so it counts as a failure too, and the output
    // then contains NO-MOUNT.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's test failed:\n" << child.Output();
}

}  // namespace
