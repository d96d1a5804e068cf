// Single statements: named parameters, the values they send, the result read
// row by row, and the reading of every kind of column.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IBTestSupport.h"
#include "common/ErrorOf.h"
// The parameter scanner is the layer's own.
#include "platform/ib/IBStatement.h"

using namespace ibtest;
using testing_support::ErrorOf;

namespace {

// Returns the statement unprepared; the first ParamByName or ExecQuery prepares it. It runs in the
// fixture's shared transaction, so the tests here just read.
std::unique_ptr<ib::TIBSQL> Query(const std::vector<std::string>& lines) {
    auto q = std::make_unique<ib::TIBSQL>(nullptr);
    q->SetDatabase(FixtureDB());
    q->SetTransaction(FixtureTR());
    q->SQL().Assign(lines);
    return q;
}

// Number texts use the running decimal separator, so Sep("12", "5") is "12.5" or "12,5" depending
// on the settings.
std::string Sep(const char* integral, const char* fraction) {
    return std::string(integral) + rtl::FormatSettings().DecimalSeparator + fraction;
}

rtl::TDateTime Moment(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return rtl::EncodeDate(y, m, d) + rtl::EncodeTime(h, n, s, 0);
}

// ---- named parameters ---------------------------------------------------------------

TEST(ParameterScanner, ReplacesNamesByMarkersOutsideQuotesAndComments) {
    // Names come back in upper case, one for each marker and in the same order, so a name used
    // twice is listed twice. A doubled quote doesn't end the quoted text, and an unclosed one runs
    // to the end. A colon with no name character after it stays: in "c::d" the first colon is kept
    // and the second begins the name D, giving "c:?".
    const struct {
        std::string Text;
        std::string Expected;
        std::vector<std::string> Names;
    } cases[] = {
        {"where b.ID=:ID and b.DTU<:DTU", "where b.ID=? and b.DTU<?", {"ID", "DTU"}},
        {"and b.DTU>:Dtod and b.DTU<:DtDo and b.RBB=:rok", "and b.DTU>? and b.DTU<? and b.RBB=?",
         {"DTOD", "DTDO", "ROK"}},
        {"x=:par or y=:Par", "x=? or y=?", {"PAR", "PAR"}},
        {"a=':no' and b=\":nor\" and c=:yes", "a=':no' and b=\":nor\" and c=?", {"YES"}},
        {"a='it''s :no' || :yes", "a='it''s :no' || ?", {"YES"}},
        {"-- :no\r\nwhere a=:yes", "-- :no\r\nwhere a=?", {"YES"}},
        {"/* :no\r\n */ :n$1_2", "/* :no\r\n */ ?", {"N$1_2"}},
        {"time '10:00:00' and :1a", "time '10:00:00' and ?", {"1A"}},
        {"a : b and c::d", "a : b and c:?", {"D"}},
        {"'unclosed :no", "'unclosed :no", {}},
    };
    for (const auto& c : cases) {
        // A new list for each case, so it can be compared whole with the names of this one text.
        std::vector<std::string> names;
        EXPECT_EQ(ib::ScanParams(c.Text, names), c.Expected) << c.Text;
        EXPECT_EQ(names, c.Names) << c.Text;
    }
}

TEST(NamedParameters, NamesAreMatchedTrimmedAndWithoutRegardToCase) {
    auto q = Query({"Select count(*)", "from BUDYNKI", "where ID=:par and DTU>:Dt"});
    EXPECT_FALSE(q->Prepared());
    // Asking for a parameter is enough to prepare the statement, as the two checks around this
    // line show.
    q->ParamByName("par").SetAsInteger(1001);
    EXPECT_TRUE(q->Prepared());
    for (const char* name : {"dt", "DT", " Dt ", "dT"}) EXPECT_EQ(q->ParamByName(name).Name(), "DT") << name;
    // "D" is the beginning of an existing name and still isn't found, so the whole name has to
    // match. The message repeats the name as it was asked for, blanks and case included, although
    // the search itself ignores both.
    for (const char* name : {"rok", " Rok ", "D", ""})
        EXPECT_EQ(ErrorOf([&] { q->ParamByName(name); }), std::string("Field \"") + name + "\" not found");
}

TEST(NamedParameters, ARepeatedNameSetsEveryPlace) {
    // The casts give the server a type for parameters that have no column to take one from.
    auto q = Query({"select cast(:v as integer) * 100 + cast(:w as integer) * 10 + cast(:V as integer)",
                    "from rdb$database"});
    q->ParamByName("v").SetAsInteger(3);
    q->ParamByName("w").SetAsInteger(5);
    q->ExecQuery();
    // 3 * 100 + 5 * 10 + 3 is 353. The units digit comes from the second use of the name, written
    // in upper case, so a value that reached the first place alone couldn't give this result.
    EXPECT_EQ(q->Fields(0).AsInteger(), 353);
}

TEST(NamedParameters, ColonsInQuotesAndCommentsReachTheServerAsText) {
    // Four colons stand in this text, and just the one before "tak" is outside quotes and
    // comments. Taking any of the others for a parameter would leave a marker without a value or
    // break the quoted text.
    auto q = Query({"select ':nie' || cast(:tak as varchar(5)) /* :komentarz */ from rdb$database -- :koniec"});
    q->ParamByName("tak").SetAsString("!");
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0).AsString(), ":nie!");
    EXPECT_EQ(ErrorOf([&] { q->ParamByName("nie"); }), "Field \"nie\" not found");
}

TEST(NamedParameters, WithoutParamCheckTheTextIsSentAsItIs) {
    auto q = Query({"select 'a:b' from rdb$database"});
    q->SetParamCheck(false);
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0).AsString(), "a:b");
    EXPECT_EQ(ErrorOf([&] { q->ParamByName("b"); }), "Field \"b\" not found");
}

// ---- parameter values ---------------------------------------------------------------------

TEST(ParameterValues, AnIntegerIsSentAsA32BitIntegerWhateverTheColumn) {
    auto q = Query({"select count(*) from BUDYNKI where RBB=:rok and ID=:id"});
    q->ParamByName("rok").SetAsInteger(2024);
    q->ParamByName("id").SetAsInteger(1001);
    q->ExecQuery();
    // ID is not unique in BUDYNKI: two rows carry 1001 together with 2024, hence the count of 2.
    EXPECT_EQ(q->Fields(0).AsInteger(), 2);
}

TEST(ParameterValues, DateTimesTravelInWholeSecondsAndDateTextsAsMidnight) {
    auto q = Query({"select cast(:d as timestamp) from rdb$database"});
    const struct {
        std::function<void(ib::TIBXSQLParam&)> Set;
        std::optional<rtl::TDateTime> Expected;  // none: NULL
    } cases[] = {
        {[](ib::TIBXSQLParam& p) { p.SetAsDateTime(Moment(2024, 5, 15, 10, 0, 0) + rtl::EncodeTime(0, 0, 0, 700)); },
         Moment(2024, 5, 15, 10, 0, 0)},
        {[](ib::TIBXSQLParam& p) { p.SetAsDateTime(Moment(1850, 1, 2, 23, 59, 59)); },
         Moment(1850, 1, 2, 23, 59, 59)},
        {[](ib::TIBXSQLParam& p) { p.SetAsString(rtl::DateToStr(rtl::EncodeDate(2024, 4, 1))); },
         rtl::EncodeDate(2024, 4, 1)},
        {[](ib::TIBXSQLParam& p) { p.SetAsString(""); }, std::nullopt},
        {[](ib::TIBXSQLParam& p) { p.SetNull(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        // One prepared statement serves all the cases, and it must be closed before it can run
        // again. On the first pass it has never been open, and closing it then does nothing.
        q->Close();
        c.Set(q->ParamByName("d"));
        q->ExecQuery();
        // Empty text has to arrive as NULL for a timestamp and not as midnight of day zero, so
        // IsNull is checked instead of the value, which would read as 0 in both cases.
        if (c.Expected) {
            EXPECT_FALSE(q->Fields(0).IsNull());
            EXPECT_DOUBLE_EQ(q->Fields(0).AsDateTime(), *c.Expected) << rtl::DateTimeToStr(*c.Expected);
        } else {
            EXPECT_TRUE(q->Fields(0).IsNull());
        }
    }
    q->Close();
    // The error comes from setting the value, before anything is sent, so the text is converted at
    // that moment. ExecQuery isn't called here.
    EXPECT_EQ(ErrorOf([&] { q->ParamByName("d").SetAsString("1 kwietnia"); }),
              "'1 kwietnia' is not a valid date and time");
}

TEST(ParameterValues, ABoundaryDateTextComparesAsMidnightOfThatDay) {
    // Building 1002 was created at midnight at the start of 1 April 2024.
    const struct {
        const char* Condition;
        int Month;
        int Day;
        int Count;
    } cases[] = {{"DTU>:DtOd", 4, 1, 0}, {"DTU<:DtOd", 4, 1, 0}, {"DTU<:DtOd", 4, 2, 1}, {"DTU>:DtOd", 3, 31, 1}};
    for (const auto& c : cases) {
        auto q = Query({"select count(*) from BUDYNKI where ID=1002 and " + std::string(c.Condition)});
        // DateToStr writes the date in the running format, the same one SetAsString reads it with,
        // so the test doesn't depend on the settings. The name differs in case from the one in the
        // condition, which doesn't matter.
        q->ParamByName("dtod").SetAsString(rtl::DateToStr(rtl::EncodeDate(2024, c.Month, c.Day)));
        q->ExecQuery();
        EXPECT_EQ(q->Fields(0).AsInteger(), c.Count) << c.Condition << " " << c.Month << "-" << c.Day;
    }
}

TEST(ParameterValues, AReadTimestampLosesItsFractionSoALaterVersionInTheSameSecondCounts) {
    auto q = Query({"select DTW from BUDYNKI where ID=1001 and DTW is not null"});
    q->ExecQuery();
    const rtl::TDateTime dtw = q->Fields(0).AsDateTime();
    // The value read is exactly 10:00:00, and its text is the date and the time joined by one
    // blank.
    EXPECT_DOUBLE_EQ(dtw, Moment(2024, 5, 15, 10, 0, 0));
    EXPECT_EQ(q->Fields(0).AsString(), rtl::DateToStr(dtw) + " " + rtl::TimeToStr(dtw));

    auto later = Query({"Select count(*)", "from BUDYNKI", "where ID=:par and DTU>:Dt"});
    later->ParamByName("par").SetAsInteger(1001);
    // The limit goes back as 10:00:00 sharp, so a row changed at, say, 10:00:00.5 is greater than
    // it and is counted. Code that compares versions by a timestamp it has read must expect this.
    later->ParamByName("dt").SetAsDateTime(dtw);
    later->ExecQuery();
    EXPECT_EQ(later->Fields(0).AsInteger(), 1);
}

// ---- running and reading forward ------------------------------------------------------------

TEST(StatementRun, ExecutingAnOpenQueryFailsWithIbsqlOpen) {
    auto q = Query({"select 1 from rdb$database"});
    q->ExecQuery();
    // A second run without Close is refused instead of silently starting again, and the query
    // stays open.
    EXPECT_EQ(ErrorOf([&] { q->ExecQuery(); }), "IBSQL Open");
    q->Close();
    // Close ends the reading but keeps the preparation, so the statement can run again without
    // being prepared anew. Closing it a second time changes nothing.
    EXPECT_FALSE(q->Open());
    EXPECT_TRUE(q->Prepared());
    q->Close();
    q->ExecQuery();
    EXPECT_TRUE(q->Open());
}

TEST(StatementRun, EofIsSetByTheFetchThatFindsNoRowAndNextStaysThere) {
    auto q = Query({"select NAZWA from PODMIOTY where ID_PDM in (1001, 1003) order by ID_PDM"});
    // ExecQuery already fetches the first row, so fields can be read at once and Next moves on to
    // the second.
    q->ExecQuery();
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->Fields(0).AsString(), "Kowalski Jan");
    q->Next();
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->Fields(0).AsString(), Cp("Wiśniewska Żaneta"));
    // The first pass finds no further row and sets Eof; the other two show that calling Next at
    // the end is harmless. Reaching the end doesn't close the query, that takes Close, and after
    // it Next raises an error.
    for (int i = 0; i < 3; ++i) {
        q->Next();
        EXPECT_TRUE(q->Eof());
        EXPECT_TRUE(q->Open());
    }
    q->Close();
    EXPECT_EQ(ErrorOf([&] { q->Next(); }), "IBSQL Closed");

    auto none = Query({"select NAZWA from PODMIOTY where ID_PDM = -1"});
    // With an empty result the fetch inside ExecQuery sets Eof, so a loop that tests Eof first
    // never touches a field. The query still counts as open and needs Close before another run.
    none->ExecQuery();
    EXPECT_TRUE(none->Eof());
    EXPECT_TRUE(none->Open());
}

TEST(StatementRun, AFailedFetchClosesTheQueryBeforeTheErrorLeaves) {
    // The first row gives 10 / 2 = 5 and the second divides by zero, so the statement starts well
    // and fails on a later fetch.
    auto q = Query({"select 10 / x from (select 2 as x from rdb$database union all select 0 from rdb$database)"});
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0).AsInteger(), 5);
    EXPECT_THROW(q->Next(), ib::EIBError);
    EXPECT_FALSE(q->Open());
    // Works without a Close in between because the failed fetch has already closed the query;
    // otherwise this would raise "IBSQL Open".
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0).AsInteger(), 5);
}

TEST(StatementRun, ChangingTheTextDropsThePreparation) {
    auto q = Query({"select 1 from rdb$database"});
    q->ExecQuery();
    ASSERT_TRUE(q->Prepared());
    // Replacing one line while the query is open closes it and discards the preparation at once,
    // so the next run prepares the new text and reads 2 and not 1.
    q->SQL().Put(0, "select 2 from rdb$database");
    EXPECT_FALSE(q->Open());
    EXPECT_FALSE(q->Prepared());
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0).AsInteger(), 2);
}

TEST(StatementRun, ColumnsOutsideTheResultRaiseTheListIndexError) {
    auto q = Query({"select 1, 2 from rdb$database"});
    q->ExecQuery();
    EXPECT_EQ(q->FieldCount(), 2);
    // Two columns have the indexes 0 and 1, so 2 is the first one past the end.
    for (int index : {2, -1, 17})
        EXPECT_EQ(ErrorOf([&] { q->Fields(index); }), "List index out of bounds (" + std::to_string(index) + ")");
}

// ---- column values -----------------------------------------------------------------------------

struct TColumnCase {
    const char* Expression;
    std::optional<int32_t> Integer;  // none: "Invalid data conversion"
    std::string Text;
};

TEST(ColumnValues, EveryKindReadsAsIntegerAndAsText) {
    const rtl::TDateTime day = rtl::EncodeDate(2024, 3, 1);
    // Integers come from the low 32 bits: 9876543210 - 2 * 4294967296 is 1286608618, and
    // 6000000000 - 4294967296 is 1705032704. Fractions are cut toward zero, so -12.99 gives -12.
    // Text may have a leading blank or a "$" for hexadecimal, but a trailing blank is refused. As
    // text, a number drops trailing zeros, a time drops its fraction, and a timestamp at midnight
    // shows the date alone. NULL gives 0 even for types that otherwise don't convert.
    const TColumnCase cases[] = {
        {"cast('Lipno' as char(8))", std::nullopt, "Lipno   "},
        {"cast(' 42' as varchar(10))", 42, " 42"},
        {"cast('$1F' as varchar(10))", 31, "$1F"},
        {"cast('42 ' as varchar(10))", std::nullopt, "42 "},
        {"cast('' as varchar(10))", std::nullopt, ""},
        {"cast(-7 as smallint)", -7, "-7"},
        {"cast(123456 as integer)", 123456, "123456"},
        {"cast(9876543210 as bigint)", 1286608618, "9876543210"},
        {"cast(12.50 as numeric(9,2))", 12, Sep("12", "5")},
        {"cast(-12.99 as numeric(18,2))", -12, Sep("-12", "99")},
        {"cast(-0.05 as numeric(4,2))", 0, Sep("-0", "05")},
        {"cast(7 as numeric(9,3))", 7, "7"},
        {"cast(1.5 as numeric(18,6))", 1, Sep("1", "5")},
        {"cast(2.75 as double precision)", 2, Sep("2", "75")},
        {"cast(-2.75 as float)", -2, Sep("-2", "75")},
        {"cast(6000000000.0 as double precision)", 1705032704, "6000000000"},
        {"date '2024-03-01'", std::nullopt, rtl::DateToStr(day)},
        {"time '10:11:12.3456'", std::nullopt, rtl::TimeToStr(rtl::EncodeTime(10, 11, 12, 0))},
        {"timestamp '2024-03-01 00:00:00'", std::nullopt, rtl::DateToStr(day)},
        {"timestamp '2024-03-01 10:11:12.3456'", std::nullopt,
         rtl::DateToStr(day) + " " + rtl::TimeToStr(rtl::EncodeTime(10, 11, 12, 0))},
        {"cast('treść' as blob sub_type 1)", std::nullopt, Cp("treść")},
        {"cast(null as integer)", 0, ""},
        {"cast(null as timestamp)", 0, ""},
        {"cast(null as blob sub_type 1)", 0, ""},
    };
    for (const auto& c : cases) {
        // The expressions are UTF-8 literals, while the connection works in Windows-1250, so the
        // whole statement is converted first; "treść" needs this.
        auto q = Query({Cp(std::string("select ") + c.Expression + " from rdb$database")});
        q->ExecQuery();
        const ib::TIBXSQLVAR& v = q->Fields(0);
        if (c.Integer)
            EXPECT_EQ(v.AsInteger(), *c.Integer) << c.Expression;
        else
            EXPECT_EQ(ErrorOf([&] { v.AsInteger(); }), "Invalid data conversion") << c.Expression;
        EXPECT_EQ(v.AsString(), c.Text) << c.Expression;
    }
}

TEST(ColumnValues, ALongBlobIsReadWholeAcrossSegments) {
    // The two halves use different letters, so a piece that is lost, repeated or out of place
    // changes the result of 60000 characters.
    auto q = Query({"select cast(lpad('', 30000, 'x') as blob sub_type 1) || lpad('', 30000, 'y') from rdb$database"});
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0).AsString(), std::string(30000, 'x') + std::string(30000, 'y'));
}

TEST(ColumnValues, NullReadsAsZeroEmptyTextAndDateTimeZero) {
    auto q = Query({"select NAZWA, cast(null as double precision), cast(null as date) from PODMIOTY where ID_PDM = 1006"});
    q->ExecQuery();
    for (int i = 0; i < 3; ++i) {
        // IsNull is the way to tell NULL from a real zero, an empty text or day zero, since the
        // other readers give those same values. None of them raises a conversion error here, not
        // even for text read as a number or a date.
        EXPECT_TRUE(q->Fields(i).IsNull());
        EXPECT_EQ(q->Fields(i).AsInteger(), 0);
        EXPECT_EQ(q->Fields(i).AsString(), "");
        EXPECT_EQ(q->Fields(i).AsFloat(), 0.0);
        EXPECT_EQ(q->Fields(i).AsDateTime(), 0.0);
    }
}

TEST(ColumnValues, FixedLengthTextKeepsItsPaddingInWindows1250Bytes) {
    const struct {
        int ID;
        std::string Text;
    } cases[] = {{1001, "Lipno     "}, {1002, Cp("Łódź") + "      "}, {1003, std::string(10, ' ')}};
    auto q = Query({"select NAZ from MIEJSCOWOSCI_DIC where ID=:id"});
    for (const auto& c : cases) {
        q->Close();
        q->ParamByName("id").SetAsInteger(c.ID);
        q->ExecQuery();
        EXPECT_EQ(q->Fields(0).AsString(), c.Text) << c.ID;
    }
}

TEST(ColumnValues, FloatsAndDatesReadAsTheirValues) {
    auto q = Query({"select cast(12.345 as double precision), cast(-1.25 as numeric(9,2)), date '1899-12-29',",
                    "timestamp '1899-12-29 06:00:00', cast('2.5' as varchar(5)) from rdb$database"});
    q->ExecQuery();
    EXPECT_DOUBLE_EQ(q->Fields(0).AsFloat(), 12.345);
    EXPECT_DOUBLE_EQ(q->Fields(1).AsFloat(), -1.25);
    EXPECT_DOUBLE_EQ(q->Fields(2).AsDateTime(), -1.0);
    // Day zero is 30 December 1899, so the day before it is -1. The time of day is counted away
    // from zero on negative days: 06:00 is a quarter of a day and gives -1.25, not -0.75.
    EXPECT_DOUBLE_EQ(q->Fields(3).AsDateTime(), -1.25);
    EXPECT_EQ(ErrorOf([&] { q->Fields(0).AsDateTime(); }), "Invalid data conversion");
    // Text is turned into a number with the running decimal separator, so "2.5" is checked just
    // where that separator is a point.
    if (rtl::FormatSettings().DecimalSeparator == '.') {
        EXPECT_DOUBLE_EQ(q->Fields(4).AsFloat(), 2.5);
    }
}

}  // namespace
