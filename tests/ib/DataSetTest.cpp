// The data set: field definitions after preparing, persistent fields bound by
// name and family, reading forward through buffered rows, field sizes and the
// before-open, after-edit and after-insert steps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IBTestSupport.h"
#include "common/ErrorOf.h"
#include "platform/db/DB.h"

using namespace ibtest;
using testing_support::ErrorOf;

namespace {

const char kBuildingQuery[] = R"(
    SelectSQL.Strings = (
      'Select b.*,f.NZS as FUNKCJA'
      'from BUDYNKI b, BUD_FUZ_DIC f'
      'where b.FUZ=f.ID'
      ''
      'order by b.IDOBR,b.IDB'))";

// A module with data set DS on the fixture: the given settings and fields.
std::unique_ptr<TTestModule> DataSetModule(const std::string& settings, const std::string& fields) {
    // Settings go before the fields, since in a layout an object's properties come before the
    // objects inside it. The layout names Fixture.DB and Fixture.TR, so callers run Fixture()
    // first. The fields must end with a line break, or the closing "end" would join their last
    // line.
    return ReadModule("object Data: TTestModule\n  object DS: TIBDataSet\n    Database = Fixture.DB\n"
                      "    Transaction = Fixture.TR\n" +
                      settings + "\n" + fields + "  end\nend\n");
}

// The extra text is whole property lines, each with its own line break, because "end" is added
// straight after it. The column goes between quotes as it is, so a quote in it would break the
// layout.
std::string Field(const char* name, const char* cls, const char* column, const std::string& extra = "") {
    return std::string("    object ") + name + ": " + cls + "\n      FieldName = '" + column + "'\n" + extra +
           "    end\n";
}

// The expressions land inside a quoted layout string, so a quote meant for the SQL is written
// twice: ''x'' in the argument reaches the server as 'x'. The table rdb$database has one row,
// which makes the select give one row as well.
std::string SelectOf(const std::string& expressions) {
    return "    SelectSQL.Strings = (\n      'select " + expressions + " from rdb$database')";
}

TEST(DataSetFieldDefs, PreparingDescribesEveryColumnWithItsKindAndSize) {
    Fixture();
    // No persistent fields here: the definitions come from preparing the statement alone, with the
    // data set still closed.
    auto m = DataSetModule(kBuildingQuery, "");
    auto* ds = m->Get<ib::TIBDataSet>("DS");
    EXPECT_FALSE(ds->Prepared());
    ds->Prepare();
    EXPECT_TRUE(ds->Prepared());
    db::TFieldDefs& defs = ds->FieldDefs();
    // 31 columns of b.* and the added FUNKCJA, at indexes 0 to 31.
    EXPECT_EQ(defs.Count(), 32);
    EXPECT_EQ(defs.Items(0).Name, "ID");
    EXPECT_EQ(defs.Items(31).Name, "FUNKCJA");
    const struct {
        const char* Name;
        db::TFieldType Type;
        int Size;
    } cases[] = {
        {"rzn", db::ftString, 12},     {"SIDB", db::ftString, 60},   {"IDB", db::ftString, 20},
        {"Ctrl", db::ftString, 20},    {"FUNKCJA", db::ftString, 40}, {"OPIS", db::ftMemo, 8},
        {"ID", db::ftInteger, 0},      {"FUZ", db::ftSmallint, 0},  {"PEW", db::ftFloat, 0},
        {"DWR", db::ftDate, 0},        {"DTW", db::ftDateTime, 0},  {"UID", db::ftInteger, 0},
    };
    // Strings carry their length and the memo carries 8, while numbers and dates have size 0. Each
    // name is looked up first, so that a missing column stops the test before -1 is used as an
    // index.
    for (const auto& c : cases) {
        const int i = defs.IndexOf(c.Name);
        ASSERT_GE(i, 0) << c.Name;
        EXPECT_EQ(defs.Items(i).DataType, c.Type) << c.Name;
        EXPECT_EQ(defs.Items(i).Size, c.Size) << c.Name;
    }
    // The alias takes the column's place: f.NZS is known as FUNKCJA, and its own name gives -1.
    EXPECT_EQ(defs.IndexOf("NZS"), -1);
    // 32 is one past the last index.
    EXPECT_EQ(ErrorOf([&] { defs.Items(32); }), "List index out of bounds (32)");
}

TEST(DataSetFieldDefs, ScaledIntegersBlobsAndTimesHaveTheirOwnKinds) {
    Fixture();
    // An exact number with a scale of 1, 2 or 4 becomes BCD, and its size is that scale:
    // numeric(9,2) gives 2. With scale 6 it becomes a float of size 0, and a bigint without a
    // scale is a large integer. Blob sub_type 0 is binary, hence ftBlob and not ftMemo.
    auto m = DataSetModule(SelectOf("cast(1 as numeric(9,2)) A, cast(1 as numeric(4,1)) B, "
                                    "cast(1 as numeric(18,4)) C, cast(1 as numeric(18,6)) D, cast(1 as bigint) E, "
                                    "cast(''x'' as blob sub_type 0) F, time ''10:00'' G, cast(''x'' as char(3)) H"),
                           "");
    auto* ds = m->Get<ib::TIBDataSet>("DS");
    ds->Prepare();
    const struct {
        db::TFieldType Type;
        int Size;
    } expected[] = {{db::ftBCD, 2}, {db::ftBCD, 1},  {db::ftBCD, 4},  {db::ftFloat, 0},
                    {db::ftLargeint, 0}, {db::ftBlob, 8}, {db::ftTime, 0}, {db::ftString, 3}};
    // Stops here on a wrong count, as the loop below indexes both lists up to 7.
    ASSERT_EQ(ds->FieldDefs().Count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ds->FieldDefs().Items(i).DataType, expected[i].Type) << i;
        EXPECT_EQ(ds->FieldDefs().Items(i).Size, expected[i].Size) << i;
    }
}

TEST(DataSetReading, PersistentFieldsReadTheCurrentRowForward) {
    Fixture();
    // Two sizes are smaller than values read below: F_RZN has 10 for a text of 12 characters,
    // F_FUNKCJA 17 for one of 18. Both texts must come back whole, so a field's Size does not cut
    // its value.
    const std::string fields = Field("F_ID", "TIntegerField", "ID") + Field("F_IDB", "TIBStringField", "IDB") +
                               Field("F_RZN", "TIBStringField", "rzn", "      Size = 10\n") +
                               Field("F_PEW", "TFloatField", "PEW") + Field("F_DWR", "TDateField", "DWR") +
                               Field("F_DTW", "TDateTimeField", "DTW") + Field("F_IDOBR", "TIntegerField", "IDOBR") +
                               Field("F_RBB", "TSmallintField", "RBB") +
                               Field("F_OPIS", "TMemoField", "OPIS", "      BlobType = ftMemo\n      Size = 8\n") +
                               Field("F_FUNKCJA", "TIBStringField", "FUNKCJA", "      Size = 17\n");
    auto m = DataSetModule(kBuildingQuery, fields);
    auto* ds = m->Get<ib::TIBDataSet>("DS");
    // The fields exist from the layout on, in its order, before the data set is opened.
    ASSERT_EQ(ds->Fields().Count(), 10);
    EXPECT_EQ(ds->Fields()[2]->Name(), "F_RZN");
    // A field is found by its FieldName, not its component name, and letter case does not count:
    // "funkcja" finds F_FUNKCJA, bound to FUNKCJA.
    EXPECT_EQ(ds->FieldByName("rzn"), ds->Fields()[2]);
    EXPECT_EQ(ds->FieldByName("funkcja")->Name(), "F_FUNKCJA");
    ds->Open();
    EXPECT_EQ(ds->State(), db::dsBrowse);
    ASSERT_FALSE(ds->Eof());

    // 1001, its first version: every column set.
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 1001);
    EXPECT_EQ(ds->FieldByName("IDB")->AsString(), "12/3");
    EXPECT_EQ(ds->FieldByName("RZN")->AsString(), "ABCDEFGHIJKL");
    EXPECT_DOUBLE_EQ(ds->FieldByName("PEW")->AsFloat(), 12.345);
    EXPECT_DOUBLE_EQ(ds->FieldByName("DWR")->AsDateTime(), rtl::EncodeDate(2024, 3, 1));
    // A date-time is a day number with the time as a fraction, so 10:00 adds 10/24 to the day.
    EXPECT_DOUBLE_EQ(ds->FieldByName("DTW")->AsDateTime(), rtl::EncodeDate(2024, 5, 15) + rtl::EncodeTime(10, 0, 0, 0));
    // An integer field also gives its value as text.
    EXPECT_EQ(ds->FieldByName("IDOBR")->AsString(), "7");
    EXPECT_EQ(ds->FieldByName("RBB")->AsInteger(), 2024);
    EXPECT_EQ(ds->FieldByName("OPIS")->AsString(), Cp("Budynek mieszkalny, ściany z cegły"));
    EXPECT_EQ(ds->FieldByName("FUNKCJA")->AsString(), "mieszkalny");

    // 1001, its second version: what it does not set reads as NULL.
    ds->Next();
    ASSERT_FALSE(ds->Eof());
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 1001);
    // IsNull is what tells NULL from a stored zero or empty text, since the plain getters give 0.0
    // and "" for both.
    EXPECT_TRUE(ds->FieldByName("DTW")->IsNull());
    EXPECT_EQ(ds->FieldByName("DTW")->AsDateTime(), 0.0);
    EXPECT_EQ(ds->FieldByName("RZN")->AsString(), "");
    EXPECT_EQ(ds->FieldByName("OPIS")->AsString(), "");

    // 1002: its function has Polish letters; no area.
    ds->Next();
    ASSERT_FALSE(ds->Eof());
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 1002);
    EXPECT_EQ(ds->FieldByName("FUNKCJA")->AsString(), Cp("żłobek i świetlica"));
    EXPECT_EQ(ds->FieldByName("PEW")->AsFloat(), 0.0);
    EXPECT_EQ(ds->FieldByName("RBB")->AsInteger(), 0);

    // 1003 has no function in the dictionary and is not in the result.
    ds->Next();
    // Eof turns true when Next finds no further row, not while the last row is current. The fields
    // keep that last row, 1002, and another Next at the end does no harm.
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 1002);
    ds->Next();
    EXPECT_TRUE(ds->Eof());

    ds->Close();
    EXPECT_EQ(ds->State(), db::dsInactive);
    // Closing takes the row away but not the persistent fields: they can still be looked up, and
    // read as NULL.
    EXPECT_TRUE(ds->FieldByName("ID")->IsNull());
    EXPECT_EQ(ErrorOf([&] { ds->Next(); }), "Cannot perform this operation on a closed dataset");
    EXPECT_EQ(ErrorOf([&] { ds->FieldByName("nope"); }), "Field 'nope' not found");
}

TEST(DataSetReading, ManyRowsAcrossSmallBufferChunks) {
    Fixture();
    // The recursion gives 0 to 49, and joining it with itself gives 50 * 50 = 2500 rows with K
    // from 0 to 2499; a.i = 3 and b.i = 7 make 157. Its depth of 50 stays far below Firebird's
    // limit of 1024.
    const char* select = R"(    SelectSQL.Strings = (
      'with recursive n (i) as (select 0 from rdb$database'
      '  union all select i + 1 from n where i < 49)'
      'select cast(a.i * 50 + b.i as integer) as K, ''row '' || (a.i * 50 + b.i) as T'
      'from n a cross join n b order by 1'))";
    // 2500 is 357 chunks of 7 with one row over, 2500 chunks of 1, or two and a half of 1000, so
    // the last chunk is met both full and partly filled.
    for (int chunk : {7, 1, 1000}) {
        auto m = DataSetModule(std::string(select) + "\n    BufferChunks = " + std::to_string(chunk),
                               Field("K", "TIntegerField", "K") + Field("T", "TIBStringField", "T"));
        auto* ds = m->Get<ib::TIBDataSet>("DS");
        EXPECT_EQ(ds->BufferChunks(), chunk);
        ds->Open();
        // Serves as the K awaited in the current row and, once the loop ends, as the number of
        // rows read. Mismatches are gathered in one flag, so a wrong order is told once for a
        // chunk size and not for each row.
        int expected = 0;
        bool inOrder = true;
        for (; !ds->Eof(); ds->Next(), ++expected)
            inOrder = inOrder && ds->Fields()[0]->AsInteger() == expected &&
                      ds->Fields()[1]->AsString() == "row " + std::to_string(expected);
        EXPECT_TRUE(inOrder) << chunk;
        EXPECT_EQ(expected, 2500) << chunk;
    }
}

TEST(DataSetBinding, AFieldNeedsAColumnOfItsNameAndFamily) {
    Fixture();
    // The message names the field's own kind as expected and the column's as actual. Near kinds do
    // not match either: an Integer field refuses a LargeInt column, and a Smallint field a Float
    // one.
    const struct {
        const char* Class;
        const char* Column;
        const char* Message;
    } cases[] = {
        {"TIntegerField", "NOPE", "Field 'NOPE' not found"},
        {"TIntegerField", "IDB", "Type mismatch for field 'IDB', expecting: Integer actual: String"},
        {"TSmallintField", "PEW", "Type mismatch for field 'PEW', expecting: Smallint actual: Float"},
        {"TFloatField", "ID", "Type mismatch for field 'ID', expecting: Float actual: Integer"},
        {"TMemoField", "RZN", "Type mismatch for field 'RZN', expecting: Memo actual: String"},
        {"TIBStringField", "OPIS", "Type mismatch for field 'OPIS', expecting: String actual: Memo"},
        {"TDateTimeField", "SCALED", "Type mismatch for field 'SCALED', expecting: DateTime actual: BCD"},
        {"TIntegerField", "BIG", "Type mismatch for field 'BIG', expecting: Integer actual: LargeInt"},
        {"TDateField", "FUZ", "Type mismatch for field 'FUZ', expecting: Date actual: Smallint"},
    };
    // The two casts add a BCD and a large integer column to those of the table, for the SCALED and
    // BIG cases.
    const std::string select = R"(    SelectSQL.Strings = (
      'select b.*, cast(b.ID as numeric(9,2)) as SCALED, cast(b.ID as bigint) as BIG'
      'from BUDYNKI b'))";
    for (const auto& c : cases) {
        // F is bound correctly each time, so the error comes from G: one field that does not fit
        // keeps the whole data set closed.
        auto m = DataSetModule(select, Field("F", "TIntegerField", "ID") + Field("G", c.Class, c.Column));
        auto* ds = m->Get<ib::TIBDataSet>("DS");
        EXPECT_EQ(ErrorOf([&] { ds->Open(); }), c.Message);
        EXPECT_FALSE(ds->Active());
    }
    // Fields of other kinds need no column.
    auto m = DataSetModule(select, Field("F", "TIntegerField", "ID") +
                                       Field("G", "TIntegerField", "NOPE", "      FieldKind = fkCalculated\n"));
    auto* ds = m->Get<ib::TIBDataSet>("DS");
    ds->Open();
    EXPECT_EQ(m->Get<db::TField>("G")->FieldKind(), db::fkCalculated);
    // Nothing computes the field here, so it has no value.
    EXPECT_TRUE(m->Get<db::TField>("G")->IsNull());
}

TEST(DataSetFieldSizes, FixedSizeClassesTakeOnlyZeroAndSizesChangeOnlyWhileClosed) {
    Fixture();
    auto m = DataSetModule(kBuildingQuery, Field("A", "TIntegerField", "ID") + Field("B", "TSmallintField", "FUZ") +
                                               Field("C", "TFloatField", "PEW") + Field("D", "TDateField", "DWR") +
                                               Field("E", "TDateTimeField", "DTW") + Field("F", "TIBStringField", "RZN") +
                                               Field("G", "TMemoField", "OPIS"));
    const struct {
        const char* Name;
        bool AnySize;
    } cases[] = {{"A", false}, {"B", false}, {"C", false}, {"D", false}, {"E", false}, {"F", true}, {"G", true}};
    for (const auto& c : cases) {
        db::TField* f = m->Get<db::TField>(c.Name);
        f->SetSize(0);
        EXPECT_EQ(f->Size(), 0);
        // 8 comes last on purpose: it is the size field F is left with, and the check after
        // opening counts on it. A refused size leaves the earlier 0 in place.
        for (int size : {2, 12, 8}) {
            if (c.AnySize) {
                f->SetSize(size);
                EXPECT_EQ(f->Size(), size) << c.Name;
            } else {
                EXPECT_EQ(ErrorOf([&] { f->SetSize(size); }), "Invalid field size") << c.Name;
                EXPECT_EQ(f->Size(), 0) << c.Name;
            }
        }
    }
    auto* ds = m->Get<ib::TIBDataSet>("DS");
    ds->Open();
    EXPECT_EQ(ErrorOf([&] { m->Get<db::TField>("F")->SetSize(12); }),
              "Cannot perform this operation on an open dataset");
    // The refused 12 has changed nothing.
    EXPECT_EQ(m->Get<db::TField>("F")->Size(), 8);
    // A fixed-size field stored with a size can't be read from a layout.
    const std::string message =
        ErrorOf([] { DataSetModule(kBuildingQuery, Field("A", "TFloatField", "PEW", "      Size = 4\n")); });
    // Searched for and not compared whole, which leaves room for text the layout reader adds
    // around the message.
    EXPECT_NE(message.find("Invalid field size"), std::string::npos) << message;
}

TEST(DataSetStatement, ChangingTheTextClosesAndDropsPreparationAndDefinitions) {
    Fixture();
    auto m = DataSetModule(kBuildingQuery, Field("A", "TIntegerField", "ID"));
    auto* ds = m->Get<ib::TIBDataSet>("DS");
    ds->Open();
    ASSERT_TRUE(ds->Prepared());
    ASSERT_EQ(ds->FieldDefs().Count(), 32);
    ds->SelectSQL().Put(3, "and b.RBB=:rok");
    EXPECT_FALSE(ds->Active());
    EXPECT_FALSE(ds->Prepared());
    EXPECT_EQ(ds->FieldDefs().Count(), 0);
    // Setting a parameter prepares the changed statement.
    ds->ParamByName("ROK").SetAsInteger(2023);
    EXPECT_TRUE(ds->Prepared());
    EXPECT_EQ(ds->FieldDefs().Count(), 32);
    // The statement has :rok and no other parameter. ROK was found just above, so the case of a
    // parameter's name does not count.
    EXPECT_EQ(ErrorOf([&] { ds->ParamByName("DtOd"); }), "Field \"DtOd\" not found");
    ds->Open();
    // No row of the join has RBB 2023, so the data set opens already at its end.
    EXPECT_TRUE(ds->Eof());
    ds->Close();
    // A parameter's value takes effect when the statement runs, hence the close before it and the
    // Open after it. With 2024 the first row is 1001's first version.
    ds->ParamByName("rok").SetAsInteger(2024);
    ds->Open();
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(ds->Fields()[0]->AsInteger(), 1001);
}

TEST(DataSetSteps, BeforeOpenComesFirstWhileClosedAndItsErrorLeavesTheDataSetClosed) {
    Fixture();
    auto m = DataSetModule(std::string(kBuildingQuery) + "\n    BeforeOpen = Note", Field("A", "TIntegerField", "ID"));
    auto* ds = m->Get<ib::TIBDataSet>("DS");
    // Both start as the opposite of what is expected, so a handler that never ran would fail the
    // checks.
    bool closed = false, prepared = true;
    m->OnNote = [&](classes::TComponent*) {
        closed = !ds->Active();
        prepared = ds->Prepared();
    };
    ds->Open();
    // One entry, the name of the component that raised the event.
    EXPECT_EQ(m->Notes, std::vector<std::string>{"DS"});
    EXPECT_TRUE(closed);
    // The event comes before preparing too, so a handler can still change the statement.
    EXPECT_FALSE(prepared);
    ds->Close();

    // Takes the place of the first handler. What it throws passes through Open to the caller with
    // its message unchanged.
    m->OnNote = [](classes::TComponent*) { throw rtl::EDatabaseError("refused"); };
    EXPECT_EQ(ErrorOf([&] { ds->Open(); }), "refused");
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->State(), db::dsInactive);
}

TEST(DataSetSteps, EditAndInsertOnlyEnterTheirStateAndRunTheirEvent) {
    Fixture();
    auto m = DataSetModule(std::string(kBuildingQuery) + "\n    AfterEdit = Note\n    AfterInsert = Note",
                           Field("A", "TIntegerField", "ID"));
    auto* ds = m->Get<ib::TIBDataSet>("DS");
    EXPECT_EQ(ErrorOf([&] { ds->Edit(); }), "Cannot perform this operation on a closed dataset");
    ds->Open();
    ds->Edit();
    EXPECT_EQ(ds->State(), db::dsEdit);
    // Insert goes straight from the edit state, with no Post or Cancel between them.
    ds->Insert();
    EXPECT_EQ(ds->State(), db::dsInsert);
    // Both events lead to the same Note, so the first "DS" is from Edit and the second from
    // Insert.
    EXPECT_EQ(m->Notes, (std::vector<std::string>{"DS", "DS"}));
    // Moving on ends the insert state. The second row is 1001's second version, hence the same ID
    // as in the first row.
    ds->Next();
    EXPECT_EQ(ds->State(), db::dsBrowse);
    EXPECT_EQ(ds->Fields()[0]->AsInteger(), 1001);
}

TEST(DataSetSteps, EndingTheTransactionClosesTheDataSet) {
    // A connection of its own, because the test commits and disconnects, which would close data
    // sets of other tests on the shared one.
    TConnection c = MakeConnection(RequiredEnv("VEMTRIX_TEST_FDB"));
    c.DB->SetConnected(true);
    c.TR->StartTransaction();
    ib::TIBDataSet ds(nullptr);
    ds.SetDatabase(c.DB);
    ds.SetTransaction(c.TR);
    ds.SelectSQL().Add("select ID from BUDYNKI");
    // Bound in code in place of a layout. Declared after the data set, the field is destroyed
    // before it.
    db::TIntegerField id(nullptr);
    id.SetFieldName("ID");
    id.SetDataSet(&ds);
    ds.Open();
    ASSERT_TRUE(ds.Active());
    c.TR->Commit();
    EXPECT_FALSE(ds.Active());
    // The commit ends the cursor but keeps the prepared statement, which belongs to the connection
    // and goes when that is closed.
    EXPECT_TRUE(ds.Prepared());
    c.DB->SetConnected(false);
    EXPECT_FALSE(ds.Prepared());
}

}  // namespace

namespace {

TEST(StoredSettings, EveryPublishedPropertyIsReadFromALayout) {
    // Most values differ from the defaults, so a property that was skipped would show. The
    // database is never connected, so its file need not exist, and FieldName A and B are not
    // checked against any column.
    auto m = ReadModule(R"(object Stored: TTestModule
  object DB: TIBDatabase
    DatabaseName = 'nowhere.fdb'
    Params.Strings = (
      'user_name=SYSDBA'
      'lc_ctype=WIN1250')
    LoginPrompt = False
    SQLDialect = 1
    IdleTimer = 30
    TraceFlags = [tfQPrepare, tfError, tfMisc]
  end
  object Q: TIBSQL
    Database = DB
    ParamCheck = False
    SQL.Strings = (
      'select 1'
      'from rdb$database')
  end
  object DS: TIBDataSet
    Database = DB
    BufferChunks = 7
    CachedUpdates = True
    ParamCheck = False
    object DSA: TIntegerField
      FieldName = 'A'
      Origin = 'T.A'
      Required = True
      FieldKind = fkLookup
    end
    object DSB: TMemoField
      FieldName = 'B'
      BlobType = ftBlob
    end
  end
end
)");
    auto* db = m->Get<ib::TIBDatabase>("DB");
    EXPECT_EQ(db->DatabaseName(), "nowhere.fdb");
    EXPECT_EQ(db->Params().Lines(), (std::vector<std::string>{"user_name=SYSDBA", "lc_ctype=WIN1250"}));
    EXPECT_FALSE(db->LoginPrompt());
    EXPECT_EQ(db->SQLDialect(), 1);
    EXPECT_EQ(db->IdleTimer(), 30);
    // A set in the layout becomes its flags joined by or.
    EXPECT_EQ(db->TraceFlags(), ib::tfQPrepare | ib::tfError | ib::tfMisc);
    EXPECT_FALSE(db->Connected());
    auto* q = m->Get<ib::TIBSQL>("Q");
    // DB without a module name is found in the module being read, unlike the Fixture.DB of the
    // other layouts.
    EXPECT_EQ(q->Database(), db);
    EXPECT_FALSE(q->ParamCheck());
    // Each line ends with CR LF, the last one too.
    EXPECT_EQ(q->SQL().Text(), "select 1\r\nfrom rdb$database\r\n");
    auto* ds = m->Get<ib::TIBDataSet>("DS");
    EXPECT_EQ(ds->Database(), db);
    EXPECT_EQ(ds->BufferChunks(), 7);
    EXPECT_TRUE(ds->CachedUpdates());
    EXPECT_FALSE(ds->ParamCheck());
    // Objects nested in the data set become its fields, in the order of the layout.
    ASSERT_EQ(ds->Fields().Count(), 2);
    const db::TField* a = ds->Fields()[0];
    EXPECT_EQ(a->Origin(), "T.A");
    EXPECT_TRUE(a->Required());
    EXPECT_EQ(a->FieldKind(), db::fkLookup);
    EXPECT_EQ(a->DataSet(), ds);
    // BlobType is kept as stored, even where it differs from the kind the class stands for.
    EXPECT_EQ(m->Get<db::TMemoField>("DSB")->BlobType(), db::ftBlob);
    // Defaults of what a layout leaves out.
    ib::TIBDataSet plain(nullptr);
    EXPECT_EQ(plain.BufferChunks(), 1000);
    EXPECT_TRUE(plain.ParamCheck());
    EXPECT_FALSE(plain.CachedUpdates());
    ib::TIBStringField text(nullptr);
    // So a string field with no Size in its layout, such as F_IDB above, has 20.
    EXPECT_EQ(text.Size(), 20);
    EXPECT_EQ(text.FieldKind(), db::fkData);
}

}  // namespace
