// The stick's checksum against published XXH3-128 values, fed whole and in pieces that cross
// its 64-byte stripes, its 256-byte input buffer, its 1024-byte blocks and the copy's 5 MiB
// blocks.

#include "core/stick/checksum.h"

#include <QTest>

#include <cstdint>

namespace {

// The input of xxHash's own sanity check: byte i is the top byte of 2654435761 times
// 11400714785074694797 to the power i, modulo 2^64.
QByteArray sanityInput(int size)
{
    QByteArray data(size, '\0');
    std::uint64_t generator = 2654435761U;
    for (char &byte : data) {
        byte = char(generator >> 56);
        generator *= 11400714785074694797ULL;
    }
    return data;
}

} // namespace

class TestChecksum : public QObject
{
    Q_OBJECT

private slots:
    void knownDigests_data();
    void knownDigests();
};

void TestChecksum::knownDigests_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("digest");

    // Up to 2367 bytes: the XXH128 values (seed 0) of xxHash's sanity check,
    // cli/xsum_sanity_check.c, as { low64, high64 }, written here high64 first; "xxhsum -H2" of
    // Debian's package xxhash 0.8.1 prints the same. Above: that program's value, our
    // independent reference for an input larger than the copy's block.
    const struct
    {
        int size;
        const char *digest;
    } Published[] = {
        {0, "99aa06d3014798d86001c324468d497f"},       {1, "a6cd5e9392000f6ac44bdff4074eecdb"},
        {6, "082afe0b8162d12a3e7039bdda43cfc6"},       {12, "6e3efd8fc7802b18061a192713f69ad9"},
        {24, "0ce966e4678d37611e7044d28b1b901d"},      {48, "a002ac4e5478227ef942219aed80f67b"},
        {81, "4952f58181ab00425e8bafb9f95fb803"},      {222, "337e09641b948717f1aebd597cec6b3a"},
        {403, "1b6de21e332dd73dcdeb804d65c6dea4"},     {512, "18d2d110dcc9bca1617e49599013cb6b"},
        {2048, "f736557fd47073a5dd59e2c3a5f038e0"},    {2240, "ccb134fbfa7ce49d6e73a90539cf2948"},
        {2367, "e89c0f6ff369b427cb37aeb9e5d361ed"},    {5242881, "27d93f69b20cd7cf47b2b210bd9ccbd2"},
    };
    for (const auto &published : Published)
        QTest::addRow("%d bytes", published.size) << published.size << QByteArray(published.digest);
}

void TestChecksum::knownDigests()
{
    QFETCH(int, size);
    QFETCH(QByteArray, digest);

    const QByteArray data = sanityInput(size);
    QCOMPARE(core::Checksum::of(data).toHex(), digest);
    for (const int pieceSize : {1, 7, 100, 5242880}) {
        core::Checksum checksum;
        for (int at = 0; at < size; at += pieceSize)
            checksum.addData(data.constData() + at, qMin(pieceSize, size - at));
        QVERIFY2(checksum.result().toHex() == digest, qPrintable(QString("in pieces of %1 bytes").arg(pieceSize)));
    }
}

QTEST_APPLESS_MAIN(TestChecksum)
#include "tst_checksum.moc"
