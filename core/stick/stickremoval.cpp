/*
 * Splits a chosen path into the folders below the stick root and a last name, opens those folders
 * one within the other and removes the name through the innermost.
 */
#include "core/stick/stickremoval.h"
#include "platform/failuretext.h"
#include "platform/folder.h"
#include "platform/host.h"

#include <QDir>

#include <vector>

namespace core {

Result<> removeFromStick(const QString &stickRoot, const QString &chosen)
{
    // Cleaned before the prefix test, so that ".." cannot pass it: "/media/stick/../a" becomes
    // "/media/a" and is refused below.
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(chosen));
    const QString shown = QDir::toNativeSeparators(path);
    // Drive letters and names compare as the host compares them.
    const Qt::CaseSensitivity names = platform::localPathsIgnoreCase() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (!path.startsWith(stickRoot, names) || path.size() == stickRoot.size())
        return failureOf(QStringLiteral("%1 is not on the stick %2: only files on the stick are removed here.")
                             .arg(shown, QDir::toNativeSeparators(stickRoot)));
    // With the root "E:/", "E:/a/b/c.exe" gives "a", "b" and "c.exe": the first two are opened,
    // the last is removed.
    const QStringList below = path.mid(stickRoot.size()).split(QLatin1Char('/'));
    std::vector<std::string> folders;
    for (int i = 0; i + 1 < below.size(); ++i)
        folders.push_back(below[i].toStdString());
    // False: a folder that is missing is a failure and is not made.
    const Result<platform::FolderChain> chain = platform::openFolderChain(stickRoot.toStdString(), folders, false);
    const Result<> removed = chain ? chain->back().removeFile(below.last().toStdString(), platform::ReadOnly::Cleared)
                                   : chain.failure();
    if (!removed)
        return failureOf(QStringLiteral("%1 could not be removed: %2.").arg(shown, reasonText(removed.failure())));
    return {};
}

} // namespace core
