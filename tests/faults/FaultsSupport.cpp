/*
 * Runs the library's modal report function inside the test process and supplies the surroundings
 * to break it in. RunAnaliza loads the function and puts a TDriver on the stack, whose timer hands
 * modal widgets to the test's steps while the call blocks. TTestServer builds a private Firebird
 * tree once, then Start and Kill move one child process between running and gone. TRelay forwards
 * traffic on its own thread and may run an action there, so FPid and the relay's counters are
 * atomic and the armed action sits behind a mutex. The server must be ready and started before its
 * Database string is of use.
 */
#include "faults/FaultsSupport.h"

#include "common/ModalWatch.h"
#include "common/Library.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <typeinfo>

extern char** environ;

namespace faults {

namespace {

// QApplication keeps a reference to argc and uses argv for as long as it lives, so all three are
// static. The object is never deleted.
QApplication& App() {
    static int argc = 1;
    static char name[] = "vemtrix-faults";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace

// The lambda runs on the first call and its result is kept, even a null one. The locale is set
// before App() because Qt takes it from the environment while the application object is built.
TAnalizaProc Analiza() {
    static TAnalizaProc proc = [] {
        setenv("LC_ALL", "pl_PL.UTF-8", 1);
        App();
        return testing_support::LoadLibrary().Analiza;
    }();
    return proc;
}

// ---- driving the modal widgets -----------------------------------------------------------

namespace {

class TDriver {
public:
    // The callback holds this and a reference to the run, so both must outlive the modal call. The
    // timer looks for new modals every 10 ms, from whichever event loop is running, including the
    // nested one of a dialog.
    explicit TDriver(TRun& run) : FRun(run) {
        testing_support::AnswerNewModals(&FTimer, [this](QWidget* w) { return Step(w); }, true);
        FTimer.start(10);
    }

private:
    bool Step(QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            // The text is stored before the click, since the click may close and destroy the box.
            FRun.Boxes.push_back(box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(w)) {
            if (FRun.OnSaveDialog)
                FRun.OnSaveDialog(files);
            else
                files->reject();
        } else if (w->objectName() == "DataF") {
            // The step gets the count before this visit, so the first visit is 0 and the first
            // return after a message box is 1.
            const int visit = FRun.DialogVisits++;
            if (FRun.OnDialog)
                FRun.OnDialog(w, visit);
            else
                Press(w, "BAnuluj");
        } else if (w->objectName() == "WynikF") {
            const int visit = FRun.WindowVisits++;
            if (visit == 0) {
                // Taken on the first visit and before OnWindow runs, so a step that edits the text
                // or closes the window can't change what the test compares.
                FRun.CursorOverriddenWhenShown = QApplication::overrideCursor() != nullptr;
                FRun.Report = ReportLines(w);
            }
            if (FRun.OnWindow)
                FRun.OnWindow(w, visit);
            else
                Press(w, "BitBtn1");
        } else {
            // A widget nobody planned for fails the test and is closed, because leaving it open
            // would keep its modal loop, and so the test, waiting.
            ADD_FAILURE() << "an unexpected modal widget: " << w->objectName().toStdString() << " ("
                          << w->metaObject()->className() << ")";
            w->close();
        }
        return true;
    }

    TRun& FRun;
    QTimer FTimer;
};

}  // namespace

std::string RunAnaliza(TRun& run, const std::string& database, const std::string& user,
                       const std::string& password, std::string* errorClass) {
    // This must come before the driver: the first call builds the QApplication that the driver's
    // QTimer depends on.
    TAnalizaProc analiza = Analiza();
    if (analiza == nullptr) return "no library";
    TDriver driver(run);
    try {
        analiza(0, database.c_str(), user.c_str(), password.c_str(), nullptr, 0);
    } catch (const std::exception& e) {
        // Catching by reference lets typeid see the thrown type and not std::exception. The name
        // is the mangled one, so compare by substring. When nothing is thrown, errorClass keeps
        // its old value.
        if (errorClass != nullptr) *errorClass = typeid(e).name();
        return e.what();
    }
    return "";
}

void FillDialog(QWidget* dialog, const QString& year, int quarterIndex, const QString& typedQuarter) {
    auto* yearEdit = dialog->findChild<QLineEdit*>("ERok");
    auto* quarter = dialog->findChild<QComboBox*>("CBKwartal");
    if (yearEdit == nullptr || quarter == nullptr) {
        ADD_FAILURE() << "the dialog has no ERok or CBKwartal";
        return;
    }
    // insert() replaces the selection or adds at the cursor, so text already in the field and not
    // selected stays there.
    yearEdit->insert(year);
    if (quarterIndex >= 0) {
        quarter->setCurrentIndex(quarterIndex);
    } else {
        // Selecting all first makes the typed text replace the old entry. The combo box must be
        // editable here, as otherwise it has no line edit.
        quarter->lineEdit()->selectAll();
        quarter->lineEdit()->insert(typedQuarter);
    }
    Press(dialog, "BOK");
}

void Press(QWidget* form, const char* buttonName) {
    auto* button = form->findChild<QAbstractButton*>(buttonName);
    if (button == nullptr) {
        ADD_FAILURE() << "no button " << buttonName << " in " << form->objectName().toStdString();
        // Closing the form ends its modal run, so a missing button gives a failure and not a hang.
        form->close();
        return;
    }
    // The button is also the context object: if it is destroyed before the loop gets to the timer,
    // the click is dropped.
    QTimer::singleShot(0, button, &QAbstractButton::click);
}

QStringList ReportLines(QWidget* window) {
    auto* view = window->findChild<QPlainTextEdit*>("RichEdit");
    if (view == nullptr) {
        ADD_FAILURE() << "no RichEdit in the window";
        return {};
    }
    QStringList lines = view->toPlainText().split('\n');
    // A final newline leaves one empty piece, which is dropped: "a\nb\n" gives a, b. Only one
    // goes, so "a\n\n" gives a and an empty line, and an empty text gives an empty list.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

int LiveTopLevels(const char* objectName) {
    int n = 0;
    // Hidden widgets are in this list too, so a form that was closed but not freed still counts.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(objectName)) ++n;
    return n;
}

std::vector<std::string> OpenDescriptors() {
    std::vector<std::string> out;
    if (DIR* d = opendir("/proc/self/fd")) {
        // Reading the folder opens a descriptor of its own, which is left out so that two calls
        // can be compared.
        const std::string own = std::to_string(dirfd(d));
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.' || e->d_name == own) continue;
            char target[4096];
            // readlink writes no terminating zero, so the string is built from the returned
            // length. A failed call gives an empty target but keeps the entry.
            const ssize_t n = readlink((std::string("/proc/self/fd/") + e->d_name).c_str(), target, sizeof target - 1);
            out.push_back(std::string(e->d_name) + " -> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0));
        }
        closedir(d);
    }
    return out;
}

// ---- a server of the tests' own -----------------------------------------------------------------

namespace {

// A single quote can't stand inside single quotes in the shell, so it closes them, adds an escaped
// quote and opens them again: a'b becomes 'a'\''b'.
std::string ShellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// SQL doubles a quote inside a literal: a'b becomes 'a''b'.
std::string SqlQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// Changes ASCII letters only, so the result doesn't depend on the Polish locale that Analiza sets.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A port that nothing listens on now.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which makes the kernel choose one at bind; getsockname then tells which.
    // The result is 0 when either call fails.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

bool PortAnswers(int port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

std::string FirebirdLibDir() {
    glob_t g{};
    std::string dir;
    if (glob("/usr/lib/*/firebird/3.0", 0, nullptr, &g) == 0 && g.gl_pathc > 0) dir = g.gl_pathv[0];
    globfree(&g);
    return dir;
}

}  // namespace

TTestServer& TTestServer::Get() {
    static TTestServer server;
    return server;
}

TTestServer::TTestServer() {
    Setup();
    if (Ready()) Start();
}

TTestServer::~TTestServer() {
    // The server has its databases, lock folder and log under FDir, so it must have ended before
    // the folder is removed.
    Kill();
    std::error_code ignored;
    if (!FDir.empty()) std::filesystem::remove_all(FDir, ignored);
}

void TTestServer::Setup() {
    namespace fs = std::filesystem;
    const char* base = std::getenv("VEMTRIX_TEST_DIR");
    // An empty variable counts as unset. mkdtemp replaces the X's in this string, which then is
    // the folder's real name.
    std::string tmpl = std::string(base != nullptr && *base ? base : "/tmp") + "/faults-server.XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
        FError = "cannot make a folder for the server: " + std::string(std::strerror(errno));
        return;
    }
    FDir = tmpl;
    const std::string libdir = FirebirdLibDir();
    if (libdir.empty()) {
        FError = "the Firebird server is not installed";
        return;
    }
    FPort = FreePort();

    // The installed files, with a configuration and character sets of our own.
    const fs::path root = FDir + "/root";
    std::error_code ec;
    fs::create_directories(root / "intl", ec);
    fs::create_directories(FDir + "/lock", ec);
    fs::create_directories(FDir + "/tmp", ec);
    for (const auto& entry : fs::directory_iterator(libdir, ec)) {
        const std::string name = entry.path().filename();
        // These two are left out of the links because the root gets its own: a link to the
        // installed firebird.conf would make the write below go to the system's file.
        if (name == "firebird.conf" || name == "intl") continue;
        fs::create_symlink(entry.path(), root / name, ec);
    }
    for (const auto& entry : fs::directory_iterator(fs::path(libdir) / "intl", ec))
        fs::copy_file(entry.path(), root / "intl" / entry.path().filename(), ec);
    {
        std::ofstream conf(root / "firebird.conf");
        conf << "RemoteServicePort = " << FPort << "\n"
             << "RemoteBindAddress = 127.0.0.1\n"
             << "SecurityDatabase = " << FDir << "/security.fdb\n";
        std::ifstream system(libdir + "/firebird.conf");
        for (std::string line; std::getline(system, line);) {
            // The three settings written above are taken out of the system's text so that they
            // appear once. The search is by substring in the part before "=", so a commented line
            // such as "#RemoteBindAddress = x" is dropped as well.
            const std::string key = Lower(line.substr(0, line.find('=')));
            const bool ours = key.find("remoteserviceport") != std::string::npos ||
                              key.find("remotebindaddress") != std::string::npos ||
                              key.find("securitydatabase") != std::string::npos;
            if (!ours) conf << line << "\n";
        }
    }

    const char* userVar = std::getenv("VEMTRIX_TEST_USER");
    const char* passwordVar = std::getenv("VEMTRIX_TEST_PASSWORD");
    const std::string user = userVar != nullptr ? userVar : "";
    const std::string password = passwordVar != nullptr ? passwordVar : "";
    if (user.empty() || password.empty()) {
        FError = "VEMTRIX_TEST_USER and VEMTRIX_TEST_PASSWORD are not set: run the tests through scripts/test";
        return;
    }
    {
        // The braces close the stream, so the script is completely on disk before isql reads it.
        // The user name goes in bare, as an SQL identifier, while the passwords are quoted as
        // literals.
        std::ofstream sql(FDir + "/security.sql");
        sql << "CREATE DATABASE " << SqlQuoted(FDir + "/security.fdb") << ";\n"
            << "CREATE USER " << user << " PASSWORD " << SqlQuoted(password) << " USING PLUGIN Srp;\n"
            << "CREATE USER " << OddUser() << " PASSWORD " << SqlQuoted(OddPassword()) << " USING PLUGIN Srp;\n"
            << "COMMIT;\n";
    }
    const std::string env = "env FIREBIRD=" + ShellQuoted(root) + " FIREBIRD_LOCK=" + ShellQuoted(FDir + "/lock") +
                            " FIREBIRD_TMP=" + ShellQuoted(FDir + "/tmp") + " ";
    const std::string log = " >>" + ShellQuoted(FDir + "/setup.log") + " 2>&1";
    const std::string fixtures = VEMTRIX_SOURCE_DIR "/tests/fixtures";
    const std::string reg = FDir + "/register.fdb";
    // The order matters: the security database and its users come first, then the register is
    // created, and report.sql fills that register. With -bail a failing statement stops isql,
    // which reports it in its exit status.
    const std::string commands[] = {
        env + "isql-fb -q -bail -user SYSDBA -i " + ShellQuoted(FDir + "/security.sql") + log,
        env + ShellQuoted(fixtures + "/create-db") + " " + ShellQuoted(reg) + " --schema-only" + log,
        env + "isql-fb -q -bail -user SYSDBA -ch UTF8 " + ShellQuoted(reg) + " -i " +
            ShellQuoted(fixtures + "/report.sql") + log,
    };
    for (const std::string& command : commands) {
        if (std::system(command.c_str()) != 0) {
            std::ifstream in(FDir + "/setup.log");
            std::stringstream s;
            s << in.rdbuf();
            // The first failure ends the setup. The log collects the output of the commands so
            // far, and a non-empty FError is what makes Ready() false.
            FError = "making the server's files failed (" + command + "): " + s.str();
            return;
        }
    }
}

std::string TTestServer::Database(int port) const {
    return "127.0.0.1/" + std::to_string(port != 0 ? port : FPort) + ":" + FDir + "/register.fdb";
}

bool TTestServer::Start() {
    if (!Ready()) return false;
    if (FPid > 0) return true;
    // Everything the child needs is made before the fork.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string s = *e;
        // Inherited values are removed, not just followed by new ones, because a lookup may stop
        // at the first entry of a name.
        if (s.rfind("FIREBIRD=", 0) != 0 && s.rfind("FIREBIRD_LOCK=", 0) != 0 && s.rfind("FIREBIRD_TMP=", 0) != 0)
            env.push_back(s);
    }
    env.push_back("FIREBIRD=" + FDir + "/root");
    env.push_back("FIREBIRD_LOCK=" + FDir + "/lock");
    env.push_back("FIREBIRD_TMP=" + FDir + "/tmp");
    std::vector<char*> envp;
    // The pointers are taken once env is complete; another push_back could move the strings and
    // leave them dangling.
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char program[] = "/usr/sbin/firebird";
    char* argv[] = {program, nullptr};
    const int log = open((FDir + "/firebird.out").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Read before the fork so that the child can compare it with its own parent.
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers a parent that ends after prctl. If it ended between fork and
        // prctl, the child already has another parent and leaves here.
        if (getppid() != parent) _exit(127);
        dup2(devnull, 0);
        // dup2 clears close-on-exec on the copies, so 0, 1 and 2 survive execve while the original
        // descriptors close.
        dup2(log, 1);
        dup2(log, 2);
        execve(program, argv, envp.data());
        // Reached when execve fails. _exit skips the exit handlers and buffered output copied from
        // the test process.
        _exit(127);
    }
    close(log);
    close(devnull);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return false;
    }
    FPid = pid;
    // Up to 200 tries with 50 ms between them, about 10 seconds. Each try first checks that the
    // child still lives, so an early end is reported at once.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // waitpid has reaped the child, so its number may be given to another process;
            // clearing it keeps Kill from signalling that one.
            FPid = 0;
            ADD_FAILURE() << "the test server ended at start; see " << FDir << "/firebird.out";
            return false;
        }
        if (PortAnswers(FPort)) return true;
        usleep(50 * 1000);
    }
    ADD_FAILURE() << "the test server does not answer on port " << FPort;
    Kill();
    return false;
}

void TTestServer::Kill() {
    // The exchange gives the pid to one caller, even when two threads call at once; the other sees
    // 0 and returns.
    const int pid = FPid.exchange(0);
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status = 0;
    // Waiting reaps the child, so no zombie is left. A signal may interrupt the wait, which is
    // then repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// ---- the relay -------------------------------------------------------------------------------------

namespace {

bool SendAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        // send may take fewer bytes than asked, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return; otherwise SIGPIPE could end the test process.
        const ssize_t n = send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

int ConnectTo(int port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

}  // namespace

TRelay::TRelay(int serverPort) : FServerPort(serverPort) {
    FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(FListener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(FListener, 8) != 0 ||
        getsockname(FListener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ADD_FAILURE() << "the relay cannot listen: " << std::strerror(errno);
        return;
    }
    FPort = ntohs(a.sin_port);
    if (pipe2(FWake, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    // The thread starts last, when the listener and the wake pipe it polls exist. After a failed
    // step it isn't started, which is why the destructor checks joinable().
    FThread = std::thread([this] { Loop(); });
}

TRelay::~TRelay() {
    // The flag is set before the byte is written, so the woken loop finds it true. The descriptors
    // are closed after the join, while nothing polls them any more.
    FStop = true;
    if (FWake[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] ssize_t n = write(FWake[1], &c, 1);
    }
    if (FThread.joinable()) FThread.join();
    for (int fd : {FListener, FWake[0], FWake[1]})
        if (fd >= 0) close(fd);
}

void TRelay::Arm(int request, std::function<void()> action) {
    std::lock_guard<std::mutex> lock(FMutex);
    FArmedAt = request;
    FAction = std::move(action);
    // Counting restarts, so 1 means the next data from the client after this call. Arming again
    // replaces an action that hasn't run.
    FRequests = 0;
    FFired = false;
}

void TRelay::Loop() {
    struct TPair {
        int Client, Server;
    };
    std::vector<TPair> pairs;
    std::vector<char> buffer(64 * 1024);
    auto drop = [&](std::size_t i) {
        close(pairs[i].Client);
        close(pairs[i].Server);
        pairs.erase(pairs.begin() + static_cast<long>(i));
    };
    while (!FStop) {
        // Rebuilt each round: the listener at 0, the wake pipe at 1, and pair i at 2 + 2i and 3 +
        // 2i, so pair 1 has its client at 4 and its server at 5.
        std::vector<pollfd> fds = {{FListener, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        for (const TPair& p : pairs) {
            fds.push_back({p.Client, POLLIN, 0});
            fds.push_back({p.Server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (FStop) break;
        // Taken before accepting, because a pair added below has no entry in fds until the next
        // round.
        const std::size_t polled = pairs.size();
        if (fds[0].revents & POLLIN) {
            const int client = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = ConnectTo(FServerPort);
                if (server >= 0)
                    pairs.push_back({client, server});
                else
                    close(client);
            }
        }
        // From the last pair down, so that dropping one leaves the others' places.
        for (std::size_t i = polled; i-- > 0;) {
            const pollfd& fromClient = fds[2 + 2 * i];
            const pollfd& fromServer = fds[3 + 2 * i];
            // Any event leads to a read, hang-up and error included; recv then returns 0 or less
            // and the pair is dropped.
            if (fromClient.revents != 0) {
                const ssize_t n = recv(pairs[i].Client, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    drop(i);
                    continue;
                }
                std::function<void()> action;
                {
                    std::lock_guard<std::mutex> lock(FMutex);
                    // One recv counts as one request, whatever its size, and the count runs across
                    // all connections.
                    const int request = ++FRequests;
                    if (FArmedAt > 0 && request == FArmedAt) {
                        // Moved out under the lock but run after it is released, so a slow action
                        // doesn't block Arm. Clearing FArmedAt lets it fire once.
                        action = std::move(FAction);
                        FArmedAt = 0;
                    }
                }
                if (action) {
                    // The data just read is never forwarded. Fired() turns true after the action
                    // returns, so by then a killed server has been waited for.
                    action();
                    FFired = true;
                    drop(i);
                    continue;
                }
                if (!SendAll(pairs[i].Server, buffer.data(), n)) {
                    drop(i);
                    continue;
                }
            }
            if (fromServer.revents != 0) {
                const ssize_t n = recv(pairs[i].Server, buffer.data(), buffer.size(), 0);
                // Answers pass uncounted. This is the last use of pair i in the round, so its
                // place may be erased here.
                if (n <= 0 || !SendAll(pairs[i].Client, buffer.data(), n)) drop(i);
            }
        }
    }
    for (const TPair& p : pairs) {
        close(p.Client);
        close(p.Server);
    }
}

}  // namespace faults
