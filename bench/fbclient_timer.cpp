// A stand-in libfbclient.so.2 that passes every call on to the real client
// library and adds up the time spent inside the API calls the report and
// the baseline make, so that a benchmark can split a run into the
// database's time and its own. Found first through LD_LIBRARY_PATH;
// bench_fbclient_seconds() gives the total so far. Every other entry point
// of the real library is forwarded untimed: the engine plug-in, loaded by
// the real library, links to this one by its name and calls them.
#include <dlfcn.h>
#include <ibase.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

void* RealLibrary() {
    static void* handle = [] {
        void* h = dlopen(FBCLIENT_REAL_PATH, RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) {
            std::fprintf(stderr, "fbclient_timer: %s\n", dlerror());
            std::abort();
        }
        return h;
    }();
    return handle;
}

template <class F>
F Real(const char* name) {
    void* address = dlsym(RealLibrary(), name);
    if (address == nullptr) {
        std::fprintf(stderr, "fbclient_timer: no %s in %s\n", name, FBCLIENT_REAL_PATH);
        std::abort();
    }
    return reinterpret_cast<F>(address);
}

double g_Seconds = 0;
long g_Calls = 0;
std::chrono::steady_clock::time_point g_LastEnd;
thread_local int t_Depth = 0;

// Times the outermost call only: the client may call its own entry points.
// Counts the statement calls (isc_dsql_*), which two runs of the same work share.
class TInside {
public:
    explicit TInside(bool counted)
        : FCounted(counted),
          FStart(t_Depth++ == 0 ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point()) {}
    ~TInside() {
        if (--t_Depth != 0) return;
        g_LastEnd = std::chrono::steady_clock::now();
        g_Seconds += std::chrono::duration<double>(g_LastEnd - FStart).count();
        if (FCounted) ++g_Calls;
    }
    TInside(const TInside&) = delete;
    TInside& operator=(const TInside&) = delete;

private:
    bool FCounted;
    std::chrono::steady_clock::time_point FStart;
};

constexpr bool IsStatementCall(const char* name) {
    const char prefix[] = "isc_dsql_";
    for (int i = 0; prefix[i] != 0; ++i)
        if (name[i] != prefix[i]) return false;
    return true;
}

}  // namespace

// Untimed: one jump through a table filled when the library is loaded.
extern "C" __attribute__((visibility("hidden"))) void* bench_forward_table[];

#define FORWARD(index, name)                                                            \
    asm(".pushsection .text\n.globl " #name "\n.type " #name ", @function\n" #name     \
        ":\n\tjmp *bench_forward_table+8*" #index "(%rip)\n.size " #name ", .-" #name \
        "\n.popsection\n");
#include "fbclient_forward.inc"
#undef FORWARD

void* bench_forward_table[FORWARD_COUNT];

namespace {

#define FORWARD(index, name) #name,
const char* const kForwardNames[] = {
#include "fbclient_forward.inc"
};
#undef FORWARD

__attribute__((constructor)) void FillForwardTable() {
    for (int i = 0; i < FORWARD_COUNT; ++i) bench_forward_table[i] = Real<void*>(kForwardNames[i]);
}

}  // namespace

#define TIMED(ret, name, params, args)                         \
    extern "C" ret name params {                               \
        static const auto real = Real<decltype(&name)>(#name); \
        const TInside inside(IsStatementCall(#name));          \
        return real args;                                      \
    }

extern "C" double bench_fbclient_seconds() { return g_Seconds; }
extern "C" long bench_fbclient_calls() { return g_Calls; }
// When the last call returned, in seconds of the steady clock.
extern "C" double bench_fbclient_last_end() {
    return std::chrono::duration<double>(g_LastEnd.time_since_epoch()).count();
}

TIMED(ISC_STATUS, isc_attach_database,
      (ISC_STATUS * a, short b, const ISC_SCHAR* c, isc_db_handle* d, short e, const ISC_SCHAR* f), (a, b, c, d, e, f))
TIMED(ISC_STATUS, isc_detach_database, (ISC_STATUS * a, isc_db_handle* b), (a, b))
TIMED(ISC_STATUS, isc_database_info,
      (ISC_STATUS * a, isc_db_handle* b, short c, const ISC_SCHAR* d, short e, ISC_SCHAR* f), (a, b, c, d, e, f))
TIMED(ISC_STATUS, isc_start_multiple, (ISC_STATUS * a, isc_tr_handle* b, short c, void* d), (a, b, c, d))
TIMED(ISC_STATUS, isc_commit_transaction, (ISC_STATUS * a, isc_tr_handle* b), (a, b))
TIMED(ISC_STATUS, isc_rollback_transaction, (ISC_STATUS * a, isc_tr_handle* b), (a, b))
TIMED(ISC_STATUS, isc_dsql_allocate_statement, (ISC_STATUS * a, isc_db_handle* b, isc_stmt_handle* c), (a, b, c))
TIMED(ISC_STATUS, isc_dsql_prepare,
      (ISC_STATUS * a, isc_tr_handle* b, isc_stmt_handle* c, unsigned short d, const ISC_SCHAR* e, unsigned short f,
       XSQLDA* g),
      (a, b, c, d, e, f, g))
TIMED(ISC_STATUS, isc_dsql_describe, (ISC_STATUS * a, isc_stmt_handle* b, unsigned short c, XSQLDA* d), (a, b, c, d))
TIMED(ISC_STATUS, isc_dsql_describe_bind, (ISC_STATUS * a, isc_stmt_handle* b, unsigned short c, XSQLDA* d),
      (a, b, c, d))
TIMED(ISC_STATUS, isc_dsql_sql_info,
      (ISC_STATUS * a, isc_stmt_handle* b, short c, const ISC_SCHAR* d, short e, ISC_SCHAR* f), (a, b, c, d, e, f))
TIMED(ISC_STATUS, isc_dsql_execute,
      (ISC_STATUS * a, isc_tr_handle* b, isc_stmt_handle* c, unsigned short d, const XSQLDA* e), (a, b, c, d, e))
TIMED(ISC_STATUS, isc_dsql_execute2,
      (ISC_STATUS * a, isc_tr_handle* b, isc_stmt_handle* c, unsigned short d, const XSQLDA* e, const XSQLDA* f),
      (a, b, c, d, e, f))
TIMED(ISC_STATUS, isc_dsql_fetch, (ISC_STATUS * a, isc_stmt_handle* b, unsigned short c, const XSQLDA* d),
      (a, b, c, d))
TIMED(ISC_STATUS, isc_dsql_free_statement, (ISC_STATUS * a, isc_stmt_handle* b, unsigned short c), (a, b, c))
TIMED(ISC_STATUS, isc_open_blob2,
      (ISC_STATUS * a, isc_db_handle* b, isc_tr_handle* c, isc_blob_handle* d, ISC_QUAD* e, ISC_USHORT f,
       const ISC_UCHAR* g),
      (a, b, c, d, e, f, g))
TIMED(ISC_STATUS, isc_get_segment,
      (ISC_STATUS * a, isc_blob_handle* b, unsigned short* c, unsigned short d, ISC_SCHAR* e), (a, b, c, d, e))
TIMED(ISC_STATUS, isc_close_blob, (ISC_STATUS * a, isc_blob_handle* b), (a, b))
TIMED(ISC_LONG, fb_interpret, (ISC_SCHAR * a, unsigned int b, const ISC_STATUS** c), (a, b, c))
TIMED(ISC_LONG, isc_sqlcode, (const ISC_STATUS* a), (a))
TIMED(ISC_LONG, isc_vax_integer, (const ISC_SCHAR* a, short b), (a, b))
TIMED(void, isc_encode_timestamp, (const void* a, ISC_TIMESTAMP* b), (a, b))
