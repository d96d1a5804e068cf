// The transaction: its parameter buffer, start, commit and rollback, and how
// freeing it ends it without ever raising.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IBTestSupport.h"

using namespace ibtest;

namespace {

// A table and a commit trigger that refuses the commit of a transaction that
// asked for it.
const char kSchema[] = R"(CREATE TABLE T (N INTEGER);
CREATE EXCEPTION E_REFUSED 'commit refused';
SET TERM ^;
CREATE TRIGGER T_REFUSE ON TRANSACTION COMMIT AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE') = '1') THEN EXCEPTION E_REFUSED;
END^
SET TERM ;^)";

// Each test gets its own fixture, with the connection open and C.TR not yet started. Tests start
// and end C.TR themselves and count rows through a separate transaction.
struct TTransactionTest : ::testing::Test {
    void SetUp() override {
        Path = ScratchDatabase("transactions", kSchema);
        C = MakeConnection(Path);
        C.DB->SetConnected(true);
    }

    // The statement is local, so it is gone before the caller ends the transaction.
    void Run(ib::TIBTransaction* tr, const std::string& sql) {
        ib::TIBSQL q(nullptr);
        q.SetDatabase(C.DB);
        q.SetTransaction(tr);
        q.SQL().Add(sql);
        q.ExecQuery();
    }
    // The insert gives Rows something to count. The refusal is a context variable of the
    // transaction itself, so the trigger stops this transaction's commit and lets later ones
    // through.
    void InsertAndRefuseCommit(ib::TIBTransaction* tr, bool refuse) {
        Run(tr, "insert into T (N) values (1)");
        if (refuse) Run(tr, "select rdb$set_context('USER_TRANSACTION', 'REFUSE', '1') from rdb$database");
    }
    // Counting in a transaction of its own shows committed rows only, whatever C.TR or another
    // transaction still holds open. The reader ends when it is freed on return.
    int Rows() {
        ib::TIBTransaction reader(nullptr);
        reader.SetDefaultDatabase(C.DB);
        reader.StartTransaction();
        return std::stoi(QueryText(C.DB, &reader, "select count(*) from T"));
    }

    std::string Path;
    TConnection C;
};

TEST(TransactionParameterBuffer, VersionThreeThenTheItemsInOrder) {
    // The first byte is the version and each item adds one byte: read_committed, rec_version,
    // nowait give 03, then 0F 11 07. The fourth case shows that case and surrounding blanks do not
    // matter and that an empty line adds nothing, so three lines give two item bytes. An empty
    // list still yields the version byte.
    const struct {
        std::vector<std::string> Params;
        std::string Expected;
    } cases[] = {
        {{"read_committed", "rec_version", "nowait"}, "\x03\x0F\x11\x07"},
        {{"concurrency", "wait", "write"}, "\x03\x02\x06\x09"},
        {{"consistency", "read"}, "\x03\x01\x08"},
        {{" Read_Committed ", "", "NO_REC_VERSION"}, "\x03\x0F\x12"},
        {{}, "\x03"},
    };
    for (const auto& c : cases) {
        rtl::TStrings params;
        params.Assign(c.Params);
        EXPECT_EQ(ib::BuildTPB(params), c.Expected) << c.Params.size();
    }
    rtl::TStrings unknown;
    // A valid item comes first, so the refusal must also work with a buffer already begun. The
    // message quotes the whole line, value included.
    unknown.Assign({"read_committed", "lock_timeout=5"});
    try {
        ib::BuildTPB(unknown);
        FAIL() << "accepted";
    } catch (const rtl::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Unknown transaction parameter \"lock_timeout=5\"");
    }
}

TEST_F(TTransactionTest, CommitKeepsAndRollbackDropsWhatWasWritten) {
    C.TR->StartTransaction();
    EXPECT_TRUE(C.TR->InTransaction());
    InsertAndRefuseCommit(C.TR, false);
    C.TR->Rollback();
    EXPECT_FALSE(C.TR->InTransaction());
    EXPECT_EQ(Rows(), 0);

    // The same component is started again after its rollback. The count then goes from 0 to 1,
    // which shows that only the second insert was kept.
    C.TR->StartTransaction();
    InsertAndRefuseCommit(C.TR, false);
    C.TR->Commit();
    EXPECT_FALSE(C.TR->InTransaction());
    EXPECT_EQ(Rows(), 1);
}

TEST_F(TTransactionTest, StartingAndEndingInTheWrongStateFail) {
    // This transaction never gets a database, which is what the first case needs.
    ib::TIBTransaction loose(nullptr);
    const struct {
        std::function<void()> Action;
        const char* Message;
    } cases[] = {
        {[&] { loose.StartTransaction(); }, "No databases are listed in transaction component"},
        {[&] { C.TR->Commit(); }, "Transaction is not active"},
        {[&] { C.TR->Rollback(); }, "Transaction is not active"},
        {[&] {
             C.TR->StartTransaction();
             C.TR->StartTransaction();
         },
         "Transaction is active"},
        {[&] {
             C.DB->SetConnected(false);
             C.TR->StartTransaction();
         },
         "Cannot perform operation -- DB is not open"},
    };
    // The order of the cases matters because they share C. Commit and Rollback are tried before
    // anything is started, the fourth case leaves C.TR started, and the last closes the
    // connection, so nothing that needs it can follow.
    for (const auto& c : cases) {
        try {
            c.Action();
            // ADD_FAILURE lets the remaining cases run, where FAIL would leave the test.
            ADD_FAILURE() << "no error: " << c.Message;
        } catch (const rtl::EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

TEST_F(TTransactionTest, AFailedCommitRaisesAndLeavesTheTransactionActive) {
    C.TR->StartTransaction();
    InsertAndRefuseCommit(C.TR, true);
    try {
        C.TR->Commit();
        FAIL() << "committed";
    } catch (const ib::EIBError& e) {
        EXPECT_NE(e.Message().find("commit refused"), std::string::npos) << e.Message();
    }
    // A refused commit does not end the transaction: the caller still has to roll it back, and
    // only then is the insert gone for good.
    EXPECT_TRUE(C.TR->InTransaction());
    C.TR->Rollback();
    EXPECT_EQ(Rows(), 0);
}

TEST_F(TTransactionTest, FreeingEndsWithTheDefaultActionAndRollsBackAFailedCommitWithoutRaising) {
    const struct {
        int Action;
        bool Refuse;
        int Rows;
    } cases[] = {
        {ib::TACommit, false, 1},
        {ib::TACommit, true, 0},
        {ib::TARollback, false, 0},
    };
    // Rows committed by earlier cases stay in the table, so the expectation is a running total: 1
    // after the first case, then 1 + 0 and 1 + 0 for the refused commit and the rollback.
    int expected = 0;
    for (const auto& k : cases) {
        // Held by pointer so that freeing happens at the reset below, inside the check for
        // exceptions.
        auto tr = std::make_unique<ib::TIBTransaction>(nullptr);
        tr->SetDefaultDatabase(C.DB);
        tr->SetDefaultAction(k.Action);
        tr->StartTransaction();
        InsertAndRefuseCommit(tr.get(), k.Refuse);
        EXPECT_NO_THROW(tr.reset());
        expected += k.Rows;
        EXPECT_EQ(Rows(), expected) << k.Action << " " << k.Refuse;
    }
    // Nothing of the refused transaction is left behind on the connection.
    EXPECT_EQ(C.DB->TransactionCount(), 1);
}

TEST_F(TTransactionTest, EndingATransactionClosesTheResultsReadInIt) {
    C.TR->StartTransaction();
    ib::TIBSQL q(nullptr);
    q.SetDatabase(C.DB);
    q.SetTransaction(C.TR);
    q.SQL().Add("select 1 from rdb$database");
    q.ExecQuery();
    // Unless the result is open at this point, finding it closed after the commit would prove
    // nothing.
    ASSERT_TRUE(q.Open());
    C.TR->Commit();
    EXPECT_FALSE(q.Open());
    // Only the result goes with the transaction; the prepared statement stays, so ExecQuery can
    // run it again once a new transaction is started.
    EXPECT_TRUE(q.Prepared());
    C.TR->StartTransaction();
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
}

TEST_F(TTransactionTest, AStoredActiveIsOnlyRecordedWhileReading) {
    // The stored object has Active = True but names no database, so a real start while reading
    // could not succeed. The wish is kept in StreamedActive and InTransaction stays false.
    auto m = ReadModule(R"(object Stored: TTestModule
  object TR: TIBTransaction
    Active = True
    AutoStopAction = saCommitRetaining
    DefaultAction = TARollback
  end
end
)");
    auto* tr = m->Get<ib::TIBTransaction>("TR");
    EXPECT_TRUE(tr->StreamedActive());
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_EQ(tr->AutoStopAction(), ib::saCommitRetaining);
    EXPECT_EQ(tr->DefaultAction(), ib::TARollback);
    // Outside reading it acts.
    tr->SetDefaultDatabase(C.DB);
    // With reading over and a database set, the same property now starts and ends a real
    // transaction.
    tr->SetActive(true);
    EXPECT_TRUE(tr->InTransaction());
    tr->SetActive(false);
    EXPECT_FALSE(tr->InTransaction());
}

}  // namespace
