// Recognising the host computer and the Windows version.

#include "core/probe.h"
#include "tests/support/hostfixture.h"
#include "tests/support/nonfile.h"

#include <QDir>
#include <QTest>

// Checks how a host is recognised from its clock rate, the Model line of OEMINFO.INI and a driver
// file, and Windows 7 from its version string. Each row sets up a HostFixture with just these
// facts, calls core::probeHost() or core::probeWindows(), and compares the result as a number. The
// clock is judged first; the OEM file decides only when the clock matches nothing.
class TestProbe : public QObject
{
    Q_OBJECT

private slots:
    void probeHost_data();
    void probeHost();
    void unreadableOemFileGivesZero_data();
    void unreadableOemFileGivesZero();
    void missingSystemRootLooksOnCurrentDrive();
    void probeWindows_data();
    void probeWindows();
};

// The expected numbers are core::Host codes: 1 QMB11, 2 QMB9, 3 PNX, 4 QMB7, 5 and 6 QMB6 with and
// without the driver, 7 a simulation PC.
void TestProbe::probeHost_data()
{
    QTest::addColumn<int>("megahertz"); // 0: no value
    QTest::addColumn<QByteArray>("oemFile"); // "<none>": no file
    QTest::addColumn<bool>("tnt488Driver");
    QTest::addColumn<int>("expected");

    const QByteArray none = "<none>";
    // The rates lie at the edges of what is accepted: 1400 is still QMB7, while 1401 further down
    // matches nothing and gives 7.
    for (int mhz : {999, 1000, 1399, 1400, 1499})
        QTest::addRow("%d MHz is QMB7", mhz) << mhz << none << false << 4;
    for (int mhz : {1064, 1066, 1798, 1799, 2094, 2099, 2100, 2194, 2199, 2200})
        QTest::addRow("%d MHz is QMB9", mhz) << mhz << none << false << 2;
    for (int mhz : {1500, 1599, 1600, 2266})
        QTest::addRow("%d MHz is PNX", mhz) << mhz << none << false << 3;
    // The file names QMB7KVA, which would give 4. The result 1 shows that the clock settles the
    // matter before the file counts.
    QTest::newRow("2195 MHz is QMB11 without the OEM file")
        << 2195 << QByteArray("[x]\nModel=QMB7KVA\n") << false << 1;
    QTest::newRow("2196 MHz goes on to the OEM file") << 2196 << QByteArray("Model=ZETCAB\n") << false << 2;
    QTest::newRow("1401 MHz, no OEM file") << 1401 << none << false << 7;
    QTest::newRow("1601 MHz, no OEM file") << 1601 << none << false << 7;
    QTest::newRow("no clock, no OEM file") << 0 << none << false << 7;
    QTest::newRow("QMB6 with driver") << 0 << QByteArray("[general]\r\nModel=QMB6SPC\r\n") << true << 5;
    QTest::newRow("QMB6 without driver") << 0 << QByteArray("[general]\r\nModel=QMB6SPC\r\n") << false << 6;
    // ZETCAB comes first on the line, yet the result is 4 and not 2: the order in which the models
    // are tried decides, not their place in the line.
    QTest::newRow("QMB7KVA before ZETCAB on one line") << 0 << QByteArray("Model=ZETCAB QMB7KVA\n") << false << 4;
    QTest::newRow("lower-case model is no model line") << 0 << QByteArray("model=QMB7KVA\n") << false << 7;
    QTest::newRow("mention before the model line is ignored")
        << 0 << QByteArray("Note=QMB7KVA\nModel=ZETCAB\n") << false << 2;
    // The search ends at the first Model line even if its model is unknown, so the second one is
    // not used.
    QTest::newRow("only the first model line counts")
        << 0 << QByteArray("Model=Generic PC\nModel=QMB7KVA\n") << false << 7;
    QTest::newRow("unknown model") << 0 << QByteArray("Manufacturer=X\nModel=Other\n") << false << 7;
    QTest::newRow("empty OEM file") << 0 << QByteArray() << false << 7;
    QTest::newRow("model after a long line")
        << 0 << QByteArray(5000, 'x') + "\nModel=ZETCAB\n" << false << 2;
    // A line is read in pieces of at most 2047 characters. The x's fill one piece exactly, and the
    // next piece begins with "Model=".
    QTest::newRow("model split at 2047 characters is a line of its own")
        << 0 << QByteArray(2047, 'x') + "Model=ZETCAB\n" << false << 2;
    // The first piece takes 2045 x's and "Mo", the next begins with "del=ZETCAB". Neither holds
    // the whole word, so the result is 7.
    QTest::newRow("Model word cut by the piece boundary")
        << 0 << QByteArray(2045, 'x') + "Model=ZETCAB\n" << false << 7;
    // Read as the C runtime reads: a line ends as a string at a NUL, the file at a Ctrl-Z.
    QTest::newRow("a line that starts with NUL is empty")
        << 0 << QByteArray(1, '\0') + "Model=QMB7KVA\nModel=ZETCAB\n" << false << 2;
    // The line ends as "Model=" at the NUL. It is still the first Model line, but without a model
    // that is known.
    QTest::newRow("the model after a NUL is not seen") << 0 << QByteArray("Model=") + '\0' + "QMB7KVA\n" << false << 7;
    QTest::newRow("Ctrl-Z ends the file") << 0 << QByteArray("Manufacturer=X\r\n\x1A" "Model=ZETCAB\r\n") << false << 7;
}

void TestProbe::probeHost()
{
    QFETCH(int, megahertz);
    QFETCH(QByteArray, oemFile);
    QFETCH(bool, tnt488Driver);
    QFETCH(int, expected);
    HostFixture host;
    if (megahertz)
        host.setClock(unsigned(megahertz));
    if (oemFile != "<none>")
        host.writeFile("C:\\Windows\\system32\\OEMINFO.INI", oemFile);
    // Only the presence of the driver file matters, so no content is given.
    if (tnt488Driver)
        host.writeFile("C:\\Windows\\system32\\drivers\\tvtnt488.sys");
    QCOMPARE(int(core::probeHost()), expected);
}

void TestProbe::unreadableOemFileGivesZero_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");
    // Each exists but cannot be read as a file, even by root.
    QTest::newRow("a folder") << QString("folder") << int(core::Host::OemFileUnreadable);
    // Opening a FIFO for reading normally waits for a writer, and reading the device would not
    // end. That the probe returns at all is part of what these rows check.
    QTest::newRow("a FIFO") << QString("fifo") << int(core::Host::OemFileUnreadable);
    QTest::newRow("a device that never ends") << QString("device") << int(core::Host::OemFileUnreadable);
    // A link that leads nowhere is no file there.
    QTest::newRow("a link to nothing") << QString("link to nothing") << int(core::Host::SimulationPc);
}

void TestProbe::unreadableOemFileGivesZero()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);
    HostFixture host;
    const QString oemFile = host.local("C:\\Windows\\system32\\OEMINFO.INI");
    QVERIFY(makeNonFile(kind, oemFile));
    QCOMPARE(int(core::probeHost()), expected);
}

void TestProbe::missingSystemRootLooksOnCurrentDrive()
{
    HostFixture host;
    // Without SystemRoot the path is just \system32\OEMINFO.INI, which is looked up on the current
    // drive, here C:.
    host.writeFile("C:\\system32\\OEMINFO.INI", "Model=ZETCAB\n");
    qputenv("SystemRoot", ""); // the simulated host's way of saying the variable is missing
    QCOMPARE(core::probeHost(), core::Host::Qmb9);
    qunsetenv("SystemRoot");
}

void TestProbe::probeWindows_data()
{
    QTest::addColumn<QString>("version"); // empty: no value
    QTest::addColumn<int>("expected");
    // The whole string has to match: "6.10" and "6.1 " with a space begin like Windows 7's version
    // and still give 0.
    for (const char *version : {"5.1", "6.0", "6.2", "6.3", "6.10", "6.1 "})
        QTest::addRow("%s", version) << QString(version) << 0;
    QTest::newRow("6.1 is Windows 7") << QString("6.1") << 1;
    QTest::newRow("missing") << QString() << 0;
}

void TestProbe::probeWindows()
{
    QFETCH(QString, version);
    QFETCH(int, expected);
    HostFixture host;
    if (!version.isEmpty())
        host.setWindowsVersion(version);
    QCOMPARE(int(core::probeWindows()), expected);
}

QTEST_GUILESS_MAIN(TestProbe)
#include "tst_probe.moc"
