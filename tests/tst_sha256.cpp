// The stick's SHA-256, whichever library computes it in this build, against the published
// examples of the standard, fed whole and in pieces that cross its 64-byte blocks.

#include "sha256.h"

#include <QTest>

// Runs each row's data through both ways of hashing, addData in pieces followed by result, and the
// single call Sha256::of, and holds both to the same lower-case hex digest.
class TestSha256 : public QObject
{
    Q_OBJECT

private slots:
    void knownDigests_data();
    void knownDigests();
};

void TestSha256::knownDigests_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<QByteArray>("digest");

    const QByteArray twoBlocks("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
    const QByteArray millionA(1000000, 'a');
    QTest::newRow("empty") << QByteArray() << 1
                           << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("abc") << QByteArray("abc") << 3
                         << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The message has 56 bytes; with SHA-256's one marker byte and 8-byte length that makes 65,
    // one more than a block.
    QTest::newRow("padding into a second block, byte by byte")
        << twoBlocks << 1 << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // 4999 is 78 * 64 + 7, so the piece boundaries drift through the blocks; the last piece has
    // 1000000 - 200 * 4999 = 200 bytes.
    QTest::newRow("a million bytes in pieces across blocks")
        << millionA << 4999 << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    QTest::newRow("a million bytes at once")
        << millionA << 1000000 << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

void TestSha256::knownDigests()
{
    QFETCH(QByteArray, data);
    QFETCH(int, pieceSize);
    QFETCH(QByteArray, digest);

    Sha256 hash;
    // With empty data the loop does not run, so result is asked of a hash that was fed nothing.
    for (int at = 0; at < data.size(); at += pieceSize)
        hash.addData(data.constData() + at, qMin(pieceSize, int(data.size()) - at));
    QCOMPARE(hash.result().toHex(), digest);
    QCOMPARE(Sha256::of(data).toHex(), digest);
}

QTEST_APPLESS_MAIN(TestSha256)
#include "tst_sha256.moc"
