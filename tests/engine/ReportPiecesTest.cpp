// The report's own pieces that need no database: the integer list, the
// quarter boundaries, the line layout and the area text.
#include <gtest/gtest.h>

#include <climits>
#include <ios>
#include <limits>
#include <string>
#include <vector>

#include "common/ErrorOf.h"
#include "engine/UDMBase.h"

namespace {

// Copies the list through Count and operator[], in stored order, so a test can compare the whole
// content in one step and see where each value ended up.
std::vector<int32_t> Items(const TIntegerList& list) {
    std::vector<int32_t> v;
    for (int i = 0; i < list.Count(); ++i) v.push_back(list[i]);
    return v;
}

// The caller owns the returned list, which is why the tests hold it in a unique_ptr. Sorted mode
// goes on before the first Add, so each value is placed on arrival and the order of the arguments
// doesn't matter: {0, INT32_MAX, -1, INT32_MIN, 1} comes out ascending.
TIntegerList* Sorted(std::initializer_list<int32_t> values) {
    auto* list = new TIntegerList;
    list->SetSorted(true);
    for (int32_t v : values) list->Add(v);
    return list;
}

// ---- integer list ---------------------------------------------------------------

struct TFindCase {
    int32_t Value;
    bool Found;
    // For a missing value, the position where it would have to be inserted to keep the order.
    int Index;
};

TEST(TIntegerListTest, FindIsALowerBoundSearch) {
    std::unique_ptr<TIntegerList> list(Sorted({3, 5, 5, 5, 9}));
    ASSERT_EQ(Items(*list), (std::vector<int32_t>{3, 5, 5, 5, 9}));
    // The index is that of the first item not less than the value. For 5 that is 1, the leftmost
    // of three equal items; 4 is missing but gives the same 1; 10 is above every item and gives 5,
    // the count.
    const TFindCase cases[] = {{5, true, 1}, {4, false, 1}, {10, false, 5}, {1, false, 0}, {3, true, 0}, {9, true, 4}};
    for (const auto& c : cases) {
        // No search can give -7, so a Find that left its output untouched would show up here.
        int index = -7;
        EXPECT_EQ(list->Find(c.Value, index), c.Found) << c.Value;
        EXPECT_EQ(index, c.Index) << c.Value;
    }
}

TEST(TIntegerListTest, SortedModeAddsDuplicatesInFrontAndLooksUpTheLeftmost) {
    std::unique_ptr<TIntegerList> list(Sorted({3, 5, 5, 5, 9}));
    // The new 5 goes to the position Find gives for 5, in front of its equals, and Add returns
    // that position.
    EXPECT_EQ(list->Add(5), 1);
    EXPECT_EQ(Items(*list), (std::vector<int32_t>{3, 5, 5, 5, 5, 9}));
    int index = 99;
    // Unlike Find, which hands back the insertion point on a miss, Exists sets the index to -1. A
    // caller can't use it to learn where to insert.
    EXPECT_FALSE(list->Exists(4, index));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(list->Exists(5, index));
    EXPECT_EQ(index, 1);
    // The extra 5 pushed 9 from index 4 to 5.
    EXPECT_EQ(list->IndexOf(9), 5);
}

TEST(TIntegerListTest, EmptyListInEitherMode) {
    // Both modes must agree on an empty list: Find reports insertion point 0, while IndexOf and
    // Exists report -1.
    for (bool sorted : {false, true}) {
        TIntegerList list;
        list.SetSorted(sorted);
        int index = 5;
        EXPECT_FALSE(list.Find(1, index));
        EXPECT_EQ(index, 0);
        EXPECT_EQ(list.IndexOf(1), -1);
        EXPECT_FALSE(list.Exists(1, index));
        EXPECT_EQ(index, -1);
        EXPECT_EQ(list.Add(1), 0);
    }
}

TEST(TIntegerListTest, SwitchingModes) {
    TIntegerList list;
    // The list starts unsorted, so values are appended and the duplicate 7 stays apart from the
    // first one.
    for (int32_t v : {7, 2, 7}) list.Add(v);
    EXPECT_EQ(list.IndexOf(7), 0);
    // An append returns the old count, here 3, although 1 is smaller than everything before it.
    EXPECT_EQ(list.Add(1), 3);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{7, 2, 7, 1}));
    // Switching sorted mode on reorders the items already present.
    list.SetSorted(true);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 2, 7, 7}));
    // Switching it off keeps the order reached; the original 7, 2, 7, 1 doesn't come back. From
    // here Add appends again, so 0 lands at index 4 and not in front.
    list.SetSorted(false);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 2, 7, 7}));
    EXPECT_EQ(list.Add(0), 4);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{1, 2, 7, 7, 0}));
}

TEST(TIntegerListTest, SettingSortedAgainDoesNotSort) {
    std::unique_ptr<TIntegerList> list(Sorted({1, 2, 3}));
    // Insert obeys the given position even in sorted mode, so it can put the list out of order.
    list->Insert(0, 9);
    // Only the change from unsorted to sorted sorts. The mode is already on, so this call leaves 9
    // in front.
    list->SetSorted(true);
    EXPECT_EQ(Items(*list), (std::vector<int32_t>{9, 1, 2, 3}));
}

TEST(TIntegerListTest, ExtremesAndZero) {
    // These values catch a comparison done by subtraction: INT32_MAX - (-1) doesn't fit in 32 bits
    // and could turn the order round.
    std::unique_ptr<TIntegerList> list(Sorted({0, INT32_MAX, -1, INT32_MIN, 1}));
    EXPECT_EQ(Items(*list), (std::vector<int32_t>{INT32_MIN, -1, 0, 1, INT32_MAX}));
    int index;
    EXPECT_TRUE(list->Exists(0, index));
    EXPECT_EQ(index, 2);
    // CompareIntegers takes its items as pointers whose value is the integer itself. Going through
    // intptr_t widens the number with its sign before it becomes a pointer.
    auto item = [](int32_t v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); };
    EXPECT_EQ(CompareIntegers(item(INT32_MAX), item(-1)), 1);
    EXPECT_EQ(CompareIntegers(item(INT32_MIN), item(1)), -1);
    EXPECT_EQ(CompareIntegers(item(4), item(4)), 0);
}

TEST(TIntegerListTest, BoundsErrors) {
    std::unique_ptr<TIntegerList> list(Sorted({3, 5}));
    auto message = [](auto&& action) { return testing_support::ErrorOf<rtl::EListError>(action); };
    // Get accepts 0 to Count - 1, so with two items both 2 and -1 fail, and the message carries
    // the index asked for.
    EXPECT_EQ(message([&] { list->Get(2); }), "List index out of bounds (2)");
    EXPECT_EQ(message([&] { list->Get(-1); }), "List index out of bounds (-1)");
    // Insert accepts one position more than Get, the count itself, which appends. Here 3 is beyond
    // that, and the failed call must leave the list as it was.
    EXPECT_EQ(message([&] { list->Insert(3, 1); }), "List index out of bounds (3)");
    EXPECT_EQ(Items(*list), (std::vector<int32_t>{3, 5}));
    list->Insert(2, 1);
    EXPECT_EQ(Items(*list), (std::vector<int32_t>{3, 5, 1}));
}

// ---- quarter boundaries ---------------------------------------------------------------

class TQuarterTest : public ::testing::Test {
protected:
    // The expected dates use the Polish day.month.year form, and StrToDateTime has to read the
    // same form back.
    void SetUp() override { rtl::LoadFormatSettings("pl_PL.UTF-8"); }
    // Format settings outlive a single test, so they are loaded anew to keep SetUp's choice from
    // reaching the tests that follow.
    void TearDown() override { rtl::LoadFormatSettings(""); }
};

struct TQuarterCase {
    const char* Year;
    const char* Quarter;
    const char* Start;  // nullptr: fails with the date encode error
    // The first day after the quarter, 01.04.2024 for I. A nullptr means the same as in Start.
    const char* End;
};

const TQuarterCase kQuarters[] = {
    {"2024", "I", "31.12.2023", "01.04.2024"},
    {"2024", "II", "01.04.2024", "01.07.2024"},
    {"2024", "III", "01.07.2024", "01.10.2024"},
    {"2024", "IV", "01.10.2024", "01.01.2025"},
    {"2024", "i", "01.01.2024", "01.12.2024"},
    {"2024", "I ", "01.01.2024", "01.12.2024"},
    {"2024", "", "01.01.2024", "01.12.2024"},
    {"2024", "1", "01.01.2024", "01.12.2024"},
    {"2024", "IIII", "01.01.2024", "01.12.2024"},
    {" 2024", "II", "01.04.2024", "01.07.2024"},
    {"$7E8", "III", "01.07.2024", "01.10.2024"},
    {"0x7E8", "IV", "01.10.2024", "01.01.2025"},
    {"1", "I", nullptr, "01.04.0001"},
    {"0", "IV", nullptr, "01.01.0001"},
    {"9999", "IV", "01.10.9999", nullptr},
    {"10000", "I", "31.12.9999", nullptr},
    {"10000", "II", nullptr, nullptr},
    {"10000", "x", nullptr, nullptr},
    {"-5", "II", nullptr, nullptr},
    {"70000", "I", nullptr, nullptr},
    {"2147483647", "IV", nullptr, nullptr},
    {"-2147483648", "I", nullptr, nullptr},
};

TEST_F(TQuarterTest, BoundaryTable) {
    for (const auto& c : kQuarters) {
        // Generic in fn so that one body serves both functions. The return inside leaves only this
        // lambda, so the end is still checked after the start.
        auto check = [&](auto fn, const char* expected, const char* which) {
            if (expected != nullptr) {
                EXPECT_EQ(fn(c.Year, c.Quarter), expected) << which << " " << c.Year << "/" << c.Quarter;
                return;
            }
            try {
                fn(c.Year, c.Quarter);
                // Reached only if fn didn't throw. An exception of another type isn't caught below
                // and fails the test as well.
                ADD_FAILURE() << which << " " << c.Year << "/" << c.Quarter << ": no error";
            } catch (const rtl::EConvertError& e) {
                EXPECT_EQ(e.Message(), "Invalid argument to date encode") << c.Year << "/" << c.Quarter;
            }
        };
        check(QuarterStartDate, c.Start, "start");
        check(QuarterEndDate, c.End, "end");
    }
}

TEST_F(TQuarterTest, YearThatIsNotAnIntegerFailsWithTheTextAsGiven) {
    // A trailing blank is refused although the leading one in kQuarters is accepted.
    for (const char* year : {"2024 ", "", "20 24", "2024r"}) {
        for (auto fn : {QuarterStartDate, QuarterEndDate}) {
            try {
                fn(year, "I");
                ADD_FAILURE() << "'" << year << "': no error";
            } catch (const rtl::EConvertError& e) {
                // The message quotes the text untrimmed, so "2024 " keeps its blank between the
                // quotes.
                EXPECT_EQ(e.Message(), "'" + std::string(year) + "' is not a valid integer value");
            }
        }
    }
}

TEST_F(TQuarterTest, BoundaryTextReadsBackAsMidnight) {
    // The boundary text has no time part, so reading it back must equal the bare date, with no
    // fraction of a day added.
    const rtl::TDateTime d = rtl::StrToDateTime(QuarterStartDate("2024", "I"));
    EXPECT_EQ(d, rtl::EncodeDate(2023, 12, 31));
}

// ---- the line layout --------------------------------------------------------------------

// Column (from 1) at which text begins in a line.
std::size_t Column(const std::string& line, const std::string& text, std::size_t from = 0) {
    std::size_t p = line.find(text, from);
    // Columns count from 1, which leaves 0 free for "not found"; TTitleColumn uses the same 0 for
    // an absent title.
    return p == std::string::npos ? 0 : p + 1;
}

TEST(TLayoutTest, PadRightNeverCuts) {
    EXPECT_EQ(PadRight("Budynek", 12), "Budynek     ");
    EXPECT_EQ(PadRight("", 25), std::string(25, ' '));
    // A text longer than its width comes back whole, and so does any text for a width of zero or
    // less.
    const std::string sixty(60, 'x');
    EXPECT_EQ(PadRight(sixty, 50), sixty);
    EXPECT_EQ(PadRight("abc", 0), "abc");
    EXPECT_EQ(PadRight("abc", -4), "abc");
    // Width counts bytes of Windows-1250 text: \xB3 is one letter, the word has 10, and 40 blanks
    // follow. The literal is split because the next letter, a, is a hex digit and would become
    // part of the escape.
    EXPECT_EQ(PadRight("W\xB3" "asciciel", 50), "W\xB3" "asciciel" + std::string(40, ' '));
}

TEST(TLayoutTest, HeadingsPutTheTextsInUnchanged) {
    EXPECT_EQ(SectionHeading(false, "II", "2004"), "Budynki dodane w II kwartale 2004 roku:");
    EXPECT_EQ(SectionHeading(true, "II", "2004"), "Budynki usuni\xEAte w II kwartale 2004 roku:");
    EXPECT_EQ(SectionHeading(false, "IV", " 2024"), "Budynki dodane w IV kwartale  2024 roku:");
    // Percent signs come out as typed, so the inserted texts must never be used as a format string
    // themselves.
    EXPECT_EQ(SectionHeading(false, "%s%d", "%n"), "Budynki dodane w %s%d kwartale %n roku:");
}

TEST(TLayoutTest, FixedLines) {
    const std::string group = ColumnGroupLine();
    EXPECT_EQ(group.size(), 153u);
    // 132 blanks and 21 characters make 153. "Liczba" starts 11 characters into the text, hence
    // column 144.
    EXPECT_EQ(group, std::string(132, ' ') + "Licz.      Liczba izb");
    EXPECT_EQ(Column(group, "Liczba"), 144u);
    // As wide as a full line of the added section.
    EXPECT_EQ(SeparatorLine(), std::string(163, '-'));
}

// Columns count from 1. The removed section has no "Budow." column, so everything to the right of
// it stands 7 further left: "lok." at 126 instead of 133, ">7" at 154 instead of 161.
struct TTitleColumn {
    const char* Title;
    std::size_t Added;
    std::size_t Removed;  // 0: not in the removed section
};

TEST(TLayoutTest, ColumnTitlesStandAtTheirColumns) {
    const std::string added = ColumnTitleLine(false);
    const std::string removed = ColumnTitleLine(true);
    EXPECT_EQ(added.size(), 163u);
    EXPECT_EQ(removed.size(), 156u);
    EXPECT_EQ(added.substr(160), ">7 ");
    // The distance between neighbours is the field width: 12, 40, 50, 18, 5, 7 and 7, then seven
    // room fields of 3 and a last one of 3, in total 163. A changed width moves every title after
    // it.
    const TTitleColumn columns[] = {{"Budynek", 1, 1},  {"Adres", 13, 13},   {"W\xB3" "asciciel", 53, 53},
                                    {"Funkcja", 103, 103}, {"Pow.", 121, 121}, {"Budow.", 126, 0},
                                    {"lok.", 133, 126}, {">7", 161, 154}};
    for (const auto& c : columns) {
        EXPECT_EQ(Column(added, c.Title), c.Added) << c.Title;
        EXPECT_EQ(Column(removed, c.Title), c.Removed) << c.Title;
    }
    for (int n = 1; n <= 7; ++n) {
        // Offsets here count from 0: the title 7 stands at 139 + 18 = 157 and fills the line up to
        // 160, where ">7 " begins.
        EXPECT_EQ(added.substr(139 + 3 * (n - 1), 3), std::to_string(n) + "  ");
        EXPECT_EQ(removed.substr(132 + 3 * (n - 1), 3), std::to_string(n) + "  ");
    }
}

// Each value is shorter than its field, so a line built from it has the normal width. The overflow
// test starts from this and lengthens one value at a time.
TBuildingValues Building() {
    TBuildingValues v;
    v.Building = "12-34";
    v.Address = "Lipno, Polna 7";
    v.Owner = "Kowalski Jan";
    v.Function = "mieszkalny";
    v.Area = "12,5";
    v.BuildKind = "1";
    v.Premises = "3";
    for (int i = 0; i < 7; ++i) v.Rooms[i] = std::to_string(i);
    v.RoomsOver7 = "0";
    return v;
}

TEST(TLayoutTest, MainLineValuesStandUnderTheirTitles) {
    const std::string added = MainLine(Building(), false);
    const std::string removed = MainLine(Building(), true);
    ASSERT_EQ(added.size(), 163u);
    ASSERT_EQ(removed.size(), 156u);
    EXPECT_EQ(added.substr(0, 12), "12-34       ");
    EXPECT_EQ(Column(added, "Lipno"), 13u);
    EXPECT_EQ(Column(added, "Kowalski"), 53u);
    EXPECT_EQ(Column(added, "mieszkalny"), 103u);
    EXPECT_EQ(added.substr(120, 5), "12,5 ");
    EXPECT_EQ(added.substr(125, 7), "1      ");
    EXPECT_EQ(added.substr(132, 7), "3      ");
    // Without the building kind, the premises count takes over offset 125.
    EXPECT_EQ(removed.substr(125, 7), "3      ");
    EXPECT_EQ(added.substr(139, 3), "0  ");
    EXPECT_EQ(added.substr(160), "0  ");
}

TEST(TLayoutTest, OverflowingValuesPushOnlyTheirOwnLine) {
    TBuildingValues v = Building();
    // 60 characters in a field of 50 push the rest by 10: the line grows from 163 to 173 and the
    // function moves from column 103 to 113.
    v.Owner = std::string(60, 'O');
    const std::string line = MainLine(v, false);
    EXPECT_EQ(line.size(), 173u);
    EXPECT_EQ(Column(line, "mieszkalny"), 113u);

    // Starts afresh so the long owner doesn't add to the next overflow.
    v = Building();
    // Six characters in a field of 5 push the rest by one, with no blank left between the area and
    // the building kind.
    v.Area = "1234,5";
    EXPECT_EQ(MainLine(v, false).size(), 164u);
    EXPECT_EQ(Column(MainLine(v, false), "1      3"), 127u);
}

TEST(TLayoutTest, ContinuationLine) {
    const std::string line = ContinuationLine("Lipno, Polna 9", "");
    EXPECT_EQ(line.size(), 127u);
    // The address sits under its title, after 12 blanks and padded to 40; with an empty second
    // text the other 75 are blanks.
    EXPECT_EQ(line, std::string(12, ' ') + PadRight("Lipno, Polna 9", 40) + std::string(75, ' '));
    EXPECT_EQ(ContinuationLine("", "").size(), 127u);
    // An address of 45 overflows its 40 by 5, giving 132. The "b" only replaces a blank, so it
    // adds nothing to the length.
    EXPECT_EQ(ContinuationLine(std::string(45, 'a'), "b").size(), 132u);
}

// ---- area text --------------------------------------------------------------------------

TEST(TAreaTest, HundredthsRoundedHalfToEvenWithTheDecimalSeparator) {
    // Trailing zeros and an unneeded separator are dropped, and a value rounded to zero loses its
    // minus. 0.125 is an exact half and goes to the even 12, 0.375 to 38. 2.675 is stored slightly
    // below its decimal form and so gives 2,67, while 12.345 is stored slightly above and gives
    // 12,35.
    struct {
        double Value;
        const char* Comma;
    } cases[] = {{12.5, "12,5"},   {0, "0"},          {12.345, "12,35"}, {2.675, "2,67"}, {0.125, "0,12"},
                 {0.375, "0,38"},  {1234.5, "1234,5"}, {12.0, "12"},      {0.05, "0,05"},  {-3.25, "-3,25"},
                 {-0.001, "0"},    {99.995, "100"},     {1e6, "1000000"}};
    rtl::LoadFormatSettings("pl_PL.UTF-8");
    for (const auto& c : cases) EXPECT_EQ(AreaText(c.Value), c.Comma) << c.Value;
    // The separator is looked up at the time of the call, so the same value now comes out with a
    // point.
    rtl::LoadFormatSettings("C");
    EXPECT_EQ(AreaText(12.345), "12.35");
    rtl::LoadFormatSettings("");
}

// Expected texts from the double's exact binary value times 100, rounded half
// to even (Python: Decimal(v) * 100, ROUND_HALF_EVEN).
TEST(TAreaTest, HundredthsComeFromTheExactValueOfTheDouble) {
    // R is the rounded count of hundredths, which must fit a signed 64-bit integer. Multiplying as
    // doubles isn't enough: 562949953421312.125 times 100 is 56294995342131212.5, which no double
    // can hold, so the half would be lost before rounding. The largest area here,
    // 92233720368547744, gives an R just below 2^63; the next double up, 92233720368547760, is
    // already beyond it and belongs to the second table.
    struct {
        double Value;
        const char* Comma;
    } cases[] = {
        {92233720368547.75, "92233720368547,75"},        // exact as a double
        {123456789012345.67, "123456789012345,67"},      // 123456789012345.671875
        {9.1e16, "91000000000000000"},                   // R = 9100000000000000000
        {562949953421312.125, "562949953421312,12"},     // 2^49 + 1/8: a half, to even
        {562949953421312.375, "562949953421312,38"},     // 2^49 + 3/8: a half, to even
        {-562949953421312.375, "-562949953421312,38"},
        {4503599627370495.5, "4503599627370495,5"},
        {92233720368547744.0, "92233720368547744"},      // R = 9223372036854774400
        {-92233720368547744.0, "-92233720368547744"},
        {0.005, "0,01"},                                  // 0.005000000000000000104...
        {-0.005, "-0,01"},
        {5e-324, "0"},
        {-1e-300, "0"},
    };
    rtl::LoadFormatSettings("pl_PL.UTF-8");
    // Hexfloat shows the exact double in a failure message, where the default six digits would
    // make neighbours look alike.
    for (const auto& c : cases) EXPECT_EQ(AreaText(c.Value), c.Comma) << std::hexfloat << c.Value;
    // R beyond 64 bits, or no number at all: the general float text.
    const double general[] = {92233720368547760.0, -92233720368547760.0, 1.7976931348623157e308,
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (double v : general) EXPECT_EQ(AreaText(v), rtl::FloatToStr(v)) << v;
    rtl::LoadFormatSettings("");
}

}  // namespace
