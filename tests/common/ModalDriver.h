// Drives modal runs from timers: a step runs once the expected modal
// widget is on top; a run that never ends is closed and counts as a failure.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Forms.h"

namespace testing_support {

// Calls step with the modal widget on top as soon as it is one other than
// below (polling, up to ten seconds).
inline void OnNextModal(QWidget* below, std::function<void(QWidget*)> step, const std::string& what = "modal window") {
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* top = QApplication::activeModalWidget();
        if (top != nullptr && top != below && top->isVisible()) {
            timer->stop();
            timer->deleteLater();
            step(top);
            return;
        }
        if (++*waited > 1000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no " << what << " appeared";
            if (top != nullptr) top->close();
        }
    });
    timer->start(10);
}

// A run that hangs is a failure, not a test that never ends: after the
// time given, every modal widget still open is closed.
class TWatchdog {
public:
    explicit TWatchdog(int seconds = 30) {
        ui::Application();
        QObject::connect(&FTimer, &QTimer::timeout, [] {
            QWidget* top = QApplication::activeModalWidget();
            if (top == nullptr) return;
            ADD_FAILURE() << "still open after the time allowed: " << top->objectName().toStdString() << " ("
                          << top->metaObject()->className() << ")";
            top->close();
        });
        FTimer.start(seconds * 1000);
    }

private:
    QTimer FTimer;
};

// While it exists, every message box that comes up is noted and closed.
class TBoxCatcher {
public:
    int Count = 0;
    std::string Text, Caption;
    int Icon = 0;

    TBoxCatcher() {
        ui::Application();
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget* top = QApplication::activeModalWidget();
            if (top == nullptr || !top->inherits("QMessageBox") || top == FLast) return;
            FLast = top;
            ++Count;
            Text = top->property("text").toString().toStdString();
            Caption = top->windowTitle().toStdString();
            Icon = top->property("icon").toInt();
            top->close();
        });
        FTimer.start(10);
    }

private:
    QTimer FTimer;
    QWidget* FLast = nullptr;
};

// The modal widget on top; nullptr when there is none.
inline QWidget* TopModal() { return QApplication::activeModalWidget(); }

template <class T>
T* Child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (c == nullptr) ADD_FAILURE() << "no " << name << " in " << w->objectName().toStdString();
    return c;
}

}  // namespace testing_support
