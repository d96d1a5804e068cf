// The database server goes away while a report runs: the error leaves
// Analiza, nothing stays behind, and the next run works once it is back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <string>

#include "common/Expected.h"
#include "faults/FaultsSupport.h"

using namespace faults;

namespace {

// The sockets open in this process: a connection not released keeps its own.
std::vector<std::string> Sockets() {
    std::vector<std::string> out;
    for (const std::string& d : OpenDescriptors())
        if (d.find("socket:") != std::string::npos) out.push_back(d);
    return out;
}

class ServerStoppedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Server().Ready()) << Server().Error();
        ASSERT_TRUE(Server().Start());
    }
    void TearDown() override { Server().Start(); }

    static TTestServer& Server() { return TTestServer::Get(); }
    static std::string User() { return Env("VEMTRIX_TEST_USER"); }
    static std::string Password() { return Env("VEMTRIX_TEST_PASSWORD"); }

    // The year and quarter II, then OK; the relay is armed as OK is pressed.
    static TRun QuarterTwo(std::function<void()> onOk = nullptr) {
        TRun run;
        run.OnDialog = [onOk](QWidget* dialog, int) {
            if (onOk) onOk();
            FillDialog(dialog, "2024", 1);
        };
        return run;
    }

    // A whole report through the server, as the user sees it.
    void ExpectAWholeReport(const std::string& database) {
        TRun run = QuarterTwo();
        EXPECT_EQ(RunAnaliza(run, database, User(), Password()), "");
        EXPECT_TRUE(run.Boxes.empty());
        EXPECT_FALSE(run.CursorOverriddenWhenShown);
        EXPECT_EQ(run.Report, testing_support::ExpectedLines("2024-II.txt"));
    }
};

// Killed at the n-th request the client sends after OK: the first is the
// building query's; a whole report sends about 85 before its window shows.
TEST_F(ServerStoppedTest, MidReportTheErrorLeavesAnalizaAndTheNextRunWorks) {
    TAbortingWatchdog watchdog(90, "ServerStoppedTest.MidReport");
    ExpectAWholeReport(Server().Database());
    const std::vector<std::string> sockets = Sockets();
    for (int request : {1, 30, 60, 80}) {
        SCOPED_TRACE("the server killed at request " + std::to_string(request) + " after OK");
        TRun run;
        std::string error, errorClass;
        {
            TRelay relay(Server().Port());
            run = QuarterTwo([&] { relay.Arm(request, [] { Server().Kill(); }); });
            error = RunAnaliza(run, Server().Database(relay.Port()), User(), Password(), &errorClass);
            EXPECT_TRUE(relay.Fired());
        }
        EXPECT_NE(error.find("Error reading data from the connection"), std::string::npos) << error;
        EXPECT_NE(errorClass.find("EIBError"), std::string::npos) << errorClass;
        EXPECT_EQ(run.DialogVisits, 1);
        EXPECT_EQ(run.WindowVisits, 0);
        EXPECT_TRUE(run.Boxes.empty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(LiveTopLevels("DataF") + LiveTopLevels("WynikF"), 0);
        EXPECT_EQ(Sockets(), sockets);

        ASSERT_TRUE(Server().Start());
        ExpectAWholeReport(Server().Database());
    }
}

// The connection is gone by the time the data module is freed: freeing
// raises nothing, so Analiza returns as after any cancel or shown report.
TEST_F(ServerStoppedTest, ConnectionLostBeforeFreeingEndsTheRunNormally) {
    TAbortingWatchdog watchdog(60, "ServerStoppedTest.ConnectionLostBeforeFreeing");
    ExpectAWholeReport(Server().Database());
    const std::vector<std::string> sockets = Sockets();
    enum TWhen { AtDialogThenCancel, AtWindowThenOK, AtWindowThenCloseBox };
    const struct {
        TWhen When;
        const char* What;
    } cases[] = {
        {AtDialogThenCancel, "killed while the dialog shows, then Anuluj"},
        {AtWindowThenOK, "killed while the window shows, then OK"},
        {AtWindowThenCloseBox, "killed while the window shows, then its close box"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TWhen when = c.When;
        TRun run;
        run.OnDialog = [&](QWidget* dialog, int) {
            if (when == AtDialogThenCancel) {
                Server().Kill();
                Press(dialog, "BAnuluj");
            } else {
                FillDialog(dialog, "2024", 1);
            }
        };
        run.OnWindow = [&](QWidget* window, int) {
            Server().Kill();
            if (when == AtWindowThenOK) {
                Press(window, "BitBtn1");
            } else {
                window->close();
            }
        };
        EXPECT_EQ(RunAnaliza(run, Server().Database(), User(), Password()), "");
        EXPECT_FALSE(Server().Running());
        EXPECT_EQ(run.WindowVisits, when == AtDialogThenCancel ? 0 : 1);
        if (when != AtDialogThenCancel) {
            EXPECT_EQ(run.Report, testing_support::ExpectedLines("2024-II.txt"));
        }
        EXPECT_TRUE(run.Boxes.empty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(LiveTopLevels("DataF") + LiveTopLevels("WynikF"), 0);
        EXPECT_EQ(Sockets(), sockets);

        ASSERT_TRUE(Server().Start());
        ExpectAWholeReport(Server().Database());
    }
}

}  // namespace
