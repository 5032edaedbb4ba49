// Command-line options and the device selection handlers of the tool dialog.

#include "tool/CToolDialog.h"
#include "tests/support/hostfixture.h"
#include "tests/support/modalanswerer.h"

#include <QTest>

namespace {

// Gives the device family only; the KVB variant is in kvbCheck and is compared separately. With no
// radio checked the answer is "none", as in a dialog that was given no device option.
QString checkedDevice(const CToolDialog &dialog)
{
    return dialog.kvabutt->isChecked()     ? "KVA"
           : dialog.kva66butt->isChecked() ? "KVA66"
           : dialog.kvbbutt->isChecked()   ? "KVB"
                                           : "none";
}

// Builds the argument array that main() would receive, with the program name in front so that the
// options start at index 1. The byte arrays in storage own the characters argv points to, so they
// have to live until parseOptions() returns. No null pointer closes the array; the count alone
// bounds it.
void parse(CToolDialog &dialog, const QStringList &options)
{
    QList<QByteArray> storage;
    for (const QString &option : options)
        storage << option.toLatin1();
    std::vector<char *> argv{const_cast<char *>("kvxtool")};
    for (QByteArray &bytes : storage)
        argv.push_back(bytes.data());
    dialog.parseOptions(int(argv.size()), argv.data());
}

} // namespace

// One test feeds command lines to parseOptions(), the other clicks the dialog's buttons, and both
// then read the same widgets and flags. In both, order decides: a later option or click can undo
// what an earlier one set.
class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void parseOptions_data();
    void parseOptions();
    void deviceSwitches_data();
    void deviceSwitches();
};

void TestOptions::parseOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("hostType");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("variant");
    QTest::addColumn<bool>("lxi");
    QTest::addColumn<bool>("runAudioAnalyzer");

    QTest::newRow("none") << QStringList() << 0 << QString("none") << 0 << false << false;
    QTest::newRow("hosts") << QStringList{"-hqmb6"} << 6 << QString("none") << 0 << false << false;
    // Host options overwrite each other: -hqmb7 sets 4 whatever -hqmb9 had set before it.
    QTest::newRow("later host wins") << QStringList{"-hqmb9", "-hqmb7"} << 4 << QString("none") << 0 << false << false;
    QTest::newRow("QMB11") << QStringList{"-hqmb11"} << 1 << QString("none") << 0 << false << false;
    QTest::newRow("KVA runs the analyzer") << QStringList{"-dkva"} << 0 << QString("KVA") << 0 << false << true;
    QTest::newRow("KVA66 forces LXI") << QStringList{"-dkva66"} << 0 << QString("KVA66") << 0 << true << true;
    // The variant is an index into kvbCheck: 0 for -dkvb200 and 2 for -dkvb800. KVB checks LXI
    // too, but unlike the KVA devices it does not turn the analyzer on.
    QTest::newRow("KVB variants, the last wins")
        << QStringList{"-dkvb400", "-dkvb800"} << 0 << QString("KVB") << 2 << true << false;
    QTest::newRow("KVB200") << QStringList{"-dkvb200"} << 0 << QString("KVB") << 0 << true << false;
    // Choosing KVA clears LXI at the moment its option is handled, so -lxi lasts only when it
    // comes later, as the next row shows.
    QTest::newRow("LXI before KVA is undone") << QStringList{"-lxi", "-dkva"} << 0 << QString("KVA") << 0 << false << true;
    QTest::newRow("LXI after KVA stays") << QStringList{"-dkva", "-lxi"} << 0 << QString("KVA") << 0 << true << true;
    // Options must match exactly: capitals, a trailing space or a missing dash leave every value
    // at its default.
    QTest::newRow("capitals are no option") << QStringList{"-DKVA", "-HQMB9", "-dkva ", "kva"} << 0 << QString("none") << 0 << false << false;
    // -update determines the host at its own place in the list. An -hpnx after it still sets 3,
    // while one before it is replaced by the probe's result, 7 on the fixture's host.
    QTest::newRow("host after -update counts") << QStringList{"-update", "-hpnx"} << 3 << QString("none") << 0 << false << true;
    QTest::newRow("host before -update is probed over")
        << QStringList{"-hpnx", "-update"} << 7 << QString("none") << 0 << false << true;
}

void TestOptions::parseOptions()
{
    QFETCH(QStringList, options);
    QFETCH(int, hostType);
    QFETCH(QString, device);
    QFETCH(int, variant);
    QFETCH(bool, lxi);
    QFETCH(bool, runAudioAnalyzer);
    HostFixture host; // an empty simulation PC for "-update"
    ModalAnswerer answerer;
    CToolDialog dialog;
    parse(dialog, options);
    QCOMPARE(dialog.hostType, hostType);
    QCOMPARE(checkedDevice(dialog), device);
    QCOMPARE(dialog.kvbCheck->currentIndex(), variant);
    QCOMPARE(dialog.lxibutt->isChecked(), lxi);
    QCOMPARE(dialog.runAudioAnalyzer, runAudioAnalyzer);
    // Unknown options are passed over silently too, as the row with capitals checks here.
    QVERIFY(answerer.boxes().isEmpty());
}

// The expected states are those after the last click. The variant list starts enabled and is
// disabled only in the rows that leave KVB for another device, so KVA as the first choice keeps it
// enabled.
void TestOptions::deviceSwitches_data()
{
    QTest::addColumn<QStringList>("clicks"); // device radios, "lxi" for the switch
    QTest::addColumn<bool>("lxiChecked");
    QTest::addColumn<bool>("lxiEnabled");
    QTest::addColumn<bool>("variantEnabled");

    QTest::newRow("KVB checks and locks LXI") << QStringList{"kvbbutt"} << true << false << true;
    QTest::newRow("KVA after KVB unlocks and clears LXI")
        << QStringList{"kvbbutt", "kvabutt"} << false << true << false;
    QTest::newRow("KVA66 after KVB") << QStringList{"kvbbutt", "kva66butt"} << true << true << false;
    QTest::newRow("KVA66 after KVA keeps enabled states")
        << QStringList{"kvabutt", "kva66butt"} << true << true << true;
    QTest::newRow("KVA clears a chosen LXI") << QStringList{"lxi", "kvabutt"} << false << true << true;
    QTest::newRow("LXI may be chosen after KVA") << QStringList{"kvabutt", "lxi"} << true << true << true;
}

void TestOptions::deviceSwitches()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, lxiChecked);
    QFETCH(bool, lxiEnabled);
    QFETCH(bool, variantEnabled);
    CToolDialog dialog;
    QVERIFY(!dialog.deviceChanged);
    // Apart from "lxi", each entry has to be the object name of a button in the dialog, since
    // findChild() returns null for a name it does not find.
    for (const QString &click : clicks)
        (click == "lxi" ? dialog.lxibutt : dialog.findChild<QAbstractButton *>(click))->click();
    QCOMPARE(dialog.lxibutt->isChecked(), lxiChecked);
    QCOMPARE(dialog.lxibutt->isEnabled(), lxiEnabled);
    QCOMPARE(dialog.kvbCheck->isEnabled(), variantEnabled);
    // This expects true in all six rows, because each of them clicks a device radio.
    QCOMPARE(dialog.deviceChanged, clicks != QStringList{"lxi"});

    // Changing only the variant runs no handler.
    dialog.deviceChanged = false;
    // A new dialog stands at index 0, so going to 1 is a real change that a connected handler
    // would notice.
    dialog.kvbCheck->setCurrentIndex(1);
    QVERIFY(!dialog.deviceChanged);
}

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
