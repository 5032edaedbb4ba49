// The precondition analysis: what it refuses and how it prepares the dialog.

#include "core/analysis.h"
#include "core/devicechoice.h"
#include "tool/CToolDialog.h"
#include "tests/support/hostfixture.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/nonfile.h"

#include <QDir>
#include <QTest>

using namespace core;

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
        QVERIFY(makeNonFile("fifo", host.local(paths.value(entry.section(':', 0, 0)))));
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

// The facts of a host as the analysis reads them: host, files ("old", "318", "master",
// "broker@ISO date", "gpib@ISO date") and settings (name=value).
AnalysisFacts factsOf(Host::Code host, const QStringList &files, const QStringList &settings)
{
    AnalysisFacts facts;
    facts.host = host;
    for (const QString &file : files) {
        const QString name = file.section('@', 0, 0);
        const QDateTime date = localDate(file.section('@', 1).toLatin1().constData());
        if (name == "broker")
            facts.serviceBroker = date;
        else if (name == "gpib")
            facts.gpibDriver = date;
        facts.oldFirmware |= name == "old";
        facts.firmware318 |= name == "318";
        facts.masterFileExists |= name == "master";
        facts.masterFileOpens |= name == "master";
    }
    for (const QString &setting : settings) {
        const QString value = setting.section('=', 1);
        if (setting.startsWith("T&O LxiSupport="))
            facts.lxiSupport = value;
        else if (setting.startsWith("T&O Version="))
            facts.storedVersion = value;
        else if (setting.startsWith("T&O Target="))
            facts.storedTarget = value;
    }
    return facts;
}

// The device choice as the user sees it, in one comparable line.
QString choiceOf(const ToolViewModel &state)
{
    const char *const buttons[] = {"none", "kvabutt", "kva66butt", "kvbbutt"};
    return QString("%1 variant:%2 lxi:%3,%4 kvbCheck:%5 devices:%6%7%8")
        .arg(buttons[int(state.device)])
        .arg(state.kvbVariant)
        .arg(state.lxiChecked ? "on" : "off", state.lxiEnabled ? "enabled" : "disabled",
             state.kvbVariantEnabled ? "enabled" : "disabled")
        .arg(int(state.kvaEnabled))
        .arg(int(state.kva66Enabled))
        .arg(int(state.kvbEnabled));
}

QString choiceOf(const CToolDialog &dialog)
{
    ToolViewModel widgets;
    widgets.device = dialog.kvabutt->isChecked()     ? DeviceButton::Kva
                     : dialog.kva66butt->isChecked() ? DeviceButton::Kva66
                     : dialog.kvbbutt->isChecked()   ? DeviceButton::Kvb
                                                     : DeviceButton::None;
    widgets.kvbVariant = dialog.kvbCheck->currentIndex();
    widgets.lxiChecked = dialog.lxibutt->isChecked();
    widgets.lxiEnabled = dialog.lxibutt->isEnabled();
    widgets.kvbVariantEnabled = dialog.kvbCheck->isEnabled();
    widgets.kvaEnabled = dialog.kvabutt->isEnabled();
    widgets.kva66Enabled = dialog.kva66butt->isEnabled();
    widgets.kvbEnabled = dialog.kvbbutt->isEnabled();
    return choiceOf(widgets);
}

// The cases whose dialog starts from command-line options: the host, the options given before
// "-update", the stored settings, the analysis argument ("<null>" for none) and the device
// choice it ends with.
void addStartingCases()
{
    QTest::addColumn<int>("host");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("choice");
    const QStringList none;
    const int qmb9 = Host::Qmb9;
    // clang-format off
    // The handler of the unchecked KVB opens LXI again after the analysis closed the devices.
    QTest::newRow("KVB by option, KVA stored") << qmb9 << QStringList{"-dkvb400"} << none
        << QStringList{"T&O Version=1.5.0", "T&O Target=KVA"} << "<null>"
        << "kvabutt variant:1 lxi:off,enabled kvbCheck:disabled devices:000";
    QTest::newRow("KVA by option, KVB04 stored") << qmb9 << QStringList{"-dkva"} << none
        << QStringList{"T&O Version=1.5.0", "T&O Target=KVB04"} << "<null>"
        << "kvbbutt variant:1 lxi:on,disabled kvbCheck:disabled devices:000";
    QTest::newRow("LXI by option stays with LXI Disabled stored") << qmb9 << QStringList{"-lxi"} << none
        << QStringList{"T&O Version=1.5.0", "T&O Target=XXX", "T&O LxiSupport=Disabled"} << "<null>"
        << "none variant:0 lxi:on,enabled kvbCheck:enabled devices:111";
    QTest::newRow("LXI by option goes with no LXI stored") << qmb9 << QStringList{"-lxi"} << none
        << QStringList{"T&O Version=1.5.0", "T&O Target=XXX"} << "<null>"
        << "none variant:0 lxi:off,enabled kvbCheck:enabled devices:111";
    QTest::newRow("KVB08 by option, KVA66 asked for on a simulation PC") << int(Host::SimulationPc)
        << QStringList{"-dkvb800"} << QStringList{"master"} << QStringList{"T&O Version=1.5.0", "T&O Target=KVA"}
        << "-dev:KVA66" << "kva66butt variant:2 lxi:on,enabled kvbCheck:enabled devices:111";
    QTest::newRow("KVA by option on a QMB6 changes nothing") << int(Host::Qmb6) << QStringList{"-dkva", "-lxi"} << none
        << QStringList{"T&O Version=1.5.0", "T&O Target=KVB08"} << "<null>"
        << "kvabutt variant:0 lxi:off,disabled kvbCheck:disabled devices:000";
    // clang-format on
}

} // namespace

class TestAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void preconditions_data();
    void preconditions();
    void argumentAsRequest_data();
    void argumentAsRequest();
    void startingStateInTheCore_data();
    void startingStateInTheCore();
    void startingStateInTheDialog_data();
    void startingStateInTheDialog();
    void analyse_data();
    void analyse();
};

void TestAnalysis::preconditions_data()
{
    QTest::addColumn<int>("host");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("cancelShown");
    const QStringList none;
    const QStringList thisVersion{"T&O Version=1.5.0", "T&O Target=KVA"};
    const int sim = Host::SimulationPc, qmb9 = Host::Qmb9;
    // clang-format off
    QTest::newRow("old firmware, Base Suite") << sim << QStringList{"old", "broker@2005-06-30"} << none << "M1" << false;
    QTest::newRow("old firmware, VORTAN 2.1") << sim << QStringList{"old", "broker@2007-01-01"} << none << "M2" << false;
    QTest::newRow("old firmware, later VORTAN 2.1") << sim << QStringList{"old", "broker@2009-01-01"} << none << "M2" << false;
    QTest::newRow("old firmware, VORTAN 3.1 with an old driver") << qmb9 << QStringList{"old", "gpib@2010-01-01"} << none << "" << false;
    QTest::newRow("old firmware, no framework") << qmb9 << QStringList{"old"} << none << "" << false;
    QTest::newRow("3.18 firmware, VORTAN 3.1 with an old driver") << sim << QStringList{"318", "gpib@2010-01-01"} << none << "M3" << false;
    QTest::newRow("3.18 firmware, Base Suite on QMB9") << qmb9 << QStringList{"318", "broker@2005-06-30"} << none << "M4" << false;
    QTest::newRow("3.18 firmware, no framework on QMB9") << qmb9 << QStringList{"318"} << none << "M4" << false;
    QTest::newRow("3.18 firmware, unreadable OEM file") << int(Host::OemFileUnreadable) << QStringList{"318"} << none << "M4" << false;
    QTest::newRow("3.18 firmware, Base Suite on a simulation PC") << sim << QStringList{"318", "broker@2005-06-30"} << none << "" << false;
    QTest::newRow("Base Suite") << qmb9 << QStringList{"broker@2005-12-31"} << none << "M5" << false;
    QTest::newRow("later VORTAN 2.1") << qmb9 << QStringList{"broker@2008-11-16"} << none << "M6" << false;
    QTest::newRow("VORTAN 3.1 with an old driver") << qmb9 << QStringList{"gpib@2010-01-01"} << none << "" << false;
    QTest::newRow("stored by this version with a target: not tested") << qmb9 << QStringList{"old", "broker@2005-06-30"}
        << thisVersion << "" << true;
    QTest::newRow("stored by this version without a target: tested") << qmb9 << QStringList{"old", "broker@2005-06-30"}
        << QStringList{"T&O Version=1.5.0"} << "M1" << true;
    QTest::newRow("stored by another version: tested") << qmb9 << none << QStringList{"T&O Version=1.4.0", "T&O Target=KVA"}
        << "" << false;
    // clang-format on
}

void TestAnalysis::preconditions()
{
    QFETCH(int, host);
    QFETCH(QStringList, files);
    QFETCH(QStringList, settings);
    QFETCH(QString, message);
    QFETCH(bool, cancelShown);
    const AnalysisFacts facts = factsOf(Host::Code(host), files, settings);
    const Analysis analysis = analysePreconditions(facts, AnalysisRequest(), ToolViewModel());
    QCOMPARE(analysis.refusal.has_value(), !message.isEmpty());
    QCOMPARE(analysis.view.cancelShown, cancelShown);
    QCOMPARE(analysis.view.target, facts.storedTarget);
    if (analysis.refusal) {
        QCOMPARE(analysis.refusal->kind, Message::Kind::Warning);
        QCOMPARE(analysis.refusal->title, QString("warning"));
        QCOMPARE(analysis.refusal->text, Messages[message]);
        // What comes after the preconditions is left as it was.
        QVERIFY(!analysis.view.hostChecked && !analysis.view.windowsVersionText);
        QVERIFY(analysis.view.stickShown && analysis.view.optionsShown);
    } else {
        QCOMPARE(analysis.view.hostChecked, std::optional<Host::Code>(Host::Code(host)));
    }
}

void TestAnalysis::argumentAsRequest_data()
{
    QTest::addColumn<QByteArray>("argument"); // "<null>" for none
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target");
    const int plain = int(AnalysisRequest::Kind::Plain), lab = int(AnalysisRequest::Kind::Lab),
              device = int(AnalysisRequest::Kind::Device);
    QTest::newRow("none") << QByteArray("<null>") << plain << QString();
    QTest::newRow("-lab") << QByteArray("-lab") << lab << QString();
    QTest::newRow("-lab with more is no lab") << QByteArray("-lab2") << plain << QString();
    QTest::newRow("-auto") << QByteArray("-auto") << plain << QString();
    QTest::newRow("-dev:KVB04") << QByteArray("-dev:KVB04") << device << QString("KVB04");
    QTest::newRow("-dev: without a word") << QByteArray("-dev:") << device << QString();
    QTest::newRow("any word after -dev:") << QByteArray("-dev:kva66 x") << device << QString("kva66 x");
    QTest::newRow("-dev without a colon") << QByteArray("-devKVA") << plain << QString();
}

void TestAnalysis::argumentAsRequest()
{
    QFETCH(QByteArray, argument);
    QFETCH(int, kind);
    QFETCH(QString, target);
    const AnalysisRequest request = AnalysisRequest::fromArgument(argument == "<null>" ? nullptr : argument.constData());
    QCOMPARE(int(request.kind), kind);
    QCOMPARE(request.target, target);
}

// The analysis starts from the dialog the options left: the device checked by an option reports
// itself unchecked when the analysis checks another, and the analysis's own later changes win.
void TestAnalysis::startingStateInTheCore_data()
{
    addStartingCases();
}

void TestAnalysis::startingStateInTheCore()
{
    QFETCH(int, host);
    QFETCH(QStringList, options);
    QFETCH(QStringList, files);
    QFETCH(QStringList, settings);
    QFETCH(QString, argument);
    QFETCH(QString, choice);
    ToolViewModel start;
    for (const QString &option : options) {
        if (const Device *device = findDevice(&Device::option, option.toStdString()))
            checkDevice(start, *device);
        start.lxiChecked |= option == "-lxi";
    }
    const QByteArray argumentBytes = argument.toLatin1();
    const Analysis analysis = analysePreconditions(
        factsOf(Host::Code(host), files, settings),
        AnalysisRequest::fromArgument(argument == "<null>" ? nullptr : argumentBytes.constData()), start);
    QVERIFY(!analysis.refusal);
    QVERIFY(!analysis.view.deviceChanged);
    QCOMPARE(choiceOf(analysis.view), choice);
}

// The same through the dialog, whose device handlers run on the form's own signals.
void TestAnalysis::startingStateInTheDialog_data()
{
    addStartingCases();
}

void TestAnalysis::startingStateInTheDialog()
{
    QFETCH(int, host);
    QFETCH(QStringList, options);
    QFETCH(QStringList, files);
    QFETCH(QStringList, settings);
    QFETCH(QString, argument);
    QFETCH(QString, choice);
    const QMap<int, QString> hosts{{Host::Qmb9, "QMB9"}, {Host::Qmb6, "QMB6"}, {Host::SimulationPc, "sim"}};
    HostFixture fixture;
    makeHost(fixture, hosts[host]);
    fixture.setWindowsVersion("5.1");
    for (const QString &file : files)
        makeFile(fixture, file);
    for (const QString &setting : settings)
        fixture.setMachineSetting(setting.section('=', 0, 0), setting.section('=', 1));
    CToolDialog dialog;
    QList<QByteArray> arguments{"kvxtool"};
    for (const QString &option : options)
        arguments << option.toLatin1();
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    dialog.parseOptions(int(argv.size()), argv.data());
    const QByteArray argumentBytes = argument.toLatin1();
    QVERIFY(dialog.analyse(argument == "<null>" ? nullptr : argumentBytes.constData()));
    QVERIFY(!dialog.deviceChanged);
    QCOMPARE(choiceOf(dialog), choice);
}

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
