// The report as a user gets it, timed: the library loaded and called as a
// host calls it, the dialog and the result window driven offscreen by the
// names of their widgets. The time runs from the click on the dialog's OK to
// the moment the result window is the active modal window.
//
//   bench_report LIBRARY DATABASE YEAR QUARTER [--user NAME] [--labels FILE]
//                [--save FILE] [--print]
//
// QUARTER is 1 to 4 (the items I to IV). --save saves the report through
// the window's save button and file dialog, --print prints it on the default
// printer; each is timed on its own. Prints one line of name=value pairs;
// --labels writes the labels of the listed buildings, "A " or "R " and
// IDOBR-IDB, one a line, in the report's order.
#include <dlfcn.h>
#include <locale.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "BenchCommon.h"
#include "Vemtrix.h"

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point a, TClock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct TOptions {
    QString Year;
    int QuarterIndex = 0;
    QString SaveFile;
    bool Print = false;
};

// The timing stand-in's counters, when it is the client library the report
// loaded; nullptr otherwise.
using TClientSeconds = double (*)();
using TClientCalls = long (*)();
using TClientLastEnd = double (*)();
template <class F>
F ClientProbe(const char* name) {
    void* client = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
    return client != nullptr ? reinterpret_cast<F>(dlsym(client, name)) : nullptr;
}

struct TSeen {
    TClientSeconds Client = nullptr;
    TClientCalls Calls = nullptr;
    TClientLastEnd LastEnd = nullptr;
    double LastEndAtShown = 0;
    double ClientAtOk = 0, ClientAtShown = 0;
    long CallsAtOk = 0, CallsAtShown = 0;
    TClock::time_point Ok, Shown, SaveAccepted, Saved, PrintStart, Printed;
    bool WindowShown = false, SaveDone = false, PrintDone = false, Stuck = false;
    long RssDialogKb = 0, RssShownKb = 0;
    QStringList Boxes;
    QString Text;
};

template <class T>
T* Child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (c == nullptr) {
        std::fprintf(stderr, "bench_report: no widget %s in %s\n", name, qPrintable(w->objectName()));
        std::exit(1);
    }
    return c;
}

// Answers each modal window as it comes up. The steps that open a window
// of their own run queued, so that this timer is free to answer it.
class TDriver {
public:
    TDriver(const TOptions& options, TSeen& seen) : FOptions(options), FSeen(seen) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Step(); });
        FTimer.start(1);
    }

private:
    void Step() {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr || !w->isVisible()) return;
        if (w == FHandled) {
            // An answered window that stays up would hang the run.
            if (TClock::now() - FHandledAt > std::chrono::seconds(60)) {
                std::fprintf(stderr, "bench_report: %s is still open; closing it\n", qPrintable(w->objectName()));
                FSeen.Stuck = true;
                w->close();
            }
            return;
        }
        FHandled = w;
        FHandledAt = TClock::now();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            FSeen.Boxes << box->text();
            box->button(QMessageBox::Ok)->click();
        } else if (w->objectName() == QLatin1String("DataF") && !FDialogSeen) {
            FDialogSeen = true;
            FSeen.RssDialogKb = bench::PeakRssKb();
            Child<QLineEdit>(w, "ERok")->setText(FOptions.Year);
            Child<QComboBox>(w, "CBKwartal")->setCurrentIndex(FOptions.QuarterIndex);
            auto* ok = Child<QAbstractButton>(w, "BOK");
            FSeen.Client = ClientProbe<TClientSeconds>("bench_fbclient_seconds");
            FSeen.Calls = ClientProbe<TClientCalls>("bench_fbclient_calls");
            FSeen.LastEnd = ClientProbe<TClientLastEnd>("bench_fbclient_last_end");
            if (FSeen.Client != nullptr && FSeen.Calls != nullptr) {
                FSeen.ClientAtOk = FSeen.Client();
                FSeen.CallsAtOk = FSeen.Calls();
            }
            FSeen.Ok = TClock::now();
            ok->click();
        } else if (w->objectName() == QLatin1String("WynikF")) {
            // Back on top after the save dialog: already answered.
            if (FSeen.WindowShown) return;
            FSeen.Shown = TClock::now();
            if (FSeen.Client != nullptr && FSeen.Calls != nullptr) {
                FSeen.ClientAtShown = FSeen.Client();
                FSeen.CallsAtShown = FSeen.Calls();
            }
            if (FSeen.LastEnd != nullptr) FSeen.LastEndAtShown = FSeen.LastEnd();
            FSeen.WindowShown = true;
            FSeen.RssShownKb = bench::PeakRssKb();
            FSeen.Text = Child<QPlainTextEdit>(w, "RichEdit")->toPlainText();
            QPointer<QWidget> window(w);
            QMetaObject::invokeMethod(qApp, [this, window] { AfterShown(window); }, Qt::QueuedConnection);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog != nullptr && !FOptions.SaveFile.isEmpty()) {
            dialog->selectFile(FOptions.SaveFile);
            FSeen.SaveAccepted = TClock::now();
            static_cast<QDialog*>(dialog)->accept();
        } else {
            std::fprintf(stderr, "bench_report: unexpected window %s\n", qPrintable(w->objectName()));
            w->close();
        }
    }

    void AfterShown(QPointer<QWidget> window) {
        if (window.isNull()) return;
        if (!FOptions.SaveFile.isEmpty()) {
            QFile::remove(FOptions.SaveFile);
            const auto boxes = FSeen.Boxes.size();
            Child<QAbstractButton>(window, "SpeedButton2")->click();
            FSeen.Saved = TClock::now();
            FSeen.SaveDone = FSeen.Boxes.size() == boxes && QFileInfo::exists(FOptions.SaveFile);
        }
        if (window.isNull()) return;
        if (FOptions.Print) {
            const auto boxes = FSeen.Boxes.size();
            FSeen.PrintStart = TClock::now();
            Child<QAbstractButton>(window, "SpeedButton1")->click();
            FSeen.Printed = TClock::now();
            FSeen.PrintDone = FSeen.Boxes.size() == boxes;
        }
        if (window.isNull()) return;
        Child<QAbstractButton>(window, "BitBtn1")->click();
    }

    const TOptions& FOptions;
    TSeen& FSeen;
    QTimer FTimer;
    QPointer<QWidget> FHandled;
    TClock::time_point FHandledAt;
    bool FDialogSeen = false;
};

// Counts the listed buildings of each section and writes their labels.
void ReadSections(const QString& text, const char* labelsFile, long& added, long& removed) {
    FILE* out = nullptr;
    if (labelsFile != nullptr && (out = std::fopen(labelsFile, "w")) == nullptr) {
        std::fprintf(stderr, "bench_report: cannot write %s\n", labelsFile);
        std::exit(1);
    }
    char section = 0;
    bool body = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Budynki dodane"))) {
            section = 'A';
            body = false;
        } else if (line.startsWith(QLatin1String("Budynki usuni"))) {
            section = 'R';
            body = false;
        } else if (section != 0 && !body && line.startsWith(QLatin1String("-----"))) {
            body = true;
        } else if (body && line.isEmpty()) {
            body = false;
        } else if (body && !line.startsWith(QLatin1Char(' '))) {
            (section == 'A' ? added : removed) += 1;
            if (out != nullptr)
                std::fprintf(out, "%c %s\n", section, line.section(QLatin1Char(' '), 0, 0).toUtf8().constData());
        }
    }
    if (out != nullptr) std::fclose(out);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_report LIBRARY DATABASE YEAR QUARTER(1-4) [--user NAME] [--labels FILE] "
                 "[--save FILE] [--print]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return Usage();
    const char* library = argv[1];
    const std::string database = argv[2];
    TOptions options;
    options.Year = QString::fromLocal8Bit(argv[3]);
    const int quarter = std::atoi(argv[4]);
    if (quarter < 1 || quarter > 4) return Usage();
    options.QuarterIndex = quarter - 1;
    std::string user = "SYSDBA";
    const char* labelsFile = nullptr;
    for (int i = 5; i < argc; ++i) {
        if (std::strcmp(argv[i], "--user") == 0 && i + 1 < argc)
            user = argv[++i];
        else if (std::strcmp(argv[i], "--labels") == 0 && i + 1 < argc)
            labelsFile = argv[++i];
        else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            options.SaveFile = QFileInfo(QString::fromLocal8Bit(argv[++i])).absoluteFilePath();
        else if (std::strcmp(argv[i], "--print") == 0)
            options.Print = true;
        else
            return Usage();
    }
    const char* envPassword = std::getenv("ISC_PASSWORD");
    const std::string password = envPassword != nullptr ? envPassword : "x";

    // Polish regional settings, read by the library when it is loaded, as on the users' desktops.
    setenv("LC_ALL", "pl_PL.UTF-8", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    char name[] = "bench_report";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);

    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "bench_report: %s\n", dlerror());
        return 1;
    }
    auto analiza = reinterpret_cast<TAnalizaProc>(dlsym(handle, "Analiza"));
    if (analiza == nullptr) {
        std::fprintf(stderr, "bench_report: no Analiza in %s\n", library);
        return 1;
    }
    const long rssLoaded = bench::PeakRssKb();

    TSeen seen;
    {
        TDriver driver(options, seen);
        try {
            analiza(0, database.c_str(), user.c_str(), password.c_str(), "", 0);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_report: the report failed: %s\n", e.what());
            return 1;
        }
    }
    const long rssEnd = bench::PeakRssKb();
    for (const QString& box : seen.Boxes) std::fprintf(stderr, "bench_report: message box: %s\n", qPrintable(box));
    if (!seen.WindowShown) {
        std::fprintf(stderr, "bench_report: the result window never came up\n");
        return 1;
    }

    // Figures in the C locale, whatever the report's regional settings.
    if (locale_t c = newlocale(LC_ALL_MASK, "C", nullptr)) uselocale(c);
    long added = 0, removed = 0;
    ReadSections(seen.Text, labelsFile, added, removed);
    std::printf("bench_report seconds=%.6f added=%ld removed=%ld lines=%lld text_chars=%lld rss_loaded_kb=%ld "
                "rss_dialog_kb=%ld peak_rss_kb=%ld rss_end_kb=%ld",
                Seconds(seen.Ok, seen.Shown), added, removed,
                static_cast<long long>(seen.Text.count(QLatin1Char('\n')) + (seen.Text.isEmpty() ? 0 : 1)),
                static_cast<long long>(seen.Text.size()), rssLoaded, seen.RssDialogKb, seen.RssShownKb, rssEnd);
    if (seen.Client != nullptr && seen.Calls != nullptr) {
        const double client = seen.ClientAtShown - seen.ClientAtOk;
        std::printf(" client_calls=%ld client_seconds=%.6f own_seconds=%.6f", seen.CallsAtShown - seen.CallsAtOk,
                    client, Seconds(seen.Ok, seen.Shown) - client);
        // From the last database call to the window shown: filling and showing the window.
        if (seen.LastEnd != nullptr)
            std::printf(" fill_seconds=%.6f",
                        std::chrono::duration<double>(seen.Shown.time_since_epoch()).count() - seen.LastEndAtShown);
    }
    if (!options.SaveFile.isEmpty()) {
        if (seen.SaveDone)
            std::printf(" save_seconds=%.6f save_bytes=%lld", Seconds(seen.SaveAccepted, seen.Saved),
                        static_cast<long long>(QFileInfo(options.SaveFile).size()));
        else
            std::printf(" save_seconds=failed");
    }
    if (options.Print) {
        if (seen.PrintDone)
            std::printf(" print_seconds=%.6f", Seconds(seen.PrintStart, seen.Printed));
        else
            std::printf(" print_seconds=failed");
    }
    std::printf("\n");
    const bool failed =
        seen.Stuck || (!options.SaveFile.isEmpty() && !seen.SaveDone) || (options.Print && !seen.PrintDone);
    return failed ? 1 : 0;
}
