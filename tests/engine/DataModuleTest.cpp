// The data module as its layout makes it, its connection, its eight
// statements run with their parameters against the report's test register,
// and the cursor while the report run queries.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/MyDataSet.h"
#include "engine/UDMBase.h"
#include "platform/db/DB.h"
#include "platform/ib/IBCustomDataSet.h"
#include "platform/ib/IBDatabase.h"
#include "platform/ib/IBSQL.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "common/Env.h"
#include "common/ModalDriver.h"

namespace {

using testing_support::Env;

// The password is the plain text "any", while the path and the user come from the environment. The
// caller owns the module, so its connection lasts until that pointer goes out of scope, and each
// test that calls this works on a connection of its own.
std::unique_ptr<TDMBase> Connected() {
    auto dm = std::make_unique<TDMBase>(nullptr);
    dm->Connect(Env("VEMTRIX_TEST_REPORT_FDB"), Env("VEMTRIX_TEST_USER"), "any");
    return dm;
}

// Nothing here calls Connect. The transaction has read its active flag from the layout
// (StreamedActive) but has not acted on it, so Active is still false. The other expectations pin
// the stored settings that later code relies on, such as the transaction's parameters and its
// default database.
TEST(DataModuleTest, ComesUpClosedInTheStoredOrderAlthoughTheLayoutStoresConnected) {
    TDMBase dm(nullptr);
    EXPECT_EQ(dm.Name(), "DMBase");
    EXPECT_FALSE(dm.IBDataBase->Connected());
    EXPECT_FALSE(dm.IBTransaction->Active());
    EXPECT_TRUE(dm.IBTransaction->StreamedActive());
    EXPECT_FALSE(dm.IBDataBase->LoginPrompt());
    EXPECT_EQ(dm.IBDataBase->SQLDialect(), 3);
    EXPECT_EQ(dm.IBTransaction->DefaultDatabase(), dm.IBDataBase);
    EXPECT_EQ(dm.IBTransaction->AutoStopAction(), ib::saNone);
    EXPECT_EQ(dm.IBTransaction->DefaultAction(), ib::TACommit);
    EXPECT_EQ(dm.IBTransaction->Params().Lines(),
              (std::vector<std::string>{"read_committed", "rec_version", "nowait"}));
    EXPECT_EQ(dm.IBDataSet->BufferChunks(), 1000);
    EXPECT_TRUE(dm.IBDataSet->AutoPrepareFields());
    EXPECT_EQ(dm.IBDataSet->ActiveControl(), nullptr);
    EXPECT_EQ(classes::FindGlobalComponent("DMBase"), &dm);

    std::vector<std::string> names;
    for (int i = 0; i < dm.ComponentCount(); ++i) names.push_back(dm.Components(i)->Name());
    // This is an ASSERT because the checks below index into the list. Of the 43 names, 0 to 2 are
    // the database, the transaction and the data set, 3 to 34 the fields, and 35 to 42 the
    // remaining eight, which start with Q and ImageList.
    ASSERT_EQ(names.size(), 3u + 32u + 8u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"IBDataBase", "IBTransaction", "IBDataSet", "IBDataSetID"}));
    // The last field: three components come before the fields, so field 31 stands at 3 + 31 = 34.
    EXPECT_EQ(names[34], "IBDataSetFUNKCJA");
    EXPECT_EQ(std::vector<std::string>(names.end() - 8, names.end()),
              (std::vector<std::string>{"Q", "ImageList", "QAdr", "QWl", "QL", "QLI", "QLI8", "QB"}));

    // The persistent fields are the data set's, in stored order.
    ASSERT_EQ(dm.IBDataSet->Fields().Count(), 32);
    EXPECT_EQ(dm.IBDataSet->Fields()[0], static_cast<db::TField*>(dm.IBDataSetID));
    EXPECT_EQ(dm.IBDataSet->Fields()[31], static_cast<db::TField*>(dm.IBDataSetFUNKCJA));
    // These are the layout's sizes before an open. Opening the building query replaces them with
    // the column sizes: RZN goes from 10 to 12 and FUNKCJA from 17 to 40.
    EXPECT_EQ(dm.IBDataSetRZN->Size(), 10);
    EXPECT_EQ(dm.IBDataSetSIDB->Size(), 60);
    EXPECT_EQ(dm.IBDataSetFUNKCJA->Size(), 17);
    EXPECT_EQ(dm.ImageList->Count(), 2);

    // Lines with their blanks as stored.
    EXPECT_EQ(dm.Q->SQL()[0], "Select count(*) ");
    // Q stores the same words with a blank at the end and QB without one, so a reader that trimmed
    // or padded lines would fail one of the two checks.
    EXPECT_EQ(dm.QB->SQL()[0], "Select count(*)");
    EXPECT_EQ(dm.QWl->SQL()[4], "           J INDEX (JEDN_ID_IJR_IDX),");
    EXPECT_EQ(dm.QL->SQL()[3], "");
    EXPECT_EQ(dm.IBDataSet->SelectSQL().Count(), 5);
    EXPECT_EQ(dm.IBDataSet->SelectSQL()[3], "");
}

// The statements written out in expected/statements.txt, by name: "== Name"
// begins one, and every line of it ends in a visible \r\n.
std::map<std::string, std::string> ExpectedStatements() {
    // Binary mode keeps the bytes as they are in the file, so the comparison does not depend on
    // how the platform translates line ends.
    std::ifstream in(VEMTRIX_SOURCE_DIR "/tests/engine/expected/statements.txt", std::ios::binary);
    EXPECT_TRUE(in.good()) << "expected/statements.txt";
    std::map<std::string, std::string> statements;
    // Points at the text being collected. It stays valid while further names are added, because
    // std::map does not move its elements on insertion.
    std::string* current = nullptr;
    // Four visible characters, a backslash and r, then a backslash and n. They are not the control
    // characters, which are appended below in their place.
    const std::string end = "\\r\\n";
    for (std::string line; std::getline(in, line);) {
        // The mark is three characters long, so the name starts at offset 3: "== QAdr" gives
        // "QAdr". A name met twice would go on adding to the same text.
        if (line.rfind("== ", 0) == 0) {
            current = &statements[line.substr(3)];
        } else if (current == nullptr) {
            // A blank line fails here as well, since it does not begin with "#".
            EXPECT_EQ(line.rfind("#", 0), 0u) << "only comments before the first statement: " << line;
        } else if (line.size() < end.size() || line.compare(line.size() - end.size(), end.size(), end) != 0) {
            // The failure is recorded and reading goes on, but the line is left out of the
            // statement, so the byte comparison will usually fail for it too.
            ADD_FAILURE() << "a statement line without its \\r\\n: " << line;
        } else {
            *current += line.substr(0, line.size() - end.size()) + "\r\n";
        }
    }
    return statements;
}

TEST(DataModuleTest, EveryStatementIsStoredByteForByte) {
    TDMBase dm(nullptr);
    std::map<std::string, std::string> stored;
    for (int i = 0; i < dm.ComponentCount(); ++i) {
        classes::TComponent* c = dm.Components(i);
        // The casts pick out the components that hold a statement. Fields, the connection, the
        // transaction and the image list give null and are skipped.
        if (auto* q = dynamic_cast<ib::TIBSQL*>(c)) stored[c->Name()] = q->SQL().Text();
        if (auto* ds = dynamic_cast<ib::TIBDataSet*>(c)) stored[c->Name()] = ds->SelectSQL().Text();
    }
    const std::map<std::string, std::string> expected = ExpectedStatements();
    auto names = [](const std::map<std::string, std::string>& m) {
        std::vector<std::string> n;
        for (const auto& [name, text] : m) n.push_back(name);
        return n;
    };
    EXPECT_EQ(names(stored), (std::vector<std::string>{"IBDataSet", "Q", "QAdr", "QB", "QL", "QLI", "QLI8", "QWl"}));
    // The names are compared in full first, because the loop below walks only the expected side
    // and stored[name] would quietly create an empty text for a missing name.
    EXPECT_EQ(names(expected), names(stored));
    for (const auto& [name, text] : expected) EXPECT_EQ(stored[name], text) << name;
}

TEST(DataModuleTest, LeavesTheRegistryWhenFreed) {
    { TDMBase dm(nullptr); }
    // The braces above end the module's life before this lookup. While a module lives, the same
    // lookup finds it, as the first test shows.
    EXPECT_EQ(classes::FindGlobalComponent("DMBase"), nullptr);
}

TEST(DataModuleTest, ConnectReplacesTheParametersWithExactlyFourItems) {
    auto dm = Connected();
    EXPECT_TRUE(dm->IBDataBase->Connected());
    EXPECT_TRUE(dm->IBTransaction->Active());
    // Comparing the whole list, not single entries, shows that no parameter from the layout
    // survives Connect and that the order is fixed. The byte block below depends on that order.
    EXPECT_EQ(dm->IBDataBase->Params().Lines(),
              (std::vector<std::string>{"user_name=" + Env("VEMTRIX_TEST_USER"), "password=any",
                                        "lc_ctype=WIN1250", "sql_role_name=ZAPIS"}));
    const std::string user = Env("VEMTRIX_TEST_USER");
    // After one leading byte, each parameter becomes a code byte, a length byte and its text, in
    // list order. The user's length is written into a single byte, so the user name of the test
    // must not exceed 255 bytes.
    std::string expected = "\x01";
    expected += '\x1C';
    expected += static_cast<char>(user.size());
    expected += user;
    // The literal is split because a hex escape takes in all the hex digits that follow, and the
    // "a" of "any" is one. The explicit length counts the code byte, the length byte and three
    // letters: 2 + 3 = 5.
    expected += std::string("\x1D\x03" "any", 5);
    expected += std::string("\x30\x07" "WIN1250", 9);
    expected += std::string("\x3C\x05" "ZAPIS", 7);
    EXPECT_EQ(ib::BuildDPB(dm->IBDataBase->Params()), expected);
}

TEST(DataModuleTest, AssigningConnectedAfterLoadingActs) {
    auto dm = Connected();
    // The connection is already open here, so this also checks that asking for it again leaves it
    // open.
    dm->IBDataBase->SetConnected(true);
    EXPECT_TRUE(dm->IBDataBase->Connected());
    dm->IBDataBase->SetConnected(false);
    EXPECT_FALSE(dm->IBDataBase->Connected());
    // Closing the connection ends the transaction as well, although the test does not touch the
    // transaction itself.
    EXPECT_FALSE(dm->IBTransaction->Active());
}

// Design mode: the stored connection opens when loading ends.
class TDesignModule : public classes::TDataModule {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TDesignModule(classes::TComponent* AOwner) : classes::TDataModule(AOwner) {}
};
// The body stays empty, and the tests reach the components read into this module through
// FindComponent by name.
DEFINE_COMPONENT_CLASS(TDesignModule, classes::TDataModule, b) {}

TEST(DataModuleTest, OnlyADesignModeConnectionOpensWhenLoadingEnds) {
    // The text stores Connected and Active as True for both rounds, so the designing flag alone
    // decides the outcome. TR refers to DB by name, and DB stands before it in the text.
    const std::string layout = "object Design: TDesignModule\n  object DB: TMyDataBase\n    DatabaseName = '" +
                               Env("VEMTRIX_TEST_REPORT_FDB") +
                               "'\n    Params.Strings = (\n      'user_name=SYSDBA'\n      'lc_ctype=WIN1250')\n"
                               "    LoginPrompt = False\n    Connected = True\n  end\n  object TR: TMyTransaction\n"
                               "    Active = True\n    DefaultDatabase = DB\n  end\nend\n";
    for (bool designing : {false, true}) {
        TDesignModule module(nullptr);
        // The flag must be set before the layout is read, because the stored connection is opened
        // or left closed when that reading ends.
        module.SetDesigning(designing);
        classes::ReadComponentText(&module, "Design.dfm", layout);
        auto* db = dynamic_cast<TMyDataBase*>(module.FindComponent("DB"));
        auto* tr = dynamic_cast<TMyTransaction*>(module.FindComponent("TR"));
        ASSERT_NE(db, nullptr);
        ASSERT_NE(tr, nullptr);
        // The loop variable is the expected value itself: closed in the first round, open in the
        // second.
        EXPECT_EQ(db->Connected(), designing);
        EXPECT_EQ(tr->Active(), designing);
    }
}

// ---- the eight statements ----------------------------------------------------------

TEST(StatementsTest, BuildingQueryOpensWithItsConditionAndFieldSizes) {
    // The quarter bounds are passed to the query as text, so the format settings are fixed first.
    // They are not tied to the module and are replaced again at the end of the test.
    rtl::LoadFormatSettings("pl_PL.UTF-8");
    auto dm = Connected();
    std::vector<std::string> notes;
    // The handler notes whether the data set is prepared at the moment of the event, so the single
    // expected note proves two things: the event fires once for one open, and preparation comes
    // before it.
    dm->IBDataSet->SetBeforeOpen([&](classes::TComponent* s) {
        notes.push_back(s->Name() + (dm->IBDataSet->Prepared() ? " prepared" : ""));
    });
    // The condition must be in place before the parameters are set, since they are looked up in
    // the statement's current text. Both date comparisons are strict, so a DTU equal to either
    // bound is left out.
    dm->IBDataSet->SelectSQL().Put(3, "and b.DTU>:Dtod and b.DTU<:DtDo and b.RBB=:rok");
    // The names are written differently from the statement on purpose: "DtOd" must find :Dtod,
    // "dTdO" must find :DtDo, and " rok " must find :rok. Matching ignores case and surrounding
    // blanks.
    dm->IBDataSet->ParamByName("DtOd").SetAsString(QuarterStartDate("2024", "II"));
    dm->IBDataSet->ParamByName("dTdO").SetAsString(QuarterEndDate("2024", "II"));
    dm->IBDataSet->ParamByName(" rok ").SetAsInteger(2024);
    dm->IBDataSet->Open();
    EXPECT_EQ(notes, std::vector<std::string>{"IBDataSet prepared"});

    // Each label is IDOBR, a dash, IDB, a blank and FUNKCJA, so "-7 mieszkalny" is a row whose
    // IDOBR reads as empty text. Comparing the vectors also checks the order, which is by number:
    // 5-2 comes before 13-1.
    std::vector<std::string> labels;
    for (; !dm->IBDataSet->Eof(); dm->IBDataSet->Next())
        labels.push_back(dm->IBDataSetIDOBR->AsString() + "-" + dm->IBDataSetIDB->AsString() + " " +
                         dm->IBDataSetFUNKCJA->AsString());
    EXPECT_EQ(labels, (std::vector<std::string>{"-7 mieszkalny", "1-1 mieszkalny", "2-5 gospodarczy",
                                                "3-5 gospodarczy", "4-1 us\xB3ugowy", "5-2 biurowy",
                                                "13-1 mieszkalny", "14-1 gospodarczy", "15-1 mieszkalny"}));
    // Sizes of the columns, not of the layout.
    EXPECT_EQ(dm->IBDataSetRZN->Size(), 12);
    EXPECT_EQ(dm->IBDataSetFUNKCJA->Size(), 40);
    EXPECT_EQ(dm->IBDataSetIDB->Size(), 20);
    EXPECT_EQ(dm->IBDataSetOPIS->Size(), 8);
    EXPECT_EQ(dm->IBDataSetID->Size(), 0);

    // Writing the condition line closes the query and drops its preparation.
    dm->IBDataSet->SelectSQL().Put(3, "");
    EXPECT_FALSE(dm->IBDataSet->Active());
    EXPECT_FALSE(dm->IBDataSet->Prepared());
    try {
        // With the condition line gone, the text no longer contains :rok, so the lookup has to
        // throw. The value set earlier does not keep the parameter alive.
        dm->IBDataSet->ParamByName("rok");
        ADD_FAILURE() << "no error";
    } catch (const rtl::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field \"rok\" not found");
    }
    // Without this the Polish settings would still be in force for tests that run later in the
    // same process.
    rtl::LoadFormatSettings("");
}

TEST(StatementsTest, LookUpsCountAndListWhatTheirConditionsSay) {
    auto dm = Connected();
    // A TDateTime counts days, with the time of day as the fraction, so the date and the time can
    // simply be added.
    auto stamp = [](int y, int mo, int d, int h, int mi, int s) {
        return rtl::EncodeDate(y, mo, d) + rtl::EncodeTime(h, mi, s, 0);
    };
    // Moment and Rooms stay 0 in the cases whose query has no such parameter. Rows holds the
    // expected first column of each row as text, and an empty list means that no row comes back.
    struct {
        TMySQL* Query;
        int32_t Building;
        rtl::TDateTime Moment;
        int Rooms;
        std::vector<std::string> Rows;
    } cases[] = {
        {dm->Q, 103, stamp(2024, 5, 5, 9, 30, 1), 0, {"1"}},    // the version of 2023 is earlier
        {dm->Q, 103, stamp(2023, 11, 1, 9, 0, 0), 0, {"0"}},    // the version itself is not counted
        {dm->QB, 102, stamp(2024, 6, 1, 12, 0, 0), 0, {"0"}},   // a DTU equal to the DTW is not later
        {dm->QB, 108, stamp(2024, 5, 15, 10, 0, 0), 0, {"1"}},  // later within the same second
        {dm->QWl, 103, 0, 0, {"Adamski Adam", "Nowak Anna", "Zieli\xF1ski Piotr"}},
        {dm->QWl, 102, 0, 0, {}},
        {dm->QL, 109, 0, 0, {"2"}},    // STATUS 2 not counted, LIZ NULL counted
        {dm->QLI8, 109, 0, 0, {"1"}},
        {dm->QLI, 101, 0, 2, {"2"}},
        {dm->QLI, 101, 0, 3, {"0"}},
        {dm->QL, 105, 0, 0, {"0"}},    // no premises still gives a row
    };
    for (auto& c : cases) {
        TMySQL* q = c.Query;
        // Several cases share a query object, so the previous run is closed before new parameters
        // go in.
        q->Close();
        // Q names its building "id" and also takes "DTU". The other queries take the building as
        // "par", to which QB adds "dt" and QLI adds "IZ".
        if (q != dm->Q) q->ParamByName("par").SetAsInteger(c.Building);
        if (q == dm->Q) {
            q->ParamByName("id").SetAsInteger(c.Building);
            q->ParamByName("DTU").SetAsDateTime(c.Moment);
        }
        if (q == dm->QB) q->ParamByName("dt").SetAsDateTime(c.Moment);
        if (q == dm->QLI) q->ParamByName("IZ").SetAsInteger(c.Rooms);
        q->ExecQuery();
        std::vector<std::string> rows;
        for (; !q->Eof(); q->Next()) rows.push_back(GetFieldStr(q, 0, ""));
        EXPECT_EQ(rows, c.Rows) << q->Name() << " " << c.Building;
        // Reading to the end leaves the statement prepared, so the next case can run it again with
        // other values.
        EXPECT_TRUE(q->Prepared());
    }
}

TEST(StatementsTest, AddressAndOwnerTextsConsumeOneRowEach) {
    auto dm = Connected();
    // Closing first allows the same query to be run for another building, as happens with QAdr for
    // 105, 103 and 109.
    auto run = [&](TMySQL* q, int32_t id) {
        q->Close();
        q->ParamByName("par").SetAsInteger(id);
        q->ExecQuery();
    };
    run(dm->QAdr, 105);
    run(dm->QWl, 105);
    // The town is padded to ten characters before the comma: "Kraków" has six and gets four
    // blanks. "Zielona Góra", with twelve, is neither padded nor cut. The two calls that follow
    // those rows are past the end and give empty texts.
    EXPECT_EQ(dm->GetAddressText(), "Krak\xF3w    , D\xB3uga 3");
    EXPECT_EQ(dm->GetAddressText(), "Zielona G\xF3ra, Le\x9Cna 12");
    EXPECT_EQ(dm->GetAddressText(), "");
    EXPECT_EQ(dm->GetAddressText(), "");
    // The expected text is 60 characters long. The literal is split after \xEA because the "b"
    // that follows is a hex digit and would be read as part of the escape.
    EXPECT_EQ(dm->GetOwnerText(), "Przedsi\xEA" "biorstwo Gospodarki Komunalnej i Mieszkaniowej Sp. z");
    EXPECT_EQ(dm->GetOwnerText(), "");
    run(dm->QAdr, 103);
    EXPECT_EQ(dm->GetAddressText(), "dzia\xB3ka 15/2");
    run(dm->QAdr, 109);
    EXPECT_EQ(dm->GetAddressText(), "P\xB3ock     , D\xB3uga 3");
    // A query never executed for this run: the readers give the defaults.
    dm->QB->Close();
    // The defaults 7 and "x" differ from 0 and the empty text, so a reader that returned a blank
    // value instead of its default would be noticed.
    EXPECT_EQ(GetFieldInt(dm->QB, 0, 7), 7);
    EXPECT_EQ(GetFieldStr(dm->QB, 0, "x"), "x");
}

TEST(StatementsTest, FreeingCommitsAndDisconnectsAfterAnError) {
    auto dm = Connected();
    dm->QB->Close();
    EXPECT_THROW(dm->QB->ParamByName("nosuch"), rtl::EDatabaseError);
    // The module is freed inside the assertion rather than at the end of the scope, with its
    // connection still open and a failed lookup behind it.
    EXPECT_NO_THROW(dm.reset());
}

// The hourglass is up while each section's statement runs; the cursor found
// at OK, not the default, comes back before the window shows or the error leaves.
TEST(ReportRunTest, TheSectionsRunUnderTheHourglassAndTheCursorFoundComesBack) {
    // The second case stops with an error after the first open, so it expects one open and no
    // window. The first goes through both opens and then shows the window.
    const struct {
        const char* Year;
        int Quarter;
        int Opens;  // of the building query
        bool Window;
    } cases[] = {{"2024", 1, 2, true}, {"1", 0, 1, false}};  // year 1: the removed section starts in year 0
    for (const auto& c : cases) {
        testing_support::TWatchdog watchdog;
        auto dm = Connected();
        // The arrow is not the default cursor, so code that reset the cursor to the default
        // instead of restoring the one it found would fail.
        ui::Screen()->SetCursor(ui::crArrow);
        std::vector<ui::TCursor> cursors;
        std::vector<int> shapes;  // of the application's cursor, -1 for none
        // Records both views of the cursor at the same moment, which keeps the two lists in step.
        // No application cursor is noted as -1, because 0 is already the value of Qt::ArrowCursor.
        auto note = [&] {
            cursors.push_back(ui::Screen()->Cursor());
            const QCursor* shown = QApplication::overrideCursor();
            shapes.push_back(shown != nullptr ? shown->shape() : -1);
        };
        dm->IBDataSet->SetBeforeOpen([&](classes::TComponent*) { note(); });
        // The handler is set up before BuildReport, since that call does not return until its
        // dialogs are done. The handler for the window is in turn set up before OK is clicked,
        // because the click starts the run that leads to it.
        testing_support::OnNextModal(nullptr, [&](QWidget* dialog) {
            testing_support::Child<QLineEdit>(dialog, "ERok")->insert(c.Year);
            testing_support::Child<QComboBox>(dialog, "CBKwartal")->setCurrentIndex(c.Quarter);
            if (c.Window)
                testing_support::OnNextModal(dialog, [&](QWidget* window) {
                    note();
                    testing_support::Child<QAbstractButton>(window, "BitBtn1")->click();
                });
            testing_support::Child<QAbstractButton>(dialog, "BOK")->click();
        });
        if (c.Window)
            EXPECT_NO_THROW(dm->BuildReport()) << c.Year;
        else
            EXPECT_THROW(dm->BuildReport(), rtl::EConvertError) << c.Year;
        // For 2024 this gives hourglass, hourglass, arrow, and as shapes wait, wait, -1. For year
        // 1 it is a single hourglass. The last entry is noted inside the window, so it proves that
        // the cursor is back before the window can be used.
        std::vector<ui::TCursor> expectedCursors(c.Opens, ui::crHourGlass);
        std::vector<int> expectedShapes(c.Opens, Qt::WaitCursor);
        if (c.Window) {
            expectedCursors.push_back(ui::crArrow);
            expectedShapes.push_back(-1);
        }
        EXPECT_EQ(cursors, expectedCursors) << c.Year;
        EXPECT_EQ(shapes, expectedShapes) << c.Year;
        EXPECT_EQ(ui::Screen()->Cursor(), ui::crArrow) << c.Year;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.Year;
        // The screen object is shared by the whole process, so the arrow set above must not be
        // left for later tests.
        ui::Screen()->SetCursor(ui::crDefault);
    }
}

// The field-size preparation of a building query read from a layout: a string
// field stored with size 10 on RZN, a column 12 bytes long.
TEST(StatementsTest, FieldSizesFollowTheFlagTheFieldKindAndTheNameWithoutCase) {
    // The layouts below name DMBase.IBDataBase and DMBase.IBTransaction, so this module must be
    // alive while they are read and opened, though the test does not use the variable directly.
    auto dm = Connected();
    const struct {
        const char* Settings;  // of the data set
        const char* Field;     // the field's own lines
        int Size;              // after the open
        const char* Error;     // of the open
    } cases[] = {
        {"AutoPrepareFields = False", "FieldName = 'RZN'", 10, ""},
        {"", "FieldName = 'rzn'", 12, ""},
        {"", "FieldName = 'RZN'\n      FieldKind = fkCalculated", 10, ""},
        {"", "FieldName = 'NOPE'", 10, "Field 'NOPE' not found"},
    };
    for (const auto& c : cases) {
        TDesignModule module(nullptr);
        // The case's own lines are inserted at two places, among the data set's properties and
        // among the field's. In each case the field is stored with Size = 10, so a result of 10
        // means untouched and 12 means taken from the column.
        classes::ReadComponentText(&module, "Sizes.dfm",
                                   std::string("object Sizes: TDesignModule\n  object DS: TMyDataSet\n"
                                               "    Database = DMBase.IBDataBase\n"
                                               "    Transaction = DMBase.IBTransaction\n    ") +
                                       c.Settings + "\n    SelectSQL.Strings = (\n      'select RZN from BUDYNKI')\n"
                                                    "    object F: TIBStringField\n      " +
                                       c.Field + "\n      Size = 10\n    end\n  end\nend\n");
        auto* ds = dynamic_cast<TMyDataSet*>(module.FindComponent("DS"));
        auto* field = dynamic_cast<db::TField*>(module.FindComponent("F"));
        ASSERT_NE(ds, nullptr);
        ASSERT_NE(field, nullptr);
        bool fired = false;
        ds->SetBeforeOpen([&](classes::TComponent*) { fired = true; });
        std::string error;
        try {
            ds->Open();
        } catch (const rtl::Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.Error) << c.Field;
        // The event fires in the failing case too, so a field name that has no column is reported
        // only after BeforeOpen. An invalid size, in the next test, stops the open before it.
        EXPECT_TRUE(fired) << c.Field;
        EXPECT_EQ(field->Size(), c.Size) << c.Settings << " " << c.Field;
    }
}

// A fixed-size field whose column now has decimals refuses its size.
TEST(StatementsTest, InvalidFieldSizeStopsTheOpenBeforeBeforeOpen) {
    const std::string dir = Env("VEMTRIX_TEST_DIR");
    const std::string path = dir + "/fuz-decimals.fdb";
    const std::string script = dir + "/fuz-decimals.sql";
    {
        // FUZ is declared here with two decimals, which is what makes the open fail. IDB gets 24
        // characters, a length that differs from the 20 of the report's register, so its new size
        // can be recognised.
        std::string sql = "CREATE DATABASE '" + path + "' DEFAULT CHARACTER SET WIN1250;\n"
                          "CREATE TABLE BUD_FUZ_DIC (ID SMALLINT, NZS VARCHAR(40));\n"
                          "CREATE TABLE BUDYNKI (ID INTEGER, IDB VARCHAR(24), FUZ NUMERIC(4,2), IDOBR INTEGER);\n"
                          "COMMIT;\n";
        FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(sql.c_str(), f);
        // The script has to be closed, and so written out, before isql reads it.
        std::fclose(f);
    }
    // CREATE DATABASE refuses a file that already exists, so a leftover from an earlier run has to
    // go first.
    std::remove(path.c_str());
    ASSERT_EQ(std::system(("isql-fb -q -user SYSDBA -i '" + script + "' >/dev/null").c_str()), 0);

    auto dm = std::make_unique<TDMBase>(nullptr);
    dm->Connect(path, "SYSDBA", "any");
    bool fired = false;
    dm->IBDataSet->SetBeforeOpen([&](classes::TComponent*) { fired = true; });
    try {
        dm->IBDataSet->Open();
        ADD_FAILURE() << "no error";
    } catch (const rtl::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Invalid field size");
    }
    // Field sizes are set while the query is being prepared, so the refusal comes before the event
    // and the data set stays closed.
    EXPECT_FALSE(fired);
    EXPECT_FALSE(dm->IBDataSet->Active());
    EXPECT_EQ(dm->IBDataSetIDB->Size(), 24);  // the fields before it keep their new sizes
}

}  // namespace

namespace {

// One address per building, each a row of the address table; read back
// through the data module's own address query.
TEST(AddressTextTest, AddressTable) {
    const std::string dir = Env("VEMTRIX_TEST_DIR");
    const std::string path = dir + "/addresses.fdb";
    const std::string script = dir + "/addresses.sql";
    // Values goes into the INSERT as it stands. In row 1, "Lipno" is padded to ten characters,
    // then come ", ", "Polna", a blank and "7". Without a town the name from GMINY_DIC is used
    // unpadded, and a missing street or number leaves its separators in place. TAR -2 is composed
    // like 1, while 0 and NULL give NAZ alone.
    struct {
        const char* Values;  // TAR, NAZ, ID_MIEJ, ID_ULIC, NRA, ID_GMIN
        const char* Text;    // Windows-1250
    } rows[] = {
        {"1, 'x', 1, 1, '7', 1", "Lipno     , Polna 7"},
        {"1, 'x', NULL, 1, '7', 1", "Zielona, Polna 7"},
        {"1, 'x', 1, NULL, '7', 1", "Lipno     ,  7"},
        {"1, 'x', 1, 1, NULL, 1", "Lipno     , Polna "},
        {"1, 'x', NULL, NULL, NULL, NULL", ",  "},
        {"-2, 'x', 1, 1, '7', 1", "Lipno     , Polna 7"},
        {"0, 'działka 15/2', 1, 1, '7', 1", "dzia\xB3ka 15/2"},
        {"NULL, 'działka 15/2', 1, 1, '7', 1", "dzia\xB3ka 15/2"},
        {"0, NULL, 1, 1, '7', 1", ""},
        {"1, 'x', 2, 1, '7', 1", "          , Polna 7"},  // a town of blanks is a town
    };
    {
        // The Polish letters in the rows above are UTF-8 in this source, so the script and the
        // isql call both name UTF8. The expected texts are Windows-1250 because that is what the
        // module's connection delivers.
        std::string sql = "SET NAMES UTF8;\n"
                          "INSERT INTO MIEJSCOWOSCI_DIC (ID, NAZ) VALUES (1, 'Lipno');\n"
                          "INSERT INTO MIEJSCOWOSCI_DIC (ID, NAZ) VALUES (2, '   ');\n"
                          "INSERT INTO ULICE_DIC (ID, NAZ) VALUES (1, 'Polna');\n"
                          "INSERT INTO GMINY_DIC (ID, GMN) VALUES (1, 'Zielona');\n";
        // The counter serves as address number and as building number, starting at 1. The reading
        // loop counts the same way, so both must walk the rows in the same order.
        int id = 0;
        for (const auto& r : rows) {
            ++id;
            sql += "INSERT INTO ADRESY (ID, TAR, NAZ, ID_MIEJ, ID_ULIC, NRA, ID_GMIN) VALUES (" + std::to_string(id) +
                   ", " + r.Values + ");\n";
            sql += "INSERT INTO ADRESY_BUDYNKI (IDBUD, IDADR) VALUES (" + std::to_string(id) + ", " +
                   std::to_string(id) + ");\n";
        }
        sql += "COMMIT;\n";
        FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(sql.c_str(), f);
        std::fclose(f);
    }
    // The second command runs only if the first succeeds, and -bail stops isql at the first
    // failing statement, so a half-filled table shows up as a non-zero result.
    const std::string create = std::string(VEMTRIX_SOURCE_DIR) + "/tests/fixtures/create-db '" + path +
                               "' --schema-only && isql-fb -q -bail -user SYSDBA -ch UTF8 '" + path + "' -i '" +
                               script + "' >/dev/null";
    ASSERT_EQ(std::system(create.c_str()), 0) << create;

    auto dm = std::make_unique<TDMBase>(nullptr);
    dm->Connect(path, "SYSDBA", "any");
    int id = 0;
    for (const auto& r : rows) {
        ++id;
        dm->QAdr->Close();
        dm->QAdr->ParamByName("par").SetAsInteger(id);
        dm->QAdr->ExecQuery();
        EXPECT_EQ(dm->GetAddressText(), r.Text) << r.Values;
        // Each building has one address, so one call must use up the result. This holds for an
        // empty text too: the row with TAR 0 and no NAZ is consumed although it yields nothing.
        EXPECT_TRUE(dm->QAdr->Eof()) << r.Values;
    }
    // A building without addresses: the empty text, and the query stays at its end.
    dm->QAdr->Close();
    // The buildings above are numbered 1 to 10, so 999 has no link to an address.
    dm->QAdr->ParamByName("par").SetAsInteger(999);
    dm->QAdr->ExecQuery();
    EXPECT_EQ(dm->GetAddressText(), "");
    EXPECT_EQ(dm->GetAddressText(), "");
    EXPECT_TRUE(dm->QAdr->Eof());
}

}  // namespace
