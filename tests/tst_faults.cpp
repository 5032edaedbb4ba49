// Faults of the machine around the tool: a stick that fails in the middle of a copy, an
// options folder that takes no new file.

#include "wizard/CSetupDialog.h"
#include "tool/CToolDialog.h"
#include "tests/support/hostfixture.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/smallmedium.h"
#include "tests/support/userchoices.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <utility>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString AppKey = "SOFTWARE\\Tarvik-Olm\\KVx Firmware";
const QString DeviceChanged = "warning|information|Installed simulated device was changed. Please run this tool again "
                              "in order to change simulated options.";

// While it lives, this thread meets file permissions as a user without administrator rights
// does, even when the tests run as root: the rights to pass over them are set aside.
class WithoutOverridingPermissions
{
public:
    WithoutOverridingPermissions()
    {
        syscall(SYS_capget, &header, saved);
        __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header, lowered);
    }
    ~WithoutOverridingPermissions() { syscall(SYS_capset, &header, saved); }
    WithoutOverridingPermissions(const WithoutOverridingPermissions &) = delete;
    WithoutOverridingPermissions &operator=(const WithoutOverridingPermissions &) = delete;

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2] = {};
};

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void stickPulledDuringCopy_data();
    void stickPulledDuringCopy();
};

void TestFaults::stickPulledDuringCopy_data()
{
    // "fill" the stick, "pull" it (its folder goes), or "shrink" the setup being copied
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("problem");
    QTest::newRow("stick full between two blocks") << "fill" << "destination stick is full. Please remove some files.";
    QTest::newRow("stick gone between two copies") << "pull" << "<stick>/autorun/vortan.exe cannot be created on the stick: ";
    // Not a full stick: the copy would not be the setup as it was opened.
    QTest::newRow("setup shrinks between two blocks")
        << "shrink" << "setup <folder>/tool.exe cannot be read: it changed while it was copied.";
}

void TestFaults::stickPulledDuringCopy()
{
    QFETCH(QString, fault);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    const QString stick = folder.filePath("stick");
    QDir().mkpath(stick);
    std::optional<SmallMedium> medium;
    if (fault == "fill") {
        medium.emplace(stick, "16m");
        if (!medium->mounted())
            QSKIP("mounting a small tmpfs is not allowed here, so a stick that fills cannot be simulated");
    }
    for (const char *name : {"tool.exe", "vortan.exe", "fw.exe"}) {
        QFile source(folder.filePath(name));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write(QByteArray(5242880 + 100000, 's')); // two blocks, so the fault comes between them
    }
    ModalAnswerer answerer;
    answerer.chooserAnswers = QStringList{stick};
    CSetupDialog wizard;
    wizard.toolLabel->setText(folder.filePath("tool.exe"));
    wizard.vortanLabel->setText(folder.filePath("vortan.exe"));
    wizard.firmwareLabel->setText(folder.filePath("fw.exe"));
    bool struck = false;
    connect(wizard.copyProgress, &QProgressBar::valueChanged, this, [&](int value) {
        if (value == 0 || std::exchange(struck, true))
            return;
        if (fault == "fill")
            medium->fill();
        else if (fault == "pull")
            QDir(stick).removeRecursively();
        else
            QFile::resize(folder.filePath("tool.exe"), 5242880 + 10);
    });
    QSignalSpy rejected(&wizard, &QDialog::rejected);
    wizard.createbutt->click();

    // The copy error is told and removals offered; nothing claims a ready stick, and the
    // wizard stays open for another try.
    QVERIFY(struck);
    const QStringList boxes = answerer.boxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith("critical|copy error|" + problem.replace("<stick>", stick).replace("<folder>", folder.path())), qPrintable(boxes.first()));
    QCOMPARE(answerer.seen.last().kind, QString("file"));
    QCOMPARE(rejected.count(), 0);
    QVERIFY(wizard.createbutt->isEnabled() && wizard.okbutt->isEnabled());
    // No partial copy and no script stay behind.
    QCOMPARE(QDir(stick + "/autorun").entryList(QDir::Files), QStringList());
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
