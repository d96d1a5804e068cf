// The test register itself: the report's look-up statements run on it as
// stored, with the plan the owner query names, and give what its rows are for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "IBTestSupport.h"

using namespace ibtest;

namespace {

std::vector<std::string> Column(ib::TIBSQL& q) {
    std::vector<std::string> values;
    for (q.ExecQuery(); !q.Eof(); q.Next()) values.push_back(q.Fields(0).AsString());
    q.Close();
    return values;
}

struct TFixtureTest : ::testing::Test {
    void Use(const std::vector<std::string>& lines) {
        q.SetDatabase(FixtureDB());
        q.SetTransaction(FixtureTR());
        q.SQL().Assign(lines);
    }
    ib::TIBSQL q{nullptr};
};

TEST_F(TFixtureTest, OwnersAreDistinctNamesOfCountingSharesAlongTheStoredPlan) {
    Use({"Select distinct p.NAZWA", "from PODMIOTY p,UDZIALY u, JEDN_REJ j, BUDYNKI b",
         "where p.ID_PDM=u.ID_PODM and u.RODZAJ=0 and u.STI in (0,1) and u.ID_JEDN=j.ID and j.STI in (0,1) and "
         "j.ID=b.RJDR and b.ID=:par",
         "PLAN JOIN (B INDEX (BUDYNKI_ID_IDX),", "           J INDEX (JEDN_ID_IJR_IDX),",
         "           U INDEX (UDZ_JEDN_PODM_RODZ_STI_IDX),", "           P INDEX (PDM_ID_IDX))"});
    const struct {
        int Building;
        std::vector<std::string> Owners;
    } cases[] = {
        {1001, {"Kowalski Jan", Cp("Wiśniewska Żaneta")}},
        {1002, {}},
        {1003, {""}},
    };
    for (const auto& c : cases) {
        q.ParamByName("par").SetAsInteger(c.Building);
        std::vector<std::string> owners = Column(q);
        std::sort(owners.begin(), owners.end());
        EXPECT_EQ(owners, c.Owners) << c.Building;
    }
}

TEST_F(TFixtureTest, PremisesCountOnlyStatusZeroAndOneAndRoomsAsAsked) {
    const struct {
        const char* Rooms;  // the line between the building and the status
        int Building;
        std::string Count;
    } cases[] = {
        {"", 1001, "5"}, {"and LIZ=2", 1001, "2"}, {"and LIZ=3", 1001, "0"}, {"and LIZ>7", 1001, "1"},
        {"", 1002, "0"}, {"and LIZ>7", 1002, "0"},
    };
    for (const auto& c : cases) {
        Use({"Select count(*) ", "from LOKALE ", "where RBUD=:par ", c.Rooms, "and STATUS in (0,1)"});
        q.ParamByName("par").SetAsInteger(c.Building);
        EXPECT_EQ(Column(q), std::vector<std::string>{c.Count}) << c.Building << " " << c.Rooms;
    }
}

TEST_F(TFixtureTest, AddressesJoinTheirDictionariesWithNullsForWhatIsMissing) {
    Use({"Select a.TAR,a.NAZ as ADRES,m.NAZ as MIEJSCOWOSC,u.NAZ as ULICA, a.NRA,g.GMN",
         "from ADRESY_BUDYNKI ab, ADRESY a", "left join MIEJSCOWOSCI_DIC m on a.ID_MIEJ=m.ID",
         "left join ULICE_DIC u on a.ID_ULIC=u.iD", "left join GMINY_DIC g on a.ID_GMIN=g.ID",
         "where ab.IDBUD=:par and ab.IDADR=a.ID"});
    q.ParamByName("par").SetAsInteger(1003);
    std::vector<std::string> rows;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        std::string row;
        for (int i = 0; i < 6; ++i) row += (q.Fields(i).IsNull() ? std::string("NULL") : q.Fields(i).AsString()) + "|";
        rows.push_back(row);
    }
    std::vector<std::string> expected = {
        "1|NULL|          |Polna|3|" + Cp("Zielona Góra") + "|",
        "1|NULL|" + Cp("Łódź") + "      |NULL|NULL|NULL|",
        "1|NULL|NULL|" + Cp("Źródlana") + "|12a|" + Cp("Zielona Góra") + "|",
    };
    std::sort(rows.begin(), rows.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
    q.Close();
    q.ParamByName("par").SetAsInteger(1002);
    q.ExecQuery();
    EXPECT_TRUE(q.Eof());
}

}  // namespace
