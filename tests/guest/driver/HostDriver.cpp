// Preloaded into vemtrix-host by the guest tests: the user, as far as a
// stage of the run, which it names on a pipe; there it stays.
//   VEMTRIX_DRIVER_FD     gets "dialog", "window" and "box <text>", a line each
//   VEMTRIX_DRIVER_UNTIL  dialog: stays in the dialog; queries: once a byte
//                         comes on VEMTRIX_DRIVER_GO_FD, year 2024, quarter II
//                         and OK; window: the same at once, then stays in the window
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "common/ModalWatch.h"

namespace {

int EnvFd(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atoi(v) : -1;
}

void Say(const std::string& line) {
    const int fd = EnvFd("VEMTRIX_DRIVER_FD");
    const std::string text = line + "\n";
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t n = write(fd, text.data(), text.size());
}

void Press(QWidget* form, const char* name) {
    if (auto* button = form->findChild<QAbstractButton*>(name)) QTimer::singleShot(0, button, &QAbstractButton::click);
}

bool Step(QWidget* w) {
    const char* until = std::getenv("VEMTRIX_DRIVER_UNTIL");
    const std::string stage = until != nullptr ? until : "";
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        Say("box " + box->text().simplified().toStdString());
        box->button(QMessageBox::Ok)->click();
    } else if (w->objectName() == "DataF") {
        Say("dialog");
        if (stage == "dialog") return true;
        if (stage == "queries") {
            char go = 0;
            [[maybe_unused]] const ssize_t n = read(EnvFd("VEMTRIX_DRIVER_GO_FD"), &go, 1);
        }
        if (auto* year = w->findChild<QLineEdit*>("ERok")) year->insert("2024");
        if (auto* quarter = w->findChild<QComboBox*>("CBKwartal")) quarter->setCurrentIndex(1);
        Press(w, "BOK");
    } else if (w->objectName() == "WynikF") {
        Say("window");
    }
    return true;
}

void Start() {
    auto* timer = new QTimer;
    testing_support::AnswerNewModals(timer, &Step, true);
    timer->start(20);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
