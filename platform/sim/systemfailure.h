#pragma once

// A failed system call of the simulated host's as a Failure: the system's words for errno, and
// the kind of failure that callers act on.

#include "platform/result.h"

#include <cerrno>
#include <cstring>

namespace sim {

inline Failure systemFailure(int error)
{
    const Failure::Kind kind = error == ENOENT                                       ? Failure::Kind::NotThere
                               : error == EACCES || error == EPERM || error == EROFS ? Failure::Kind::Denied
                                                                                     : Failure::Kind::Other;
    return Failure{std::strerror(error), kind};
}

} // namespace sim
