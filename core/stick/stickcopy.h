#pragma once

#include "core/stick/stickcheck.h"
#include "platform/folder.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace core {

// A file a stick creation wrote, with the checksum of the bytes it was written from, for the
// read-back at the creation's end.
struct WrittenFile
{
    QString path;
    qint64 size;
    QByteArray checksum;
};

// Copies a chosen setup, as it was opened, into the entry name of an opened folder, created new
// and, after a failure, removed through it. It goes in 5 MiB blocks through one buffer; after
// each, blockCopied is given the bytes read. Succeeds only when the whole setup, unchanged since
// it was opened, reached the medium; the failure is the text of the "copy error" box.
Result<WrittenFile> copySetup(SetupFile &setup, const platform::Folder &folder, const QString &name,
                              const std::function<void(qint64 bytes)> &blockCopied);

// The text of the "copy error" box for a copy that could not be created at destination, the
// path of its file, for reason.
QString copyNotCreatedText(const QString &destination, const QString &reason);

} // namespace core
