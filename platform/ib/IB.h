// The errors of the Firebird client library and the server. The client
// library itself is private to this layer (platform/ib/IBClient.h).
#pragma once

#include <string>

#include "platform/rtl/SysUtils.h"

namespace ib {

// An error reported by the client library or the server: the server's
// message lines joined with CR LF, its SQL code and its error code.
class EIBError : public rtl::EDatabaseError {
public:
    EIBError(std::string message, long sqlCode, long errorCode)
        : rtl::EDatabaseError(std::move(message)), FSQLCode(sqlCode), FIBErrorCode(errorCode) {}
    long SQLCode() const noexcept { return FSQLCode; }
    long IBErrorCode() const noexcept { return FIBErrorCode; }

private:
    long FSQLCode;
    long FIBErrorCode;
};

// The client library can't be loaded.
class EIBClientError : public rtl::EDatabaseError {
public:
    using rtl::EDatabaseError::EDatabaseError;
};

// A handle of the client library: a connection, a transaction, a statement.
using TIBHandle = unsigned int;

}  // namespace ib
