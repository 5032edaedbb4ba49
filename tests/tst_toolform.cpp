// The "KVA Installation Information" form as the user meets it: where each widget is and what
// it says, the focus chain, and what pressing each control calls.

#include "forms/CToolBase.h"
#include "tool/CToolDialog.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Records the slots the form's connections call.
class RecordingToolBase : public CToolBase
{
public:
    // Names and arguments of the slots called, in call order. Comparing the whole list therefore
    // also catches a missing, repeated or misplaced call.
    QStringList calls;

protected:
    // The overrides only record and do not call the base class, so a click has no effect beyond
    // the entry and what Qt itself does.
    void okClicked() override { calls << "okClicked"; }
    void kvaChecked(bool on) override { calls << QString("kvaChecked(%1)").arg(on ? "true" : "false"); }
    void kvbChecked(bool on) override { calls << QString("kvbChecked(%1)").arg(on ? "true" : "false"); }
    void kva66Checked(bool on) override { calls << QString("kva66Checked(%1)").arg(on ? "true" : "false"); }
    void optionsClicked() override { calls << "optionsClicked"; }
    void usbClicked() override { calls << "usbClicked"; }
};

// The visible text of a widget, as one string for the table's text column. The widget must be a
// group box, button, label or combo box: the last cast is not checked, so another kind needs a
// branch of its own before it.
QString textOf(QWidget *widget)
{
    if (auto *box = qobject_cast<QGroupBox *>(widget))
        return box->title();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    auto *combo = qobject_cast<QComboBox *>(widget);
    QStringList items;
    // A combo box has no single text, so its items are joined: kvbCheck's three give
    // "k02,k04,k08".
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items.join(',');
}

} // namespace

// Qt Test runs each private slot as a test, and one with a _data partner once per row of that
// table. Every test builds its own dialog, so none depends on the order.
class TestToolForm : public QObject
{
    Q_OBJECT

private slots:
    void widgetsAsLaidOut_data();
    void widgetsAsLaidOut();
    void windowAndLabelDetails();
    void focusChain();
    void connections_data();
    void connections();
    void switchingDevicesCallsLoserThenWinner();
    void cancelRejectsWithoutSlot();
    void lxiWorksAsOnOffSwitch();
};

void TestToolForm::widgetsAsLaidOut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");
    const struct
    {
        const char *name, *parent;
        // Relative to the parent, as QWidget::geometry() gives it: bsuitebutt at 10, 20 in
        // groupBox, itself at 230, 20, lies at 240, 40 in the dialog.
        QRect geometry;
        bool enabled;
        const char *text;
    } rows[] = {
        {"okbutt", "CToolBase", {330, 280, 80, 25}, true, "OK"},
        {"cancelbutt", "CToolBase", {230, 280, 80, 25}, true, "Cancel"},
        {"optionsbutt", "CToolBase", {230, 240, 81, 25}, true, "SW Options..."},
        {"groupBox", "CToolBase", {230, 20, 181, 151}, true, "T&&O VORTAN"},
        {"bsuitebutt", "groupBox", {10, 20, 151, 31}, false, "Base Suite 1.4.x"},
        {"vortanbutt", "groupBox", {10, 50, 151, 31}, false, "VORTAN 2.1.x"},
        {"nonebutt", "groupBox", {10, 110, 151, 31}, false, "not installed"},
        {"vortanNewButt", "groupBox", {10, 80, 151, 31}, false, "VORTAN 3.1.x"},
        {"groupBox_2", "CToolBase", {30, 20, 181, 151}, true, "Host Computer"},
        {"qmb6butt", "groupBox_2", {10, 20, 50, 30}, false, "QMB6"},
        {"qmb7butt", "groupBox_2", {10, 50, 50, 30}, false, "QMB7"},
        {"simulbutt", "groupBox_2", {10, 110, 100, 30}, false, "Simulation PC"},
        {"qmb9butt", "groupBox_2", {110, 20, 50, 30}, false, "QMB9"},
        {"pnxbutt", "groupBox_2", {10, 80, 50, 30}, false, "PNX"},
        {"qmb11butt", "groupBox_2", {110, 50, 50, 30}, false, "QMB11"},
        {"winLabel", "groupBox_2", {110, 110, 46, 31}, true, "WIN7"},
        {"groupBox_3", "CToolBase", {30, 180, 181, 121}, true, "Device Type"},
        {"kvabutt", "groupBox_3", {10, 20, 101, 31}, true, "KVA"},
        {"kva66butt", "groupBox_3", {10, 50, 101, 31}, true, "KVA66"},
        {"kvbbutt", "groupBox_3", {10, 80, 50, 31}, true, "KVB"},
        {"kvbCheck", "groupBox_3", {110, 80, 50, 31}, true, "k02,k04,k08"},
        {"groupBox_4", "CToolBase", {230, 180, 181, 51}, true, "LXI"},
        {"lxibutt", "groupBox_4", {10, 20, 150, 20}, true, "enable LXI support"},
        {"stickbutt", "CToolBase", {330, 240, 81, 25}, true, "USB Stick..."},
    };
    // The object name doubles as the row's tag, so a failure names the widget.
    for (const auto &row : rows)
        QTest::newRow(row.name) << QString(row.name) << QString(row.parent) << row.geometry
                                << row.enabled << QString(row.text);
}

void TestToolForm::widgetsAsLaidOut()
{
    QFETCH(QString, name);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    CToolBase dialog;
    // The search goes down into the group boxes, so the parent is compared separately below.
    auto *widget = dialog.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    QCOMPARE(widget->geometry(), geometry);
    // isEnabled() is also false under a disabled parent. The group boxes have rows of their own
    // that expect true, so a false here belongs to the button itself.
    QCOMPARE(widget->isEnabled(), enabled);
    QCOMPARE(textOf(widget), text);
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        QVERIFY2(!button->isChecked(), "the form checks no button");
}

void TestToolForm::windowAndLabelDetails()
{
    CToolBase base;
    QCOMPARE(base.objectName(), QString("CToolBase"));
    QCOMPARE(base.size(), QSize(432, 321));
    QVERIFY(base.okbutt->isDefault());
    QVERIFY(!base.cancelbutt->isDefault());
    QCOMPARE(base.winLabel->font().family(), QString("Courier New"));
    QCOMPARE(base.winLabel->font().pointSize(), 10);
    QVERIFY(!base.winLabel->font().bold());
    QCOMPARE(base.winLabel->frameShape(), QFrame::NoFrame);
    QCOMPARE(base.winLabel->alignment(), Qt::AlignCenter);
    QVERIFY(!base.kvbCheck->isEditable());

    // analyse() is not called, so these are the values a newly constructed dialog starts with.
    CToolDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("KVA Installation Information V1.5.0"));
    QCOMPARE(dialog.kvbCheck->currentIndex(), 0);
    QCOMPARE(dialog.hostType, core::Host::OemFileUnreadable);
    QVERIFY(dialog.target.isEmpty() && dialog.storedVersion.isEmpty() && dialog.programFiles.isEmpty());
    for (QAbstractButton *button : {dialog.kvabutt, dialog.kva66butt, dialog.kvbbutt, dialog.lxibutt})
        QVERIFY(!button->isChecked());
}

// Follows Qt's chain from qmb6butt and compares the names in order. The chain also holds widgets
// that cannot take the focus, so one slipping in between two expected names fails the test.
void TestToolForm::focusChain()
{
    CToolBase dialog;
    const QStringList expected{"qmb6butt", "qmb7butt", "simulbutt", "bsuitebutt", "vortanbutt", "nonebutt",
                               "kvabutt", "kva66butt", "kvbbutt", "cancelbutt", "okbutt"};
    QWidget *widget = dialog.qmb6butt;
    QStringList chain{widget->objectName()};
    // The chain is a ring without an end, so the expected length stops the walk: ten steps after
    // the first widget. What follows okbutt is not compared.
    while (chain.size() < expected.size()) {
        widget = widget->nextInFocusChain();
        chain << widget->objectName();
    }
    QCOMPARE(chain, expected);
}

void TestToolForm::connections_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("OK") << QString("okbutt") << QStringList{"okClicked"};
    QTest::newRow("SW Options") << QString("optionsbutt") << QStringList{"optionsClicked"};
    QTest::newRow("USB Stick") << QString("stickbutt") << QStringList{"usbClicked"};
    QTest::newRow("KVA") << QString("kvabutt") << QStringList{"kvaChecked(true)"};
    QTest::newRow("KVA66") << QString("kva66butt") << QStringList{"kva66Checked(true)"};
    QTest::newRow("KVB") << QString("kvbbutt") << QStringList{"kvbChecked(true)"};
    // The empty list requires that none of the recorded slots is called.
    QTest::newRow("LXI calls nothing") << QString("lxibutt") << QStringList();
}

// One click on a fresh form. No device is checked beforehand, so a device button reports only its
// own "true" and no other button's "false".
void TestToolForm::connections()
{
    QFETCH(QString, widget);
    QFETCH(QStringList, calls);
    RecordingToolBase dialog;
    dialog.findChild<QAbstractButton *>(widget)->click();
    QCOMPARE(dialog.calls, calls);
}

// Traces the exclusive device buttons: the first click records kvaChecked(true), the second adds
// kvaChecked(false) and then kvbChecked(true). The last two actions add nothing, which leaves
// three entries.
void TestToolForm::switchingDevicesCallsLoserThenWinner()
{
    RecordingToolBase dialog;
    dialog.kvabutt->click();
    dialog.kvbbutt->click();
    dialog.kvbbutt->click(); // the checked device radio stays checked and calls nothing
    // Selects the last item, k08; a change of the combo box must not reach a recorded slot either.
    dialog.kvbCheck->setCurrentIndex(2);
    QCOMPARE(dialog.calls, (QStringList{"kvaChecked(true)", "kvaChecked(false)", "kvbChecked(true)"}));
}

void TestToolForm::cancelRejectsWithoutSlot()
{
    RecordingToolBase dialog;
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.cancelbutt->click();
    // The signal is the real evidence: result() is 0, the value of Rejected, even before a dialog
    // has ended.
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.calls.isEmpty());
}

// Both clicks are needed: after the first alone, a button that stays checked when clicked again,
// as kvbbutt does above, would pass too.
void TestToolForm::lxiWorksAsOnOffSwitch()
{
    CToolBase dialog;
    dialog.lxibutt->click();
    QVERIFY(dialog.lxibutt->isChecked());
    dialog.lxibutt->click();
    QVERIFY(!dialog.lxibutt->isChecked());
}

// Supplies main() with the application object that widgets need. The include after it brings in
// the moc code, needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestToolForm)
#include "tst_toolform.moc"
