// Text-mode files as the C runtime on Windows has them: CR LF on disk, LF in memory, Ctrl-Z
// ends the text, and only a regular file is opened.

#include "platform/textmode.h"
#include "platform/host.h"
#include "tests/support/nonfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Writes bytes to a new file in folder; returns its path.
QString writeFile(const QString &folder, const QByteArray &bytes)
{
    const QString path = folder + "/file.txt";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The pieces a text-mode reader makes of bytes.
QStringList piecesOf(const QByteArray &bytes, std::size_t maxCharacters)
{
    QTemporaryDir folder;
    TextModeReader reader(writeFile(folder.path(), bytes).toStdString());
    QStringList pieces;
    std::string piece;
    while (reader.readPiece(piece, maxCharacters))
        pieces << QString::fromStdString(piece);
    return pieces;
}

} // namespace

class TestTextMode : public QObject
{
    Q_OBJECT

private slots:
    void textModeWriting();
    void textModeReading_data();
    void textModeReading();
    void textModeOpensOnlyRegularFiles_data();
    void textModeOpensOnlyRegularFiles();
};

void TestTextMode::textModeWriting()
{
    QCOMPARE(toTextModeBytes("a\nb\n\nc"), std::string("a\r\nb\r\n\r\nc"));
}

void TestTextMode::textModeReading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxCharacters");
    QTest::addColumn<QStringList>("pieces");
    // As the C runtime's text mode reads: CR LF is LF, a lone CR stays, Ctrl-Z ends the file.
    QTest::newRow("line ends") << QByteArray("one\r\ntwo\nthree\rfour\r\n\r\n") << 100
                               << QStringList{"one\n", "two\n", "three\rfour\n", "\n"};
    QTest::newRow("long lines come in pieces") << QByteArray("abcdefgh\r\nxy") << 4 << QStringList{"abcd", "efgh", "\n", "xy"};
    QTest::newRow("Ctrl-Z ends the file") << QByteArray("one\r\ntwo\x1A\r\nthree\n") << 100 << QStringList{"one\n", "two"};
    QTest::newRow("Ctrl-Z after a lone CR") << QByteArray("one\r\x1Atwo") << 100 << QStringList{"one\r"};
    QTest::newRow("Ctrl-Z first: no text") << QByteArray("\x1Aone\n") << 100 << QStringList();
    QTest::newRow("a NUL is read like any byte") << QByteArray("a\0b\n", 4) << 100 << QStringList{QString::fromLatin1("a\0b\n", 4)};
}

void TestTextMode::textModeReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxCharacters);
    QFETCH(QStringList, pieces);
    QCOMPARE(piecesOf(bytes, std::size_t(maxCharacters)), pieces);
}

void TestTextMode::textModeOpensOnlyRegularFiles_data()
{
    // What lies where the file is read, and why host::openRegularFile, which every reader of a
    // file from outside opens it with, does not open it (empty: it opens).
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a FIFO, opened without waiting for a writer") << QString("fifo") << "it is not a file";
    QTest::newRow("a device that never ends") << QString("device") << "it is not a file";
    QTest::newRow("a folder") << QString("folder") << "it is not a file";
    QTest::newRow("nothing") << QString("nothing") << "it is not there any more";
    QTest::newRow("a link to a regular file opens") << QString("link") << "";
}

void TestTextMode::textModeOpensOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    const QString path = folder.filePath("INSTALL.CFG");
    if (kind == "link")
        QVERIFY(QFile::link(writeFile(folder.path(), "-dkva\n"), path));
    else if (kind != "nothing")
        QVERIFY(makeNonFile(kind, path));
    const auto opened = host::openRegularFile(path.toStdString());
    QCOMPARE(QString::fromStdString(opened ? std::string() : opened.failure().reason), reason);
    if (opened)
        ::close(*opened);
    TextModeReader reader(path.toStdString());
    QCOMPARE(reader.isOpen(), kind == "link");
    std::string piece;
    QCOMPARE(reader.readPiece(piece, 31), kind == "link");
}
QTEST_GUILESS_MAIN(TestTextMode)
#include "tst_textmode.moc"
