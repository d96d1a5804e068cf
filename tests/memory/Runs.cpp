/*
 * Drives complete report runs without a user. RunReport calls the library's Analiza, which blocks
 * in its modal windows, while a timer-driven TDriver fills in and closes each window from inside
 * their event loops. What the driver meets is written into the caller's TRun, which also tells it
 * what to answer. The application object and the library are set up on the first call and kept for
 * the whole process.
 */
#include "memory/Runs.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <exception>

#include "Vemtrix.h"
#include "common/ModalDriver.h"
#include "common/ModalWatch.h"
#include "common/Library.h"

namespace memtest {

namespace {

// The static initialiser runs once. QApplication keeps referring to argc and argv, so they are
// static too, and the application object is deliberately never freed.
TAnalizaProc Analiza() {
    static TAnalizaProc analiza = [] {
        static int argc = 1;
        static char name[] = "vemtrix-memory-tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        return testing_support::LoadLibrary().Analiza;
    }();
    return analiza;
}

using testing_support::Child;

// Answers each modal window once, as the run says.
class TDriver {
public:
    explicit TDriver(TRun& run) : FRun(run) {
        testing_support::AnswerNewModals(&FTimer, [this](QWidget* w) { return Step(w); }, false);
        FTimer.start(5);
    }

private:
    bool Step(QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            FRun.Boxes.push_back(box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        } else if (w->objectName() == "DataF") {
            FRun.DialogSeen = true;
            // When cancelling, the fields keep what the dialog put there.
            if (!FRun.Cancel) {
                if (auto* year = Child<QLineEdit>(w, "ERok")) year->setText(QString::fromStdString(FRun.Year));
                if (auto* quarter = Child<QComboBox>(w, "CBKwartal")) quarter->setCurrentIndex(FRun.QuarterIndex);
            }
            if (auto* button = Child<QAbstractButton>(w, FRun.Cancel ? "BAnuluj" : "BOK")) button->click();
        } else if (w->objectName() == "WynikF") {
            FRun.WindowShown = true;
            if (auto* close = Child<QAbstractButton>(w, "BitBtn1")) close->click();
        } else {
            ADD_FAILURE() << "an unexpected window: " << w->objectName().toStdString();
            // Closing a window nobody expected lets the modal call return, so the test fails
            // instead of hanging.
            w->close();
        }
        return true;
    }

    TRun& FRun;
    QTimer FTimer;
};

}  // namespace

std::string RunReport(TRun& run, const std::string& database, const std::string& user,
                      const std::string& password) {
    const TAnalizaProc analiza = Analiza();
    if (analiza == nullptr) return "no library";
    // The driver owns a QTimer, so it comes after Analiza has created the application object.
    TDriver driver(run);
    try {
        analiza(0, database.c_str(), user.c_str(), password.c_str(), "", 0);
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::string();
}

}  // namespace memtest
