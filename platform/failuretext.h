#pragma once

// A Failure's reason as text the Qt side shows, and text the Qt side words as a Failure. A
// reason is UTF-8 (platform/result.h), as QString's std::string conversions read and write it,
// with every byte.

#include "platform/result.h"

#include <QString>

inline QString reasonText(const Failure &failure)
{
    return QString::fromStdString(failure.reason);
}

inline Failure failureOf(const QString &reason, Failure::Kind kind = Failure::Kind::Other)
{
    return Failure{reason.toStdString(), kind};
}
