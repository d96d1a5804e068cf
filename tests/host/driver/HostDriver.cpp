// Loaded into vemtrix-host by the host tests (LD_PRELOAD): once the library
// has made its application object, every window it shows is answered and
// told on stderr: "driver: dialog" (cancelled), "driver: window" (closed),
// "driver: box: TEXT" (OK).
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "common/ModalWatch.h"

namespace {

bool Answer(QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        std::fprintf(stderr, "driver: box: %s\n", box->text().toUtf8().constData());
        box->button(QMessageBox::Ok)->click();
    } else if (w->objectName() == QLatin1String("DataF")) {
        std::fprintf(stderr, "driver: dialog\n");
        if (auto* cancel = w->findChild<QAbstractButton*>(QStringLiteral("BAnuluj"))) cancel->click();
    } else {
        std::fprintf(stderr, "driver: window %s\n", w->objectName().toUtf8().constData());
        w->close();
    }
    return true;
}

void StartDriving() {
    auto* timer = new QTimer(QCoreApplication::instance());
    testing_support::AnswerNewModals(timer, &Answer, false);
    timer->start(20);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriving)
