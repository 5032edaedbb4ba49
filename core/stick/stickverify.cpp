#include "core/stick/stickverify.h"
#include "core/stick/checksum.h"
#include "platform/folder.h"
#include "platform/host.h"

#include <QFileInfo>

namespace core {

std::optional<QString> firstDamagedFile(const platform::Folder &stickDirectory, const QList<WrittenFile> &files,
                                        const StickFeedback &feedback)
{
    qint64 total = 0;
    for (const WrittenFile &file : files)
        total += file.size;
    feedback.verifyStarts(total);
    std::optional<QString> damaged;
    qint64 verified = 0;
    for (const WrittenFile &file : files) {
        Checksum readBack;
        const Result<> read = platform::readBackFromMedium(stickDirectory,
                                                           QFileInfo(file.path).fileName().toStdString(),
                                                           quint64(file.size), [&](const char *data, std::size_t size) {
                                                               readBack.addData(data, qint64(size));
                                                               verified += qint64(size);
                                                               feedback.blockVerified(qMin(verified, total));
                                                           });
        if (!read || readBack.result() != file.checksum) {
            damaged = file.path;
            break;
        }
    }
    feedback.verifyEnds();
    return damaged;
}

} // namespace core
