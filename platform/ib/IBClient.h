// The Firebird client library, loaded on first use: its entry points and
// the checks of its status vectors. Private to platform/ib.
#pragma once

#include <ibase.h>

#include <type_traits>

#include "platform/ib/IB.h"

namespace ib {

static_assert(std::is_same_v<TIBHandle, FB_API_HANDLE>, "the layer's handles are the client's");
static_assert(std::is_same_v<long, ISC_STATUS>, "error codes are kept as long");

// The entry points of libfbclient this layer calls.
struct TFbClient {
    decltype(&isc_attach_database) attach_database;
    decltype(&isc_detach_database) detach_database;
    decltype(&isc_database_info) database_info;
    decltype(&isc_start_multiple) start_multiple;
    decltype(&isc_commit_transaction) commit_transaction;
    decltype(&isc_rollback_transaction) rollback_transaction;
    decltype(&isc_dsql_allocate_statement) dsql_allocate_statement;
    decltype(&isc_dsql_prepare) dsql_prepare;
    decltype(&isc_dsql_describe) dsql_describe;
    decltype(&isc_dsql_describe_bind) dsql_describe_bind;
    decltype(&isc_dsql_sql_info) dsql_sql_info;
    decltype(&isc_dsql_execute) dsql_execute;
    decltype(&isc_dsql_execute2) dsql_execute2;
    decltype(&isc_dsql_fetch) dsql_fetch;
    decltype(&isc_dsql_free_statement) dsql_free_statement;
    decltype(&isc_open_blob2) open_blob2;
    decltype(&isc_get_segment) get_segment;
    decltype(&isc_close_blob) close_blob;
    decltype(&fb_interpret) interpret;
    decltype(&isc_sqlcode) sqlcode;
    decltype(&isc_vax_integer) vax_integer;
};

// Loads libfbclient.so.2 the first time and keeps it for the process.
// Raises EIBClientError "Unable to load the Firebird client library
// libfbclient.so.2: <reason>" when it can't.
const TFbClient& FbClient();

// True when the status vector holds an error.
inline bool StatusFailed(const ISC_STATUS* status) noexcept { return status[0] == 1 && status[1] != 0; }

// The EIBError of a status vector that holds an error.
EIBError StatusError(const ISC_STATUS* status);

// Raises the status vector's error, if it holds one.
inline void CheckStatus(const ISC_STATUS* status) {
    if (StatusFailed(status)) throw StatusError(status);
}

}  // namespace ib
