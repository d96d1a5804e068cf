// The test register itself: the report's look-up statements, as the data
// module stores them, run on it with the plan the owner query names, and give
// what its rows are for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "IBTestSupport.h"
#include "engine/MyDataSet.h"
#include "engine/UDMBase.h"

using namespace ibtest;

namespace {

// Collects the first column of the rows. The query must be closed on entry, with its parameters
// set, and it is closed again on the way out, because running an open query raises an error and
// the callers run it once per case.
std::vector<std::string> Column(ib::TIBSQL& q) {
    std::vector<std::string> values;
    for (q.ExecQuery(); !q.Eof(); q.Next()) values.push_back(q.Fields(0).AsString());
    q.Close();
    return values;
}

// Runs the statement of one of the data module's look-ups on the fixture.
struct TFixtureTest : ::testing::Test {
    // Takes over just the text of the look-up and runs it on the shared connection. Changing the
    // text drops the preparation, so parameters have to be set after this call and not before it.
    void Use(TMySQL* lookUp) {
        q.SetDatabase(FixtureDB());
        q.SetTransaction(FixtureTR());
        q.SQL().Assign(lookUp->SQL().Lines());
    }
    TDMBase dm{nullptr};
    ib::TIBSQL q{nullptr};
};

TEST_F(TFixtureTest, OwnersAreDistinctNamesOfCountingSharesAlongTheStoredPlan) {
    Use(dm.QWl);
    // An empty list means no row at all, while {""} means one row whose name reads as empty text.
    const struct {
        int Building;
        std::vector<std::string> Owners;
    } cases[] = {
        {1001, {"Kowalski Jan", Cp("Wiśniewska Żaneta")}},
        {1002, {}},
        {1003, {""}},
        {1004, {}},  // its unit's STI 2 counts no share
    };
    for (const auto& c : cases) {
        q.ParamByName("par").SetAsInteger(c.Building);
        std::vector<std::string> owners = Column(q);
        // Sorting makes the comparison independent of the order the rows arrive in. It keeps
        // duplicates, so a name returned twice would still fail the test.
        std::sort(owners.begin(), owners.end());
        EXPECT_EQ(owners, c.Owners) << c.Building;
    }
}

TEST_F(TFixtureTest, PremisesCountOnlyStatusZeroAndOneAndRoomsAsAsked) {
    const struct {
        TMySQL* LookUp;
        int Rooms;  // for QLI
        int Building;
        std::string Count;
    } cases[] = {
        {dm.QL, 0, 1001, "5"}, {dm.QLI, 2, 1001, "2"}, {dm.QLI, 3, 1001, "0"}, {dm.QLI8, 0, 1001, "1"},
        {dm.QL, 0, 1002, "0"}, {dm.QLI8, 0, 1002, "0"},
    };
    for (const auto& c : cases) {
        Use(c.LookUp);
        q.ParamByName("par").SetAsInteger(c.Building);
        // QLI alone is given the room count; asking the other statements for a parameter they
        // don't have would raise an error. Rooms is therefore a mere 0 in their cases.
        if (c.LookUp == dm.QLI) q.ParamByName("IZ").SetAsInteger(c.Rooms);
        EXPECT_EQ(Column(q), std::vector<std::string>{c.Count}) << c.LookUp->Name() << " " << c.Building << " "
                                                                << c.Rooms;
    }
}

TEST_F(TFixtureTest, AddressesJoinTheirDictionariesWithNullsForWhatIsMissing) {
    Use(dm.QAdr);
    q.ParamByName("par").SetAsInteger(1003);
    std::vector<std::string> rows;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        std::string row;
        // Joins the six columns, ending each with a bar. NULL is spelled out because it would
        // otherwise read as empty text; a town name of ten blanks stays distinct from a missing
        // one.
        for (int i = 0; i < 6; ++i) row += (q.Fields(i).IsNull() ? std::string("NULL") : q.Fields(i).AsString()) + "|";
        rows.push_back(row);
    }
    std::vector<std::string> expected = {
        "1|NULL|          |Polna|3|" + Cp("Zielona Góra") + "|",
        "1|NULL|" + Cp("Łódź") + "      |NULL|NULL|NULL|",
        "1|NULL|NULL|" + Cp("Źródlana") + "|12a|" + Cp("Zielona Góra") + "|",
    };
    // Both lists are sorted by the same byte order, so neither the order of the rows nor that of
    // the literals above matters.
    std::sort(rows.begin(), rows.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
    // The query has to be closed before it can run for another building. 1002 has no address, so
    // Eof is set straight after ExecQuery.
    q.Close();
    q.ParamByName("par").SetAsInteger(1002);
    q.ExecQuery();
    EXPECT_TRUE(q.Eof());
}

}  // namespace
