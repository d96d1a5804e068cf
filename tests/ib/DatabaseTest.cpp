// The connection: its parameter buffer, connecting and closing, the SQL
// dialect, the server's errors, and what a layout's stored Connected does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IBTestSupport.h"

using namespace ibtest;

namespace {

// The builder comes in as a function pointer and its exceptions pass straight through, which the
// refusal cases below depend on.
std::string Lines(const std::vector<std::string>& lines, std::string (*build)(const rtl::TStrings&)) {
    rtl::TStrings params;
    params.Assign(lines);
    return build(params);
}

// Lays out one item as a code byte, a length byte and the value's bytes, so Item(60, "ZAPIS") is
// 60, 5 and five letters. A value of 256 bytes would wrap the length to 0, so callers must stay
// within 255.
std::string Item(char code, const std::string& value) {
    return std::string(1, code) + static_cast<char>(value.size()) + value;
}

struct TDPBCase {
    std::vector<std::string> Params;
    std::string Expected;
};

TEST(DatabaseParameterBuffer, ItemsInTheOrderOfTheLinesWithTheValueAfterTheFirstEquals) {
    // The value itself holds an equals sign and ends in a blank, so splitting at the last "=" or
    // trimming the value would change the expected bytes.
    const std::string password = Cp("Tajne=hasło z blankami ");
    const std::string v255(255, 'x');
    const TDPBCase cases[] = {
        // The four lines of a report connection, in their order.
        {{"user_name=Jan Kowalski", "password=" + password, "lc_ctype=WIN1250", "sql_role_name=ZAPIS"},
         std::string("\x01") + Item(28, "Jan Kowalski") + Item(29, password) + Item(48, "WIN1250") +
             Item(60, "ZAPIS")},
        // Another order stays that order; an empty value is an empty item.
        {{"sql_role_name=ZAPIS", "password="}, std::string("\x01") + Item(60, "ZAPIS") + Item(29, "")},
        // Names without regard to case and surrounding blanks; values untouched.
        {{" User_Name = sysdba", "PASSWORD==a="}, std::string("\x01") + Item(28, " sysdba") + Item(29, "=a=")},
        // Blank lines carry nothing; a line without "=" has an empty value.
        {{"", "   ", "lc_ctype"}, std::string("\x01") + Item(48, "")},
        // 255 bytes is the longest value a length byte can count.
        {{"password=" + v255}, std::string("\x01") + Item(29, v255)},
        {{}, std::string("\x01")},
    };
    for (const auto& c : cases) EXPECT_EQ(Lines(c.Params, ib::BuildDPB), c.Expected) << c.Params.size();
}

struct TDPBErrorCase {
    std::string Line;
    std::string Message;
    std::string Secret;  // never in the message
};

TEST(DatabaseParameterBuffer, UnknownNamesAndLongValuesAreRefusedWithoutShowingTheValue) {
    // 300 letters are well past the limit, while the 256 used for user_name is the first length
    // that no longer fits. The table keeps 20 letters of each as the secret, so a message quoting
    // merely the start of the value would be caught too.
    const std::string longPassword(300, 's');
    const TDPBErrorCase cases[] = {
        {"password=" + longPassword, "The value of the database parameter \"password\" is longer than 255 bytes",
         longPassword.substr(0, 20)},
        {"user_name=" + std::string(256, 'u'),
         "The value of the database parameter \"user_name\" is longer than 255 bytes", std::string(20, 'u')},
        {"pasword=sekret123", "Unknown database parameter \"pasword\"", "sekret123"},
        {"isc_dpb_user_name=x", "Unknown database parameter \"isc_dpb_user_name\"", "=x"},
    };
    for (const auto& c : cases) {
        try {
            // A valid line goes first, so the refusal must come from the second line and must name
            // that one. ADD_FAILURE, unlike FAIL, lets the remaining cases run.
            Lines({"user_name=SYSDBA", c.Line}, ib::BuildDPB);
            ADD_FAILURE() << "accepted: " << c.Line.substr(0, 30);
        } catch (const rtl::EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.Message);
            EXPECT_EQ(e.Message().find(c.Secret), std::string::npos) << e.Message();
        }
    }
}

TEST(DatabaseConnection, ATooLongPasswordFailsTheConnectionClearly) {
    TConnection c = MakeConnection(RequiredEnv("VEMTRIX_TEST_FDB"));
    // Adding the line stands outside the try block and has to succeed: the length is checked when
    // the connection is opened, as the buffer is built from the parameters.
    c.DB->Params().Add("password=" + std::string(300, 'p'));
    try {
        c.DB->SetConnected(true);
        FAIL() << "connected";
    } catch (const rtl::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "The value of the database parameter \"password\" is longer than 255 bytes");
    }
    EXPECT_FALSE(c.DB->Connected());
}

TEST(DatabaseConnection, AnEmptyNameFailsBeforeAnyAttach) {
    TConnection c = MakeConnection("");
    try {
        c.DB->SetConnected(true);
        FAIL() << "connected";
    } catch (const ib::EIBError&) {
        FAIL() << "the server was asked";
    } catch (const rtl::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Database name is missing");
    }
    EXPECT_FALSE(c.DB->Connected());
}

TEST(DatabaseConnection, AMissingDatabaseGivesTheServersMessage) {
    TConnection c = MakeConnection("/nonexistent/folder/register.fdb");
    try {
        c.DB->SetConnected(true);
        FAIL() << "connected";
    } catch (const ib::EIBError& e) {
        // The server words its message itself, so the test looks for the path inside it and for a
        // nonzero code instead of comparing the whole text.
        EXPECT_NE(e.Message().find("/nonexistent/folder/register.fdb"), std::string::npos) << e.Message();
        EXPECT_NE(e.SQLCode(), 0);
    }
    EXPECT_FALSE(c.DB->Connected());
}

TEST(DatabaseConnection, ServerErrorsCarryEveryLineJoinedByCrLfAndTheSqlCode) {
    ib::TIBSQL q(nullptr);
    q.SetDatabase(FixtureDB());
    q.SetTransaction(FixtureTR());
    q.SQL().Add("select * from NO_SUCH_TABLE");
    try {
        // Nothing has prepared the statement before, so ExecQuery does it here and the unknown
        // table is reported from that step. The failed preparation must not stick, hence the check
        // of Prepared at the end.
        q.ExecQuery();
        FAIL() << "prepared";
    } catch (const ib::EIBError& e) {
        EXPECT_EQ(e.SQLCode(), -204);
        // rfind with position 0 can match at the very start and nowhere else, so this tests a
        // prefix. The table name is then looked for as a complete line between two CR LF pairs.
        EXPECT_EQ(e.Message().rfind("Dynamic SQL Error\r\nSQL error code = -204\r\n", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find("\r\nNO_SUCH_TABLE\r\n"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(q.Prepared());
}

// Expected is the smaller of the other two: a stored 3 on a dialect 1 database gives 1, and a
// stored 1 on a dialect 3 database stays 1.
struct TDialectCase {
    int DatabaseDialect;
    int Stored;
    int Expected;
};

TEST(DatabaseConnection, TheDialectIsLoweredToTheDatabasesWhenThatIsLower) {
    // Made once, ahead of the loop, because another call with the same name would delete the file
    // and build it again.
    const std::string dialect1 = ScratchDatabase("dialect1", "", 1);
    const TDialectCase cases[] = {{3, 3, 3}, {1, 3, 1}, {3, 1, 1}};
    for (const auto& k : cases) {
        TConnection c = MakeConnection(k.DatabaseDialect == 1 ? dialect1 : RequiredEnv("VEMTRIX_TEST_FDB"));
        c.DB->SetSQLDialect(k.Stored);
        c.DB->SetConnected(true);
        // The property is read back after connecting, so it shows the dialect in force and no
        // longer the one that was set.
        EXPECT_EQ(c.DB->SQLDialect(), k.Expected) << k.DatabaseDialect << " " << k.Stored;
    }
}

TEST(DatabaseConnection, ConnectingTwiceDoesNothingAndFalseCloses) {
    auto m = ReadModule(R"(object Events: TTestModule
  object DB: TIBDatabase
    Params.Strings = (
      'user_name=SYSDBA')
    BeforeConnect = Note
    AfterConnect = Note
  end
end
)");
    auto* db = m->Get<ib::TIBDatabase>("DB");
    db->SetDatabaseName(RequiredEnv("VEMTRIX_TEST_FDB"));
    // Starts as true, so the later EXPECT_FALSE fails as well when the first event never fires.
    bool connectedInBefore = true;
    m->OnNote = [&](classes::TComponent*) {
        // Note appends the name before it runs this function, so a size of 1 means the first
        // event, BeforeConnect, is still being handled. The connection must still be closed at
        // that moment.
        if (m->Notes.size() == 1) connectedInBefore = db->Connected();
    };
    db->SetConnected(true);
    db->SetConnected(true);
    EXPECT_TRUE(db->Connected());
    EXPECT_FALSE(connectedInBefore);
    // Two entries are one BeforeConnect and one AfterConnect; a second SetConnected(true) that did
    // any work would add more. Closing has no handler in this layout, so the count is still 2 at
    // the end.
    EXPECT_EQ(m->Notes, (std::vector<std::string>{"DB", "DB"}));
    db->SetConnected(false);
    EXPECT_FALSE(db->Connected());
    db->SetConnected(false);
    EXPECT_EQ(m->Notes.size(), 2u);
}

struct TStoredCase {
    const char* Connected;  // the stored value, or nullptr for none
    const char* Active;
    bool ExpectConnected;
    bool ExpectActive;
};

// The transaction starts when both values are stored as True. An Active of True under a database
// that stays closed leaves it inactive and raises nothing, as the last two cases show.
TEST(DatabaseConnection, AStoredConnectedTrueConnectsWhenLoadingEndsAndStartsStoredActiveTransactions) {
    const TStoredCase cases[] = {
        {"True", "True", true, true},
        {"True", "False", true, false},
        {"True", nullptr, true, false},
        {"False", "True", false, false},
        {nullptr, "True", false, false},
    };
    for (const auto& k : cases) {
        std::string layout = "object Stored: TTestModule\n  object DB: TIBDatabase\n    DatabaseName = '" +
                             RequiredEnv("VEMTRIX_TEST_FDB") +
                             "'\n    Params.Strings = (\n      'user_name=SYSDBA')\n";
        // A nullptr leaves the whole line out, so the component keeps its default. That is a
        // different case from a stored False, although both end in a closed connection.
        if (k.Connected != nullptr) layout += std::string("    Connected = ") + k.Connected + "\n";
        // The transaction follows the database in the text, so a Connected acted on at once, in
        // the middle of reading, would come before this object and its Active value.
        layout += "  end\n  object TR: TIBTransaction\n";
        if (k.Active != nullptr) layout += std::string("    Active = ") + k.Active + "\n";
        layout += "    DefaultDatabase = DB\n  end\nend\n";
        auto m = ReadModule(layout);
        EXPECT_EQ(m->Get<ib::TIBDatabase>("DB")->Connected(), k.ExpectConnected) << layout;
        EXPECT_EQ(m->Get<ib::TIBTransaction>("TR")->InTransaction(), k.ExpectActive) << layout;
    }
}

const char kCountTable[] = "CREATE TABLE T (N INTEGER);";

// Counts through a connection of its own, so it sees what was really committed and not a pending
// insert. That connection goes away with the local variable on return.
int CountRows(const std::string& path) {
    TConnection check = MakeConnection(path);
    check.DB->SetConnected(true);
    check.TR->StartTransaction();
    return std::stoi(QueryText(check.DB, check.TR, "select count(*) from T"));
}

// Leaves the row uncommitted, so that the way the transaction ends decides whether it survives.
// The transaction must already be active.
void Insert(ib::TIBDatabase* db, ib::TIBTransaction* tr) {
    ib::TIBSQL insert(nullptr);
    insert.SetDatabase(db);
    insert.SetTransaction(tr);
    insert.SQL().Add("insert into T (N) values (1)");
    insert.ExecQuery();
}

TEST(DatabaseConnection, ClosingEndsItsTransactionsFirstWithTheirDefaultAction) {
    const struct {
        int Action;
        int Rows;
    } cases[] = {{ib::TACommit, 1}, {ib::TARollback, 0}};
    for (const auto& k : cases) {
        // The action is part of the file name, so the two cases work on separate databases and a
        // row committed in one can't be counted in the other.
        const std::string path = ScratchDatabase("close" + std::to_string(k.Action), kCountTable);
        TConnection c = MakeConnection(path);
        c.TR->SetDefaultAction(k.Action);
        c.DB->SetConnected(true);
        c.TR->StartTransaction();
        Insert(c.DB, c.TR);
        // The transaction is still active with one inserted row. TACommit must keep that row and
        // give a count of 1, while TARollback must drop it and give 0.
        c.DB->SetConnected(false);
        EXPECT_FALSE(c.TR->InTransaction());
        EXPECT_EQ(CountRows(path), k.Rows) << k.Action;
    }
}

TEST(DatabaseConnection, FreeingAConnectedDatabaseCommitsAndClosesQuietly) {
    const std::string path = ScratchDatabase("free", kCountTable);
    {
        TConnection c = MakeConnection(path);
        c.DB->SetConnected(true);
        c.TR->StartTransaction();
        Insert(c.DB, c.TR);
        // The database goes first here; the transaction and statement outlive it.
        delete c.DB;
        // c.DB dangles from here on, so the checks go through c.TR, which must have let go of its
        // pointer to the database.
        EXPECT_FALSE(c.TR->InTransaction());
        EXPECT_EQ(c.TR->DefaultDatabase(), nullptr);
    }
    EXPECT_EQ(CountRows(path), 1);
}

}  // namespace
