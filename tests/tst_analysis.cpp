// The precondition analysis: what it refuses and how it prepares the dialog.

#include "tool/CToolDialog.h"
#include "tests/support/hostfixture.h"
#include "tests/support/modalanswerer.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QMap<QString, QString> Messages{
    {"M1", "you must deinstall the old KVA Firmware and the 'T&O BaseSuite' software\nand run this application again "
           "before you can use the new KVA firmware!"},
    {"M2", "you must deinstall the old KVA Firmware and the 'T&O Framework' software\nand run this application again "
           "before you can use the new KVA firmware!"},
    {"M3", "you must deinstall the old KVA Firmware software, then\nrun this application again before you can use the "
           "new KVA firmware!"},
    {"M4", "you must deinstall the old KVA Firmware software, then\n1) run this application again and\n2) install the "
           "'T&O VORTAN 3.1.18.21' framework\nbefore you can use the new KVA firmware!"},
    {"M5", "you must deinstall the 'T&O BaseSuite' software, then\n1) run this application again and\n2) install the "
           "'T&O VORTAN 3.1.18.21' framework\nbefore you can use the new KVA firmware!"},
    {"M6", "you must deinstall the 'T&O Framework' software, then\n1) run this application again and\n2) install the "
           "'T&O VORTAN 3.1.18.21' software\nbefore you can use the new KVA firmware!"},
};

// Host words of the table: the clock or OEM file that makes the probe find them.
void makeHost(HostFixture &host, const QString &name)
{
    const QMap<QString, unsigned> clocks{{"QMB7", 1000}, {"QMB9", 2100}, {"PNX", 1600}, {"QMB11", 2195}};
    if (clocks.contains(name))
        host.setClock(clocks[name]);
    else if (name == "QMB6")
        host.writeFile("C:\\Windows\\system32\\OEMINFO.INI", "Model=QMB6SPC\r\n");
    else if (name == "code0")
        QDir().mkpath(host.local("C:\\Windows\\system32\\OEMINFO.INI"));
}

// Files of the table, "name", "name@ISO date[+seconds]", or "name:fifo" for a FIFO.
void makeFile(HostFixture &host, const QString &entry)
{
    const QMap<QString, QString> paths{
        {"broker", "C:\\Program Files\\Tarvik&Olm\\BaseSuite\\bin\\ServiceBroker.exe"},
        {"gpib", "C:\\Program Files\\Tarvik-Olm\\KVX\\3.18\\Drivers\\TvGpib\\i386\\TvGpib.sys"},
        {"old", "C:\\KVA\\bin\\Startup.exe"},
        {"318", "C:\\Program Files\\Tarvik-Olm\\KVX\\3.18\\Startup.exe"},
        {"master", "c:\\KVA\\Config\\installedOptions.tx_"},
    };
    if (entry.endsWith(":fifo")) {
        const QString path = host.local(paths.value(entry.section(':', 0, 0)));
        QDir().mkpath(QFileInfo(path).path());
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return;
    }
    const QStringList parts = entry.split('@');
    QDateTime modified;
    if (parts.size() > 1) {
        const QStringList date = parts[1].split('+');
        modified = localDate(date[0].toLatin1().constData(), date.value(1).toInt());
    }
    host.writeFile(paths.value(parts[0]), QByteArray(), modified);
}

// The dialog as the user would find it, in one comparable line.
QString observe(const CToolDialog &dialog)
{
    QStringList checked, disabled, shown;
    for (QRadioButton *radio : dialog.findChildren<QRadioButton *>())
        if (radio->isChecked())
            checked << radio->objectName();
    for (QWidget *widget : std::initializer_list<QWidget *>{dialog.kvabutt, dialog.kva66butt, dialog.kvbbutt,
                                                            dialog.kvbCheck, dialog.lxibutt, dialog.optionsbutt})
        if (!widget->isEnabled())
            disabled << widget->objectName();
    for (QWidget *widget : std::initializer_list<QWidget *>{dialog.cancelbutt, dialog.optionsbutt, dialog.stickbutt})
        if (widget->isVisibleTo(&dialog))
            shown << widget->objectName();
    return QString("checked:%1 disabled:%2 shown:%3 win:%4 variant:%5 framework:%6 hint:%7 analyzer:%8 lab:%9 hosts:%10")
        .arg(checked.join(','), disabled.join(','), shown.join(','), dialog.winLabel->text())
        .arg(dialog.kvbCheck->currentIndex())
        .arg(int(dialog.frameworkType))
        .arg(int(dialog.showFrameworkHint))
        .arg(int(dialog.runAudioAnalyzer))
        .arg(int(dialog.labMode))
        .arg(dialog.qmb6butt->isEnabled() && dialog.simulbutt->isEnabled() ? "enabled" : "display");
}

const QString NoDevice = "kvabutt,kva66butt,kvbbutt,kvbCheck,lxibutt";

} // namespace

class TestAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void analyse_data();
    void analyse();
};

void TestAnalysis::analyse_data()
{
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<bool>("windows7");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("settings"); // name=value of the tool's settings
    QTest::addColumn<QString>("argument");     // "<null>" for none
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    // clang-format off
    QTest::newRow("first run on an empty simulation PC") << QString("sim") << false << none << none << QString("<null>") << QString("")
        << QString("checked:nonebutt,simulbutt disabled: shown:stickbutt win:W-XP variant:0 framework:0 hint:0 analyzer:1 lab:0 hosts:display");
    QTest::newRow("old firmware with an old Base Suite") << QString("sim") << false << QStringList{"old", "broker@2005-06-30"} << none << QString("<null>") << QString("M1")
        << QString("checked:bsuitebutt disabled: shown:optionsbutt,stickbutt win:WIN7 variant:0 framework:1 hint:0 analyzer:0 lab:0 hosts:display");
    QTest::newRow("old firmware with VORTAN 2.1") << QString("QMB9") << false << QStringList{"old", "broker@2007-01-01"} << none << QString("<null>") << QString("M2")
        << QString("checked:vortanbutt disabled: shown:optionsbutt,stickbutt win:WIN7 variant:0 framework:2 hint:0 analyzer:0 lab:0 hosts:display");
    QTest::newRow("old firmware with current VORTAN goes on") << QString("QMB9") << false << QStringList{"old"} << none << QString("<null>") << QString("")
        << QString("checked:nonebutt,qmb9butt disabled:kvbbutt,kvbCheck shown: win:W-XP variant:0 framework:0 hint:1 analyzer:1 lab:0 hosts:display");
    QTest::newRow("server a second before 2006 is Base Suite") << QString("sim") << false << QStringList{"broker@2005-12-31+86399"} << none << QString("<null>") << QString("M5")
        << QString("checked:bsuitebutt disabled: shown:optionsbutt,stickbutt win:WIN7 variant:0 framework:1 hint:0 analyzer:0 lab:0 hosts:display");
    QTest::newRow("server at 2006-01-01 midnight is VORTAN 2.1") << QString("sim") << false << QStringList{"broker@2006-01-01"} << none << QString("<null>") << QString("M6")
        << QString("checked:vortanbutt disabled: shown:optionsbutt,stickbutt win:WIN7 variant:0 framework:2 hint:0 analyzer:0 lab:0 hosts:display");
    QTest::newRow("server a second before 2008-11-16 is the earlier VORTAN 2.1") << QString("sim") << false << QStringList{"broker@2008-11-15+86399"} << none << QString("<null>") << QString("M6")
        << QString("checked:vortanbutt disabled: shown:optionsbutt,stickbutt win:WIN7 variant:0 framework:2 hint:0 analyzer:0 lab:0 hosts:display");
    QTest::newRow("server from 2008-11-16 is the later VORTAN 2.1") << QString("sim") << false << QStringList{"broker@2008-11-16"} << none << QString("<null>") << QString("M6")
        << QString("checked:vortanbutt disabled: shown:optionsbutt,stickbutt win:WIN7 variant:0 framework:3 hint:0 analyzer:0 lab:0 hosts:display");
    QTest::newRow("current GPIB driver: no framework button") << QString("sim") << false << QStringList{"gpib@2015-04-01"} << none << QString("<null>") << QString("")
        << QString("checked:simulbutt disabled: shown:stickbutt win:W-XP variant:0 framework:0 hint:0 analyzer:1 lab:0 hosts:display");
    QTest::newRow("old GPIB driver is VORTAN 3.1") << QString("sim") << true << QStringList{"gpib@2015-03-31"} << none << QString("<null>") << QString("")
        << QString("checked:vortanNewButt,simulbutt disabled: shown:stickbutt win:WIN7 variant:0 framework:4 hint:1 analyzer:1 lab:0 hosts:display");
    QTest::newRow("3.18 firmware on QMB7") << QString("QMB7") << false << QStringList{"318"} << none << QString("<null>") << QString("M4")
        << QString("checked:nonebutt disabled: shown:optionsbutt,stickbutt win:WIN7 variant:0 framework:0 hint:0 analyzer:0 lab:0 hosts:display");
    QTest::newRow("3.18 firmware on a simulation PC") << QString("sim") << false << QStringList{"318"} << none << QString("<null>") << QString("")
        << QString("checked:nonebutt,simulbutt disabled: shown:stickbutt win:W-XP variant:0 framework:0 hint:0 analyzer:1 lab:0 hosts:display");
    QTest::newRow("3.18 firmware, unreadable OEM file") << QString("code0") << false << QStringList{"318"} << none << QString("<null>") << QString("M4")
        << QString("checked:nonebutt disabled: shown:optionsbutt,stickbutt win:WIN7 variant:0 framework:0 hint:0 analyzer:0 lab:0 hosts:display");
    QTest::newRow("3.18 firmware with old GPIB driver") << QString("sim") << false << QStringList{"318", "gpib@2010-01-01"} << none << QString("<null>") << QString("M3")
        << QString("checked:vortanNewButt disabled: shown:optionsbutt,stickbutt win:WIN7 variant:0 framework:4 hint:0 analyzer:0 lab:0 hosts:display");
    QTest::newRow("stored KVB04 of this version skips the preconditions") << QString("QMB7") << false << QStringList{"old", "broker@2005-06-30"}
        << QStringList{"T&O Version=1.5.0", "T&O Target=KVB04"} << QString("<null>") << QString("")
        << QString("checked:bsuitebutt,qmb7butt,kvbbutt,lxibutt disabled:") + NoDevice + " shown:cancelbutt win:W-XP variant:1 framework:1 hint:1 analyzer:0 lab:0 hosts:display";
    QTest::newRow("stored KVB04 with the master file") << QString("QMB7") << false << QStringList{"master"}
        << QStringList{"T&O Version=1.5.0", "T&O Target=KVB04"} << QString("<null>") << QString("")
        << QString("checked:nonebutt,qmb7butt,kvbbutt,lxibutt disabled:lxibutt shown:cancelbutt win:W-XP variant:1 framework:0 hint:1 analyzer:0 lab:0 hosts:display");
    QTest::newRow("older stored version is tested again") << QString("sim") << false << none
        << QStringList{"T&O Version=1.4.0", "T&O Target=KVA"} << QString("<null>") << QString("")
        << QString("checked:nonebutt,simulbutt,kvabutt disabled:") + NoDevice + " shown:stickbutt win:W-XP variant:0 framework:0 hint:0 analyzer:0 lab:0 hosts:display";
    QTest::newRow("-dev: with no word opens the choices") << QString("QMB9") << false << none
        << QStringList{"T&O Version=1.5.0", "T&O Target=KVA"} << QString("-dev:") << QString("")
        << QString("checked:nonebutt,qmb9butt disabled:kvbbutt,kvbCheck shown:cancelbutt win:W-XP variant:0 framework:0 hint:0 analyzer:1 lab:0 hosts:display");
    QTest::newRow("-lab opens hosts and devices") << QString("QMB9") << false << none << none << QString("-lab") << QString("")
        << QString("checked:nonebutt,qmb9butt disabled: shown: win:W-XP variant:0 framework:0 hint:1 analyzer:1 lab:1 hosts:enabled");
    QTest::newRow("QMB6 checks KVA and ignores -dev:USB") << QString("QMB6") << false << none << none << QString("-dev:USB") << QString("")
        << QString("checked:nonebutt,qmb6butt,kvabutt disabled:") + NoDevice + " shown: win:W-XP variant:0 framework:0 hint:0 analyzer:1 lab:0 hosts:display";
    // The master file's step re-opens the devices after the "USB" row closed them, but not the options button.
    QTest::newRow("-dev:USB on a simulation PC") << QString("sim") << false << QStringList{"master"} << none << QString("-dev:USB") << QString("")
        << QString("checked:nonebutt,simulbutt disabled:optionsbutt shown:optionsbutt,stickbutt win:W-XP variant:0 framework:0 hint:0 analyzer:1 lab:0 hosts:display");
    QTest::newRow("stored XXX opens every choice, LXI as stored") << QString("QMB9") << false << none
        << QStringList{"T&O Version=1.5.0", "T&O Target=XXX", "T&O LxiSupport=Enabled"} << QString("<null>") << QString("")
        << QString("checked:nonebutt,qmb9butt,lxibutt disabled: shown:cancelbutt win:W-XP variant:0 framework:0 hint:1 analyzer:0 lab:0 hosts:display");
    QTest::newRow("LXI Disabled leaves the switch") << QString("QMB11") << false << none
        << QStringList{"T&O Version=1.5.0", "T&O Target=XXX", "T&O LxiSupport=Disabled"} << QString("<null>") << QString("")
        << QString("checked:nonebutt,qmb11butt disabled: shown:cancelbutt win:W-XP variant:0 framework:0 hint:1 analyzer:0 lab:0 hosts:display");
    QTest::newRow("PNX opens KVB with LXI") << QString("PNX") << true << none << none << QString("<null>") << QString("")
        << QString("checked:nonebutt,pnxbutt,lxibutt disabled:kvabutt,kva66butt,lxibutt shown: win:WIN7 variant:0 framework:0 hint:1 analyzer:1 lab:0 hosts:display");
    QTest::newRow("master file offers the options editor") << QString("sim") << false << QStringList{"master"} << none << QString("-dev:KVA66") << QString("")
        << QString("checked:nonebutt,simulbutt,kva66butt,lxibutt disabled: shown:optionsbutt,stickbutt win:W-XP variant:0 framework:0 hint:0 analyzer:1 lab:0 hosts:display");
    QTest::newRow("a FIFO for the master file offers no editor") << QString("sim") << false << QStringList{"master:fifo"} << none << QString("-dev:KVA66") << QString("")
        << QString("checked:nonebutt,simulbutt,kva66butt,lxibutt disabled: shown:stickbutt win:W-XP variant:0 framework:0 hint:0 analyzer:1 lab:0 hosts:display");
    QTest::newRow("a refusal keeps what was already set") << QString("QMB9") << false << QStringList{"old", "broker@2005-06-30"}
        << QStringList{"T&O LxiSupport=Enabled"} << QString("<null>") << QString("M1")
        << QString("checked:bsuitebutt,lxibutt disabled: shown:optionsbutt,stickbutt win:WIN7 variant:0 framework:1 hint:0 analyzer:0 lab:0 hosts:display");
    // clang-format on
}

void TestAnalysis::analyse()
{
    QFETCH(QString, hostName);
    QFETCH(bool, windows7);
    QFETCH(QStringList, files);
    QFETCH(QStringList, settings);
    QFETCH(QString, argument);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    HostFixture host;
    makeHost(host, hostName);
    host.setWindowsVersion(windows7 ? "6.1" : "5.1");
    for (const QString &file : files)
        makeFile(host, file);
    for (const QString &setting : settings)
        host.setMachineSetting(setting.section('=', 0, 0), setting.section('=', 1));

    ModalAnswerer answerer;
    CToolDialog dialog;
    const QByteArray argumentBytes = argument.toLatin1();
    const bool result = dialog.analyse(argument == "<null>" ? nullptr : argumentBytes.constData());

    QCOMPARE(result, message.isEmpty());
    QCOMPARE(answerer.boxes(), message.isEmpty() ? QStringList() : QStringList{"warning|warning|" + Messages[message]});
    if (!message.isEmpty())
        QVERIFY(!answerer.seen.first().hasParent);
    QCOMPARE(observe(dialog), expected);
    if (result)
        QVERIFY(!dialog.deviceChanged);
}

QTEST_MAIN(TestAnalysis)
#include "tst_analysis.moc"
