#include "platform/ui/PrintJob.h"

#include <cups/cups.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/QtBridge.h"

namespace ui {

namespace {

// The scheduler's words for the last request of this thread that failed.
std::string SchedulerReason() {
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
}

[[noreturn]] void RaiseSchedulerError() {
    throw rtl::Exception(FromQtReplacing(QString::fromStdString(SchedulerReason())));
}

bool Failed(ipp_status_t status) { return status >= IPP_STATUS_REDIRECTION_OTHER_SITE; }

struct TIppDelete {
    void operator()(ipp_t* p) const { ippDelete(p); }
};
using TIpp = std::unique_ptr<ipp_t, TIppDelete>;

}  // namespace

// A connection of the job's own, so that whatever else of this thread talks
// to the scheduler while messages are processed cannot come between its requests.
struct TPrintJob::TScheduler {
    http_t* Http = nullptr;
    std::string Name;      // the queue
    std::string Instance;  // the user's saved settings for it, if any
    cups_dest_t* Dest = nullptr;

    ~TScheduler() {
        if (Dest != nullptr) cupsFreeDests(1, Dest);
        if (Http != nullptr) httpClose(Http);
    }

    void Connect() {
        Http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
        if (Http == nullptr)
            throw rtl::Exception(rtl::Format("The print scheduler %s cannot be reached: %s", cupsServer(),
                                             std::strerror(errno)));
    }

    // The destination and its settings; a queue that does not accept jobs
    // is refused with the reason it was given.
    void Open() {
        Dest = cupsGetNamedDest(Http, Name.c_str(), Instance.empty() ? nullptr : Instance.c_str());
        if (Dest == nullptr) RaiseSchedulerError();
        const char* accepting = cupsGetOption("printer-is-accepting-jobs", Dest->num_options, Dest->options);
        if (accepting == nullptr || std::strcmp(accepting, "false") != 0) return;
        std::string message = "The printer \"" + Name + "\" is not accepting jobs";
        const std::string reason = StateMessage();
        if (!reason.empty()) message += ": " + reason;
        throw rtl::Exception(FromQtReplacing(QString::fromStdString(message)));
    }

    // What the queue was told when it was stopped or set to refuse jobs.
    std::string StateMessage() {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                         Name.c_str());
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-state-message");
        const TIpp response(cupsDoRequest(Http, request, "/"));
        if (response == nullptr || Failed(cupsLastError())) return {};
        ipp_attribute_t* attr = ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT);
        const char* text = attr != nullptr ? ippGetString(attr, 0, nullptr) : nullptr;
        return text != nullptr ? text : "";
    }
};

TPrintJob::TPrintJob(const QPrinterInfo& destination, const QString& title)
    : FScheduler(std::make_unique<TScheduler>()),
      FTitle(title),
      FFile(QDir::tempPath() + QLatin1String("/vemtrix-print-XXXXXX.pdf")),
      FPrinter(QPrinter::HighResolution) {
    const QString id = destination.printerName();
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    FScheduler->Name = id.left(slash).toStdString();
    if (slash >= 0) FScheduler->Instance = id.mid(slash + 1).toStdString();
    FScheduler->Connect();
    FScheduler->Open();

    // The destination's paper as its current settings choose it, and the
    // part of it the printer can reach: no margins of our own.
    QPageLayout layout = QPrinter(destination, QPrinter::HighResolution).pageLayout();
    layout.setMargins(layout.minimumMargins());
    if (!FFile.open()) throw rtl::Exception(FromQtReplacing(FFile.errorString()));
    FFile.close();
    FPrinter.setOutputFormat(QPrinter::PdfFormat);
    FPrinter.setOutputFileName(FFile.fileName());
    FPrinter.setDocName(title);
    FPrinter.setPageLayout(layout);
}

TPrintJob::~TPrintJob() = default;

void TPrintJob::Send() {
    TScheduler& s = *FScheduler;
    QFile pdf(FFile.fileName());
    if (!pdf.open(QIODevice::ReadOnly)) throw rtl::Exception(FromQtReplacing(pdf.errorString()));
    const QByteArray title = FTitle.toUtf8();
    // The job takes the destination's settings, the user's saved ones
    // included, and the paper its pages were laid out for.
    struct TOptions {
        int Count = 0;
        cups_option_t* List = nullptr;
        ~TOptions() { cupsFreeOptions(Count, List); }
    } options;
    for (int i = 0; i < s.Dest->num_options; ++i)
        options.Count = cupsAddOption(s.Dest->options[i].name, s.Dest->options[i].value, options.Count, &options.List);
    const QByteArray media = FPrinter.pageLayout().pageSize().key().toUtf8();
    if (!media.isEmpty()) options.Count = cupsAddOption("media", media.constData(), options.Count, &options.List);
    const int job = cupsCreateJob(s.Http, s.Name.c_str(), title.constData(), options.Count, options.List);
    if (job == 0) RaiseSchedulerError();
    std::string failure;
    if (cupsStartDocument(s.Http, s.Name.c_str(), job, title.constData(), CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
        failure = SchedulerReason();
    } else {
        char buffer[65536];
        qint64 n;
        while ((n = pdf.read(buffer, sizeof buffer)) > 0) {
            if (cupsWriteRequestData(s.Http, buffer, static_cast<std::size_t>(n)) != HTTP_STATUS_CONTINUE) {
                failure = SchedulerReason();
                break;
            }
            QCoreApplication::processEvents();
        }
        if (n < 0 && failure.empty()) failure = pdf.errorString().toStdString();
        // Ends the request also after a failed write, for the scheduler's answer.
        if (Failed(cupsFinishDocument(s.Http, s.Name.c_str())) && failure.empty()) failure = SchedulerReason();
    }
    if (failure.empty()) return;
    cupsCancelJob2(s.Http, s.Name.c_str(), job, 0);
    throw rtl::Exception(FromQtReplacing(QString::fromStdString(failure)));
}

}  // namespace ui
