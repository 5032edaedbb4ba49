// The log of a run: a new file in the temporary folder that nothing planted there is written
// through, a named file appended to, text for Notepad, and a log that cannot be written said
// once on standard error.

#include "core/runlog.h"
#include "tests/support/nonfile.h"
#include "tests/support/standarderror.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace core;

namespace {

const QByteArray Bom = "\xEF\xBB\xBF";

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The log names of the next few seconds, with the number given: whatever second the log is
// opened in, its first choice is among them.
QStringList namesAround(int number)
{
    QStringList names;
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second < 5; ++second)
        names << QStringLiteral("kvxtool-%1-%2.log").arg(now.addSecs(second).toString("yyyyMMdd-hhmmss")).arg(number);
    return names;
}

} // namespace

class TestRunLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void newLogInTheTemporaryFolder_data();
    void newLogInTheTemporaryFolder();
    void namedLogIsAppendedTo();
    void entriesForNotepad();
    void logThatCannotBeOpened_data();
    void logThatCannotBeOpened();
    void logThatFillsUpIsToldOnce();

private:
    std::optional<QTemporaryDir> temporary;
};

void TestRunLog::init()
{
    static const QString outer = QDir::tempPath();
    temporary.reset();
    temporary.emplace(outer + "/tst_runlog-XXXXXX");
    qputenv("TMPDIR", QFile::encodeName(temporary->path()));
}

void TestRunLog::cleanup()
{
    runlog::close();
}

void TestRunLog::newLogInTheTemporaryFolder_data()
{
    QTest::addColumn<QString>(
        "planted");                  // what stands under the first names: "", "file", "link", "dangling link", "folder"
    QTest::addColumn<int>("number"); // the number the new log gets
    QTest::newRow("nothing there") << "" << 1;
    QTest::newRow("a file planted under the first name") << "file" << 2;
    QTest::newRow("a link to another file planted under it") << "link" << 2;
    QTest::newRow("a link to nowhere planted under it") << "dangling link" << 2;
    QTest::newRow("a folder planted under it") << "folder" << 2;
    QTest::newRow("files planted under the first two names") << "two files" << 3;
}

void TestRunLog::newLogInTheTemporaryFolder()
{
    QFETCH(QString, planted);
    QFETCH(int, number);
    const QDir folder(temporary->path());
    const QString elsewhere = temporary->filePath("victim");
    writeFile(elsewhere, "not the log's\n");
    QStringList plantedNames = namesAround(1);
    if (planted == "two files")
        plantedNames += namesAround(2);
    for (const QString &name : std::as_const(plantedNames)) {
        const QString path = folder.filePath(name);
        if (planted == "file" || planted == "two files")
            writeFile(path, "planted\n");
        else if (planted == "link")
            QVERIFY(QFile::link(elsewhere, path));
        else if (planted == "dangling link")
            QVERIFY(QFile::link(folder.filePath("nowhere"), path));
        else if (planted == "folder")
            QVERIFY(folder.mkdir(name));
    }

    runlog::open(QString());
    runlog::note("first entry");
    const QString path = runlog::path();
    runlog::close();

    const QRegularExpression name(QStringLiteral("^kvxtool-\\d{8}-\\d{6}-%1\\.log$").arg(number));
    QVERIFY2(name.match(QFileInfo(path).fileName()).hasMatch(), qPrintable(path));
    QCOMPARE(QFileInfo(path).absolutePath(), folder.absolutePath());
    QVERIFY(!QFileInfo(path).isSymLink());
    const QByteArray log = contentOf(path);
    QVERIFY2(log.startsWith(Bom + "==== kvxtool 1.5.0, run of "), log.constData());
    QVERIFY(log.contains(" first entry\r\n"));
    // Nothing that was there changed, nor what a link points to.
    QCOMPARE(contentOf(elsewhere), QByteArray("not the log's\n"));
    for (const QString &plantedName : std::as_const(plantedNames)) {
        const QFileInfo entry(folder.filePath(plantedName));
        if (planted.contains("file"))
            QCOMPARE(contentOf(entry.filePath()), QByteArray("planted\n"));
        else if (planted.contains("link"))
            QVERIFY(entry.isSymLink());
        else if (planted == "folder")
            QVERIFY(entry.isDir());
    }
    QVERIFY(!QFile::exists(folder.filePath("nowhere")));
}

void TestRunLog::namedLogIsAppendedTo()
{
    const QString path = temporary->filePath("collected.log");
    // A new file starts with the byte-order mark; each run's part with its header line.
    runlog::open(path);
    runlog::note("run one");
    runlog::close();
    runlog::open(path);
    runlog::note("run two");
    runlog::close();
    const QByteArray log = contentOf(path);
    QVERIFY(log.startsWith(Bom + "==== kvxtool"));
    QCOMPARE(log.count(Bom), 1);
    QCOMPARE(log.count("\r\n==== kvxtool 1.5.0, run of "), 1);
    QVERIFY(log.indexOf("run one") < log.indexOf("\r\n==== kvxtool"));
    QVERIFY(log.indexOf("run two") > log.indexOf("\r\n==== kvxtool"));
    // What a script collected before stays as it was; no mark goes into the middle of it.
    writeFile(path, "earlier\r\n");
    runlog::open(path);
    runlog::note("run three");
    runlog::close();
    const QByteArray appended = contentOf(path);
    QVERIFY2(appended.startsWith("earlier\r\n==== kvxtool 1.5.0, run of "), appended.constData());
    QVERIFY(!appended.contains(Bom));
    QVERIFY(QDir(temporary->path()).entryList({"kvxtool-*"}).isEmpty());
}

void TestRunLog::entriesForNotepad()
{
    const QString path = temporary->filePath("entries.log");
    runlog::open(path);
    // An entry's CR LF is one line end, as its LF is.
    runlog::note(QStringLiteral("message:\nline two\r\n\nGrüße \"%1\"").arg(runlog::quoted("-a\tb\n\"c\"")));
    runlog::close();
    const QByteArray log = contentOf(path);
    // Every line ends in CR LF: no LF without its CR, no CR before it.
    QCOMPARE(log.count("\n"), log.count("\r\n"));
    const QList<QByteArray> lines = log.mid(Bom.size()).split('\n');
    QCOMPARE(lines.size(), 6); // header, four lines of the entry, and what follows the last CR LF
    QVERIFY2(
        QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} message:\r$").match(QString::fromUtf8(lines[1])).hasMatch(),
        lines[1].constData());
    QCOMPARE(lines[2], QByteArray(13, ' ') + "line two\r");
    QCOMPARE(lines[3], QByteArray("\r")); // a blank line stays blank, without trailing blanks
    QCOMPARE(QString::fromUtf8(lines[4]), QString(13, ' ') + QStringLiteral("Grüße \"\"-a\\tb\\n\\\"c\\\"\"\"\r"));
    QCOMPARE(lines[5], QByteArray());
}

void TestRunLog::logThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("where"); // the -log: path, relative to the temporary folder; "" the default
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("said");
    QTest::newRow("a named log that is a link") << "named.log"
                                                << "link"
                                                << "named.log: it is a link, not a file";
    QTest::newRow("a named log that is a folder") << "named.log"
                                                  << "folder"
                                                  << "named.log: Is a directory";
    // Opened without waiting: a pipe without reader would hold the program.
    QTest::newRow("a named log that is a named pipe") << "named.log"
                                                      << "fifo"
                                                      << "named.log: ";
    // A second name of another file, planted where a script's log goes (a shared folder): the
    // log would be appended to that file, which no link check sees.
    QTest::newRow("a named log that is a hard link") << "named.log"
                                                     << "hard link"
                                                     << "named.log: ";
    // Another user's file where a script's log goes: appending would change what is theirs.
    QTest::newRow("a named log of another user") << "target"
                                                 << "other owner"
                                                 << "target: it belongs to another user";
    QTest::newRow("a named log in a folder that is not there") << "missing/named.log"
                                                               << ""
                                                               << "No such file or directory";
    // Others could rename the new log away and put theirs in its place.
    QTest::newRow("a temporary folder others may write, without the sticky bit")
        << ""
        << "shared temporary folder"
        << "/shared: others may write this temporary folder and it has no sticky bit";
    QTest::newRow("a temporary folder that is not there") << ""
                                                          << "no temporary folder"
                                                          << "/gone: No such file or directory";
}

void TestRunLog::logThatCannotBeOpened()
{
    QFETCH(QString, where);
    QFETCH(QString, fault);
    QFETCH(QString, said);
    const QString path = where.isEmpty() ? QString() : temporary->filePath(where);
    const QString target = temporary->filePath("target");
    writeFile(target, "target\n");
    if (fault == "link")
        QVERIFY(QFile::link(target, path));
    else if (fault == "hard link")
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    else if (fault == "other owner" && ::chown(QFile::encodeName(target).constData(), 65534, 65534) != 0)
        QSKIP("giving a file to another user takes the right to do so");
    else if (fault == "folder" || fault == "fifo")
        QVERIFY(makeNonFile(fault, path));
    else if (fault == "no temporary folder")
        qputenv("TMPDIR", QFile::encodeName(temporary->filePath("gone")));
    else if (fault == "shared temporary folder") {
        const QString shared = temporary->filePath("shared");
        QVERIFY(QDir().mkdir(shared));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
        qputenv("TMPDIR", QFile::encodeName(shared));
    }

    StandardErrorCapture standardError;
    runlog::open(path);
    runlog::note("an entry");
    runlog::note("another");
    runlog::close();
    const QString error = QString::fromLocal8Bit(standardError.text());
    QCOMPARE(error.count("kvxtool: no log of this run is written: "), 1);
    QVERIFY2(error.contains(said), qPrintable(error));
    QCOMPARE(error.count('\n'), 1);
    QCOMPARE(contentOf(target), QByteArray("target\n"));
    QVERIFY(runlog::path().isEmpty());
}

void TestRunLog::logThatFillsUpIsToldOnce()
{
    const QString path = temporary->filePath("full.log");
    runlog::open(path);
    // Longer than what standard error is told, whose file the limit below holds too.
    runlog::note("fits " + QString(1000, 'x'));
    // The medium takes no more: the process may not make the file any longer.
    struct rlimit previous;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    small.rlim_cur = rlim_t(QFileInfo(path).size() + 10);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    StandardErrorCapture standardError;
    runlog::note("an entry longer than the ten bytes that still fit");
    runlog::note("and another");
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    const QString error = QString::fromLocal8Bit(standardError.text());
    QCOMPARE(error.count('\n'), 1);
    QVERIFY2(error.startsWith("kvxtool: the log " + path
                              + " cannot be written on (File too large); the rest of this "
                                "run is not in it"),
             qPrintable(error));
    QVERIFY(runlog::path().isEmpty());
    QVERIFY(contentOf(path).contains("x\r\n"));
}

QTEST_GUILESS_MAIN(TestRunLog)
#include "tst_runlog.moc"
