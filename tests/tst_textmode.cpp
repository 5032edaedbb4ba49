// Text-mode files as the C runtime on Windows has them: CR LF on disk, LF in memory, Ctrl-Z
// ends the text, and only a regular file is opened.

#include "platform/textmode.h"
#include "platform/failuretext.h"
#include "platform/host.h"
#include "tests/support/nonfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

Q_DECLARE_METATYPE(Failure::Kind)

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
QByteArrayList piecesOf(const QByteArray &bytes, std::size_t maxCharacters, TextModeReader::Reading reading)
{
    QTemporaryDir folder;
    Result<TextModeReader> reader = TextModeReader::open(writeFile(folder.path(), bytes).toStdString(), reading);
    if (!reader)
        qFatal("cannot open %s", reader.failure().reason.c_str());
    QByteArrayList pieces;
    std::string piece;
    for (Result<bool> read = reader->readPiece(piece, maxCharacters); read && *read;
         read = reader->readPiece(piece, maxCharacters))
        pieces << QByteArray::fromStdString(piece);
    return pieces;
}

// Text in UTF-16 or UTF-32, as a script's shell writes it: the byte-order mark, then each
// character's units.
QByteArray encoded(const QString &text, int unitBytes, bool littleEndian)
{
    QByteArray bytes;
    const auto put = [&](char32_t unit) {
        for (int i = 0; i < unitBytes; ++i)
            bytes += char(unit >> (8 * (littleEndian ? i : unitBytes - 1 - i)));
    };
    put(0xFEFF);
    if (unitBytes == 2)
        for (QChar unit : text)
            put(unit.unicode());
    else
        for (char32_t character : text.toUcs4())
            put(character);
    return bytes;
}

} // namespace

class TestTextMode : public QObject
{
    Q_OBJECT

private slots:
    void textModeWriting();
    void textModeReading_data();
    void textModeReading();
    void byteOrderMarks_data();
    void byteOrderMarks();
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
    QTest::addColumn<bool>("asWritten"); // else as the C runtime reads
    QTest::addColumn<QByteArrayList>("pieces");
    // As the C runtime's text mode reads: CR LF is LF, a lone CR stays, Ctrl-Z ends the file.
    QTest::newRow("line ends") << QByteArray("one\r\ntwo\nthree\rfour\r\n\r\n") << 100 << false
                               << QByteArrayList{"one\n", "two\n", "three\rfour\n", "\n"};
    QTest::newRow("long lines come in pieces")
        << QByteArray("abcdefgh\r\nxy") << 4 << false << QByteArrayList{"abcd", "efgh", "\n", "xy"};
    QTest::newRow("Ctrl-Z ends the file")
        << QByteArray("one\r\ntwo\x1A\r\nthree\n") << 100 << false << QByteArrayList{"one\n", "two"};
    QTest::newRow("Ctrl-Z after a lone CR") << QByteArray("one\r\x1Atwo") << 100 << false << QByteArrayList{"one\r"};
    QTest::newRow("Ctrl-Z first: no text") << QByteArray("\x1Aone\n") << 100 << false << QByteArrayList();
    QTest::newRow("a NUL is read like any byte")
        << QByteArray("a\0b\n", 4) << 100 << false << QByteArrayList{QByteArray("a\0b\n", 4)};
    QTest::newRow("the C runtime keeps a byte-order mark") << encoded("a", 2, true) << 100 << false
                                                           << QByteArrayList{QByteArray("\xFF\xFE"
                                                                                        "a\0",
                                                                                        4)};
    QTest::newRow("a CR-only file is one line to the C runtime")
        << QByteArray("a\rb\r") << 100 << false << QByteArrayList{"a\rb\r"};

    // As the script meant it: Windows PowerShell's ">" and Out-File write UTF-16 with a mark;
    // Set-Content -Encoding UTF8 writes UTF-8 with one.
    const QString options = "-dkvb400\r\n-lxi\r\n";
    const QByteArrayList asOptions{"-dkvb400\n", "-lxi\n"};
    QTest::newRow("UTF-16, little-endian") << encoded(options, 2, true) << 31 << true << asOptions;
    QTest::newRow("UTF-16, big-endian") << encoded(options, 2, false) << 31 << true << asOptions;
    QTest::newRow("UTF-32, little-endian") << encoded(options, 4, true) << 31 << true << asOptions;
    QTest::newRow("UTF-32, big-endian") << encoded(options, 4, false) << 31 << true << asOptions;
    QTest::newRow("UTF-8 with a mark") << "\xEF\xBB\xBF" + options.toUtf8() << 31 << true << asOptions;
    QTest::newRow("without a mark a byte is a character")
        << QByteArray("\xE4\xBB\r\n") << 31 << true << QByteArrayList{"\xE4\xBB\n"};
    // A lone CR ends a line only in a file without LF: where there is one, the CR is part of
    // the text, as the C runtime has it.
    QTest::newRow("CR-only line ends") << QByteArray("-hqmb7\r-dkvb400\r\r-lxi") << 31 << true
                                       << QByteArrayList{"-hqmb7\n", "-dkvb400\n", "\n", "-lxi"};
    QTest::newRow("CR-only line ends in UTF-16")
        << encoded("-dkva\r-lxi\r", 2, true) << 31 << true << QByteArrayList{"-dkva\n", "-lxi\n"};
    QTest::newRow("a lone CR stays in a file with LF")
        << QByteArray("a\rb\nc\r") << 31 << true << QByteArrayList{"a\rb\n", "c\r"};
    QTest::newRow("CR LF with lone CRs") << QByteArray("a\r\nb\rc") << 31 << true << QByteArrayList{"a\n", "b\rc"};
    QTest::newRow("an LF after Ctrl-Z is no text")
        << QByteArray("a\rb\x1A\n") << 31 << true << QByteArrayList{"a\n", "b"};
    QTest::newRow("Ctrl-Z ends UTF-16 text")
        << encoded("a\r\nb\x1A\r\nc", 2, true) << 31 << true << QByteArrayList{"a\n", "b"};
    // A piece is counted in characters, whatever their bytes; one beyond ASCII comes as UTF-8.
    QTest::newRow("pieces count characters") << encoded(QString::fromUtf8("ää€\xF0\x9F\x98\x80x"), 2, true) << 2 << true
                                             << QByteArrayList{"\xC3\xA4\xC3\xA4", "\xE2\x82\xAC\xF0\x9F\x98\x80", "x"};
    QTest::newRow("UTF-8 characters") << QByteArray("\xEF\xBB\xBF\xE2\x82\xAC\xC3\xA4-") << 1 << true
                                      << QByteArrayList{"\xE2\x82\xAC", "\xC3\xA4", "-"};
    QTest::newRow("a NUL in UTF-16") << encoded(QString("a") + QChar(0) + "b", 2, true) << 31 << true
                                     << QByteArrayList{QByteArray("a\0b", 3)};
    // What the encoding holds no character for is one U+FFFD each: a lone surrogate, a unit cut
    // short by the end of the file, a malformed UTF-8 sequence up to the byte that breaks it.
    const QByteArray replacement = "\xEF\xBF\xBD";
    QTest::newRow("a lone high surrogate") << QByteArray("\xFF\xFE\x00\xD8"
                                                         "a\0\x00\xDC",
                                                         8)
                                           << 31 << true << QByteArrayList{replacement + "a" + replacement};
    QTest::newRow("an odd byte at the end of UTF-16")
        << QByteArray("\xFE\xFF\0a\x01", 5) << 31 << true << QByteArrayList{"a" + replacement};
    QTest::newRow("UTF-32 beyond U+10FFFF")
        << QByteArray("\0\0\xFE\xFF\0\x11\0\0\0\0\0a", 12) << 31 << true << QByteArrayList{replacement + "a"};
    QTest::newRow("malformed UTF-8") << QByteArray("\xEF\xBB\xBF"
                                                   "a\xE2\x82(\xFF\xC0\xAF\xED\xA0\x80z")
                                     << 31 << true
                                     << QByteArrayList{"a" + replacement + "(" + replacement.repeated(6) + "z"};
}

void TestTextMode::textModeReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxCharacters);
    QFETCH(bool, asWritten);
    QFETCH(QByteArrayList, pieces);
    const auto reading = asWritten ? TextModeReader::Reading::AsWritten : TextModeReader::Reading::AsTheCRuntime;
    QCOMPARE(piecesOf(bytes, std::size_t(maxCharacters), reading), pieces);
}

void TestTextMode::byteOrderMarks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("length");
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBFx") << "UTF-8" << 3;
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFEx\0", 4) << "UTF-16" << 2;
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0x", 4) << "UTF-16" << 2;
    QTest::newRow("UTF-32 LE, not UTF-16 and a NUL") << QByteArray("\xFF\xFE\0\0", 4) << "UTF-32" << 4;
    QTest::newRow("UTF-32 BE") << QByteArray("\0\0\xFE\xFF", 4) << "UTF-32" << 4;
    QTest::newRow("none") << QByteArray("\xEF\xBB") << "8-bit" << 0;
    QTest::newRow("nothing") << QByteArray() << "8-bit" << 0;
}

void TestTextMode::byteOrderMarks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(int, length);
    const ByteOrderMark mark = byteOrderMarkOf(bytes.constData(), std::size_t(bytes.size()));
    QCOMPARE(QString::fromLatin1(encodingName(mark.encoding)), encoding);
    QCOMPARE(int(mark.length), length);
}

void TestTextMode::textModeOpensOnlyRegularFiles_data()
{
    // What lies where the file is read, and why platform::openRegularFile, which every reader of a
    // file from outside opens it with, does not open it (empty: it opens).
    // The failure's kind is what callers tell a missing file from one that cannot be read by.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<Failure::Kind>("failureKind");
    const auto wrongType = Failure::Kind::WrongType;
    QTest::newRow("a FIFO, opened without waiting for a writer") << QString("fifo") << "it is not a file" << wrongType;
    QTest::newRow("a device that never ends") << QString("device") << "it is not a file" << wrongType;
    QTest::newRow("a folder") << QString("folder") << "it is not a file" << wrongType;
    QTest::newRow("nothing") << QString("nothing") << "it is not there any more" << Failure::Kind::NotThere;
    QTest::newRow("a link to nothing is there")
        << QString("link to nothing") << "it is not there any more" << Failure::Kind::Link;
    QTest::newRow("a link to a regular file opens") << QString("link") << "" << Failure::Kind::Other;
}

void TestTextMode::textModeOpensOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(Failure::Kind, failureKind);
    QTemporaryDir folder;
    const QString path = folder.filePath("INSTALL.CFG");
    if (kind == "link")
        QVERIFY(QFile::link(writeFile(folder.path(), "-dkva\n"), path));
    else if (kind != "nothing")
        QVERIFY(makeNonFile(kind, path));
    const auto opened = platform::openRegularFile(path.toStdString());
    QCOMPARE(opened ? QString() : reasonText(opened.failure()), reason);
    QCOMPARE(opened ? Failure::Kind::Other : opened.failure().kind, failureKind);
    if (opened)
        ::close(*opened);
    Result<TextModeReader> reader = TextModeReader::open(path.toStdString());
    QCOMPARE(reader ? QString() : reasonText(reader.failure()), reason);
    QCOMPARE(reader ? Failure::Kind::Other : reader.failure().kind, failureKind);
    std::string piece;
    if (reader)
        QVERIFY(*reader->readPiece(piece, 31));
}
QTEST_GUILESS_MAIN(TestTextMode)
#include "tst_textmode.moc"
