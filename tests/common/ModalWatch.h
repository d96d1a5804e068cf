// Answers modal widgets from a timer's ticks. Qt only, so that the drivers
// preloaded into the host program use it too.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace testing_support {

// On each tick of timer, calls step with the modal widget on top when it is
// not the one answered last: once for each that comes up, and again for one
// that comes back on top after another (a message box over it) closed. step
// says whether it answered the widget; one it did not is offered again.
// visibleOnly passes over a widget that is not shown yet.
inline void AnswerNewModals(QTimer* timer, std::function<bool(QWidget*)> step, bool visibleOnly) {
    auto answered = std::make_shared<QPointer<QWidget>>();
    QObject::connect(timer, &QTimer::timeout, [answered, step = std::move(step), visibleOnly] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr || w == *answered || (visibleOnly && !w->isVisible())) return;
        // Noted before the step, which may open a modal run of its own.
        const QPointer<QWidget> before = *answered;
        *answered = w;
        if (!step(w) && *answered == w) *answered = before;
    });
}

}  // namespace testing_support
