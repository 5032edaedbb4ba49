// Reading a written file back from its medium, past the page cache, in the blocks the
// verification of a stick checksums.

#include "platform/folder.h"
#include "platform/host.h"
#include "tests/support/loopmedium.h"
#include "tests/support/nonfile.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What readBackFromMedium hands over: the bytes, and the size of each block.
struct ReadBack
{
    bool ok = false;
    QByteArray bytes;
    QList<int> blocks;
};

// Reads the file at path back through its folder, told that written bytes were written (by
// default all it holds).
ReadBack readBack(const QString &path, qint64 written = -1)
{
    ReadBack result;
    const QFileInfo file(path);
    const Result<platform::Folder> folder = platform::Folder::open(file.absolutePath().toStdString());
    const quint64 told = quint64(written < 0 ? qMax<qint64>(file.size(), 0) : written);
    result.ok = folder
                && platform::readBackFromMedium(*folder, file.fileName().toStdString(), told,
                                                [&](const char *data, std::size_t size) {
                                                    result.bytes.append(data, qsizetype(size));
                                                    result.blocks << int(size);
                                                });
    return result;
}

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + i / 251);
    return bytes;
}

// Writes bytes to path and flushes them to the medium.
void writeFlushed(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QCOMPARE(file.write(bytes), bytes.size());
    QVERIFY(platform::flushToMedium(file.handle()));
}

} // namespace

class TestReadBack : public QObject
{
    Q_OBJECT

private slots:
    void readBackInBlocks_data();
    void readBackInBlocks();
    void readBackOfWhatCannotBeRead();
    void readBackComesFromTheMedium();
};

void TestReadBack::readBackInBlocks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("written"); // what the stick was given; the file may hold more
    QTest::addColumn<QList<int>>("blocks");
    QTest::newRow("empty") << 0 << 0 << QList<int>{};
    QTest::newRow("small") << 1000 << 1000 << QList<int>{1000};
    QTest::newRow("one block") << 5242880 << 5242880 << QList<int>{5242880};
    QTest::newRow("one byte more") << 5242881 << 5242881 << QList<int>{5242880, 1};
    // One byte past what was written shows the file longer; the rest is never read.
    QTest::newRow("a file longer than was written") << 64 * 1024 * 1024 << 10 << QList<int>{11};
}

void TestReadBack::readBackInBlocks()
{
    QFETCH(int, size);
    QFETCH(int, written);
    QFETCH(QList<int>, blocks);
    QTemporaryDir folder;
    const QByteArray bytes = pattern(size);
    writeFlushed(folder.filePath("copy"), bytes);
    const ReadBack read = readBack(folder.filePath("copy"), written);
    QVERIFY(read.ok);
    QCOMPARE(read.blocks, blocks);
    QVERIFY(read.bytes == bytes.left(written + 1));
}

void TestReadBack::readBackOfWhatCannotBeRead()
{
    QTemporaryDir folder;
    QVERIFY(makeNonFile("fifo", folder.filePath("fifo"))); // must not wait for a writer
    QVERIFY(QDir().mkpath(folder.filePath("sub")));
    writeFlushed(folder.filePath("elsewhere"), pattern(10));
    QVERIFY(QFile::link(folder.filePath("elsewhere"), folder.filePath("link"))); // not followed
    for (const QString &path :
         {folder.filePath("missing"), folder.filePath("sub"), folder.filePath("fifo"), folder.filePath("link")}) {
        const ReadBack read = readBack(path);
        QVERIFY2(!read.ok, qPrintable(path));
        QVERIFY(read.bytes.isEmpty());
    }
}

void TestReadBack::readBackComesFromTheMedium()
{
    QTemporaryDir folder;
    LoopMedium stick(folder.filePath("stick"));
    if (!stick.mounted())
        QSKIP("no loop device can be mounted here, so a medium under the page cache cannot be changed");
    const QString path = folder.filePath("stick/setup.exe");
    const QByteArray written = pattern(100000);
    writeFlushed(path, written);
    QVERIFY(stick.changeOnDevice(path));
    // An ordinary read still gets the cached bytes; only the read-back sees the medium.
    QFile cached(path);
    QVERIFY(cached.open(QIODevice::ReadOnly));
    QVERIFY(cached.readAll() == written);
    const ReadBack read = readBack(path);
    QVERIFY(read.ok);
    QCOMPARE(read.bytes.size(), written.size());
    QCOMPARE(read.bytes[0], char(~written[0]));
    QVERIFY(read.bytes.mid(1) == written.mid(1));
}
QTEST_GUILESS_MAIN(TestReadBack)
#include "tst_readback.moc"
