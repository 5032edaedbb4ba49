#pragma once

#include "core/message.h"

#include <QString>
#include <QtGlobal>

#include <functional>

namespace core {

// How a stick creation reaches the user while it runs. The calls after a block come before the
// next block is read: the dialog moves its bar there and processes pending events, so that the
// window stays responsive and its other slots may run in between.
struct StickFeedback
{
    // The boxes to show; each holds the next step until the user has pressed OK.
    Tell tell;
    // After a copy failed or the stick was found unable to take the setups: the user may remove
    // files on the stick, whose root (ending in "/") is given, one by one.
    std::function<void(const QString &stickRoot)> offerRemovals;
    // The copies begin; total is what they read in all.
    std::function<void(qint64 total)> copyStarts;
    // A block of bytes was read and written.
    std::function<void(qint64 bytes)> blockCopied;
    // The read-back begins; total is what it reads in all.
    std::function<void(qint64 total)> verifyStarts;
    // done bytes of the total have been read back.
    std::function<void(qint64 done)> blockVerified;
    // The read-back is over, whatever it found.
    std::function<void()> verifyEnds;
};

} // namespace core
