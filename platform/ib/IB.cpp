/*
 * Loads the Firebird client library on first use and turns its status vectors into exceptions.
 * FbClient opens the library, looks up each entry point by name and hands out the same table from
 * then on. StatusError uses that table to build the message, so it too depends on the library
 * being loadable.
 */
#include "platform/ib/IBClient.h"

#include "platform/ib/ClientSignals.h"
#include "platform/rtl/CodePage.h"

#include <dlfcn.h>

namespace ib {

namespace {

const char kClientLibrary[] = "libfbclient.so.2";

[[noreturn]] void LoadFailed(const std::string& reason) {
    throw EIBClientError(
        rtl::Format("Unable to load the Firebird client library %s: %s", kClientLibrary, reason.c_str()));
}

// The type of the table's member gives F, so the untyped address is cast to the matching
// signature.
template <class F>
void Resolve(void* library, const char* name, F& function) {
    void* address = dlsym(library, name);
    if (address == nullptr) LoadFailed(std::string("no entry point ") + name);
    function = reinterpret_cast<F>(address);
}

}  // namespace

const TFbClient& FbClient() {
    static TFbClient client;
    static bool loaded = false;
    if (loaded) return client;

    // Never closed: statements and handles may live until the process ends.
    void* library = nullptr;
    {
        const TKeepHostSignals keep;
        // RTLD_NOW makes unresolved symbols fail here rather than at a later call. The scope ends
        // right after, so the host's signal actions are back before an error is raised.
        library = dlopen(kClientLibrary, RTLD_NOW | RTLD_LOCAL);
    }
    if (library == nullptr) {
        const char* reason = dlerror();
        LoadFailed(reason != nullptr ? reason : "unknown reason");
    }
    // Filled separately and copied once complete. If a lookup raises, loaded stays false and the
    // next call tries again.
    TFbClient c{};
    Resolve(library, "isc_attach_database", c.attach_database);
    Resolve(library, "isc_detach_database", c.detach_database);
    Resolve(library, "isc_database_info", c.database_info);
    Resolve(library, "isc_start_multiple", c.start_multiple);
    Resolve(library, "isc_commit_transaction", c.commit_transaction);
    Resolve(library, "isc_rollback_transaction", c.rollback_transaction);
    Resolve(library, "isc_dsql_allocate_statement", c.dsql_allocate_statement);
    Resolve(library, "isc_dsql_prepare", c.dsql_prepare);
    Resolve(library, "isc_dsql_describe", c.dsql_describe);
    Resolve(library, "isc_dsql_describe_bind", c.dsql_describe_bind);
    Resolve(library, "isc_dsql_sql_info", c.dsql_sql_info);
    Resolve(library, "isc_dsql_execute", c.dsql_execute);
    Resolve(library, "isc_dsql_execute2", c.dsql_execute2);
    Resolve(library, "isc_dsql_fetch", c.dsql_fetch);
    Resolve(library, "isc_dsql_free_statement", c.dsql_free_statement);
    Resolve(library, "isc_open_blob2", c.open_blob2);
    Resolve(library, "isc_get_segment", c.get_segment);
    Resolve(library, "isc_close_blob", c.close_blob);
    Resolve(library, "fb_interpret", c.interpret);
    Resolve(library, "isc_sqlcode", c.sqlcode);
    Resolve(library, "isc_vax_integer", c.vax_integer);
    client = c;
    loaded = true;
    return client;
}

EIBError StatusError(const ISC_STATUS* status) {
    const TFbClient& client = FbClient();
    std::string message;
    char line[1024];
    const ISC_STATUS* cursor = status;
    // Each call writes one line and moves cursor on; 0 means no more lines.
    while (client.interpret(line, sizeof line, &cursor) > 0) {
        if (!message.empty()) message += "\r\n";
        message += line;
    }
    // System texts among the lines come in UTF-8; the system's messages are Windows-1250.
    try {
        // If this raises, the message stays unconverted, so the server's error still gets through.
        message = rtl::Utf8ToCp1250(message);
    } catch (const rtl::EConvertError&) {
    }
    // Takes status, not the advanced cursor. The caller must pass a vector that holds an error, as
    // CheckStatus ensures, for status[1] to be its code.
    return EIBError(message, client.sqlcode(status), status[1]);
}

}  // namespace ib
