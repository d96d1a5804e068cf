// A job for a destination of the CUPS scheduler. The pages are painted into
// a PDF of the destination's paper and sent as one job once complete, so
// that the scheduler's answer to every step is known and can be shown.
#pragma once

#include <QPrinter>
#include <QPrinterInfo>
#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace ui {

class TPrintJob {
public:
    // Raises rtl::Exception with the scheduler's reason when the destination
    // takes no jobs now; nothing is queued then.
    TPrintJob(const QPrinterInfo& destination, const QString& title);
    ~TPrintJob();
    TPrintJob(const TPrintJob&) = delete;
    TPrintJob& operator=(const TPrintJob&) = delete;

    // The pages: the destination's paper in its current settings, with the
    // part the printer can print on as the paint area.
    QPrinter& Printer() noexcept { return FPrinter; }

    // Queues the pages painted as one job, processing this thread's messages
    // while they are sent. Raises rtl::Exception with the scheduler's reason
    // when the job is refused or fails; a job that failed half-way is cancelled.
    void Send();

private:
    struct TScheduler;
    std::unique_ptr<TScheduler> FScheduler;
    QString FTitle;
    QTemporaryFile FFile;
    QPrinter FPrinter;
};

}  // namespace ui
