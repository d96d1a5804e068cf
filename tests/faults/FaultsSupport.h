// What the fault tests share: the library as a host loads it, a driver that
// answers its modal widgets, a database server of the tests' own that may be
// killed, and a relay that kills it at a chosen request of the client.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Vemtrix.h"
#include "common/Env.h"
#include "common/Watchdog.h"

class QWidget;

namespace faults {

using testing_support::Env;
using testing_support::TAbortingWatchdog;

// Loaded once, with Polish regional settings; nullptr when it can't be.
TAnalizaProc Analiza();

// ---- driving the modal widgets -----------------------------------------------------------

// What the user does in each modal widget, and what the test saw. A step is
// called again for the same widget when a message box came up over it.
struct TRun {
    std::function<void(QWidget* dialog, int visit)> OnDialog;
    std::function<void(QWidget* window, int visit)> OnWindow;
    std::function<void(QWidget* fileDialog)> OnSaveDialog;

    std::vector<std::string> Boxes;  // texts, UTF-8
    int DialogVisits = 0;
    int WindowVisits = 0;
    QStringList Report;  // the window's text lines when it first showed
    bool CursorOverriddenWhenShown = false;
};

// Runs Analiza with the run's steps answering; the message of the error
// that left it, as the library gives it, or "" when none did. errorClass
// gets its type name.
std::string RunAnaliza(TRun& run, const std::string& database, const std::string& user,
                       const std::string& password, std::string* errorClass = nullptr);

// The year typed and the quarter picked (index >= 0) or typed (index -1),
// then OK. Text goes in as the user pastes it: every character, as given.
void FillDialog(QWidget* dialog, const QString& year, int quarterIndex, const QString& typedQuarter = QString());
// Presses a button from the event loop, so that a modal run it opens is
// answered by the driver and not blocked by the step that pressed it.
void Press(QWidget* form, const char* buttonName);
// The window's text lines.
QStringList ReportLines(QWidget* window);
// The top-level widgets of that name that still exist.
int LiveTopLevels(const char* objectName);
// The open file descriptors of this process, each with what it refers to.
std::vector<std::string> OpenDescriptors();

// ---- a server of the tests' own -----------------------------------------------------------------

// A Firebird server on a free port of 127.0.0.1, with its own configuration,
// lock folder, security database (holding the test user) and copy of the
// report register; it runs as a child of the test and dies with it.
class TTestServer {
public:
    // Made and started on first use; Ready() says whether that worked.
    static TTestServer& Get();
    bool Ready() const { return FError.empty(); }
    const std::string& Error() const { return FError; }

    int Port() const { return FPort; }
    // A second user, whose password holds quotes, "=", a blank and a control character.
    static const char* OddUser() { return "VEMTRIX_DZIWNY"; }
    static std::string OddPassword() { return "a'b\"c=d e\x01f"; }
    // The register through this server, or through another port (a relay).
    std::string Database(int port = 0) const;

    // Starts the server when it is not running and waits until it answers.
    bool Start();
    // Kills the server at once (SIGKILL) and waits for it to end.
    void Kill();
    bool Running() const { return FPid > 0; }

    ~TTestServer();

private:
    TTestServer();
    void Setup();

    std::string FDir;
    std::string FError;
    int FPort = 0;
    // Killed from the relay's thread while the test's waits in the client library.
    std::atomic<int> FPid{0};
};

// Relays the client's connections to a server port. Armed with n, it holds
// the n-th request that the client sends afterwards, runs the action (which
// kills the server) and closes the connection, so the client sees the server
// go away while it waits for that answer.
class TRelay {
public:
    explicit TRelay(int serverPort);
    ~TRelay();
    int Port() const { return FPort; }
    void Arm(int request, std::function<void()> action);
    // Requests the client sent since the last Arm.
    int Requests() const { return FRequests; }
    bool Fired() const { return FFired; }

private:
    void Loop();

    int FServerPort;
    int FPort = 0;
    int FListener = -1;
    int FWake[2] = {-1, -1};
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    int FArmedAt = 0;
    std::function<void()> FAction;
    std::atomic<int> FRequests{0};
    std::atomic<bool> FFired{false};
    std::thread FThread;
};

}  // namespace faults
