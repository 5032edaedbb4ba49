#include "core/stick/stickremoval.h"
#include "platform/folder.h"

#include <QDir>

#include <vector>

namespace core {

namespace {

Failure failure(const QString &text)
{
    return Failure{text.toStdString()};
}

} // namespace

Result<> removeFromStick(const QString &stickRoot, const QString &chosen)
{
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(chosen));
    const QString shown = QDir::toNativeSeparators(path);
#ifdef Q_OS_WIN
    // Drive letters and names compare as Windows compares them.
    const Qt::CaseSensitivity names = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity names = Qt::CaseSensitive;
#endif
    if (!path.startsWith(stickRoot, names) || path.size() == stickRoot.size())
        return failure(QStringLiteral("%1 is not on the stick %2: only files on the stick are removed here.")
                           .arg(shown, QDir::toNativeSeparators(stickRoot)));
    const QStringList below = path.mid(stickRoot.size()).split(QLatin1Char('/'));
    std::vector<std::string> folders;
    for (int i = 0; i + 1 < below.size(); ++i)
        folders.push_back(below[i].toStdString());
    const host::FolderChain chain = host::openFolderChain(stickRoot.toStdString(), folders, false);
    const host::Folder &folder = *chain.back();
    if (!folder.isOpen() || !folder.removeFile(below.last().toStdString(), host::ReadOnly::Cleared))
        return failure(
            QStringLiteral("%1 could not be removed: %2.").arg(shown, QString::fromStdString(folder.lastError())));
    return {};
}

} // namespace core
