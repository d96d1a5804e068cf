// Loaded into vemtrix-host by the host tests (LD_PRELOAD): once the library
// has made its application object, every window it shows is answered and
// told on stderr: "driver: dialog" (cancelled), "driver: window" (closed),
// "driver: box: TEXT" (OK).
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void Answer() {
    static QPointer<QWidget> answered;
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr || w == answered) return;
    answered = w;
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
}

void StartDriving() {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, &Answer);
    timer->start(20);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriving)
