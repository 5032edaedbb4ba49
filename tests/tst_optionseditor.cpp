// "SW Options...": the installed-options file in a plain text editor.

#include "tool/CToolDialog.h"
#include "tests/support/hostfixture.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/filetree.h"
#include "tests/support/smallmedium.h"
#include "tests/support/withoutoverridingpermissions.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The path as the tool spells it; host.local() gives the one to open on the test machine.
const QString Installed = "c:\\KVA\\Config\\installedOptions.txt";

} // namespace

// The tests press the dialog's options button and act as the user inside the editor through
// ModalAnswerer's onDialog callback. The callback is set before the click, because the editor is
// modal and the click returns only after it has closed. What remains on disk and which boxes
// appeared are checked afterwards.
class TestOptionsEditor : public QObject
{
    Q_OBJECT

private slots:
    void editAndClose_data();
    void editAndClose();
    void editorWindow();
    void failedSaveKeepsFileAndText();
    void unreadableFileIsLeftAlone_data();
    void unreadableFileIsLeftAlone();
};

// Each row gives the file before, the text typed at the end, the button pressed and the file
// after. Once the text is edited, all line breaks are written as CR LF: "a", LF, "b", CR, "c" with
// "d" typed becomes three lines ending in "cd".
void TestOptionsEditor::editAndClose_data()
{
    QTest::addColumn<QByteArray>("before"); // "<none>": no file
    QTest::addColumn<QString>("typed");     // appended to the text, as a user types it
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("after");  // "<none>": no file
    QTest::addColumn<QString>("shown");

    QTest::newRow("Cancel leaves the file") << QByteArray("a\nb\n") << "typed" << "Cancel" << QByteArray("a\nb\n") << "a\nb\n";
    // The editor knows one kind of line break only: text left as it was is not written back.
    // (The shown text comes from toPlainText(), which shows a no-break space as a space.)
    QTest::newRow("OK without a change leaves the bytes") << QByteArray("a\xA0" "b\rc\r\nd\n") << "" << "OK"
                                                          << QByteArray("a\xA0" "b\rc\r\nd\n") << "a b\nc\nd\n";
    QTest::newRow("OK after an edit writes CR LF") << QByteArray("a\nb\rc") << "d" << "OK" << QByteArray("a\r\nb\r\ncd")
                                                   << "a\nb\nc";
    // The literal is split after \xA0 because a hex escape takes in every hex digit that follows,
    // and b is one.
    QTest::newRow("a no-break space survives an edit") << QByteArray("a\xA0" "b") << "c" << "OK" << QByteArray("a\xA0" "bc")
                                                       << "a b";
    QTest::newRow("CR LF reads as one line break") << QByteArray("a\r\nb\r\n") << "c" << "OK" << QByteArray("a\r\nb\r\nc")
                                                    << "a\nb\n";
    // The euro sign has no Latin-1 code, so it is saved as one question mark, while the two
    // umlauts keep their single bytes.
    QTest::newRow("Latin-1 both ways, the rest as ?") << QByteArray("\xE4\xF6\n") << QString::fromUtf8("€x") << "OK"
                                                       << QByteArray("\xE4\xF6\r\n?x") << QString::fromUtf8("äö\n");
    // An unchanged text is normally not written back, but with no file there OK still creates one,
    // of zero bytes.
    QTest::newRow("OK on an empty editor makes an empty file") << QByteArray("<none>") << "" << "OK" << QByteArray("") << "";
    QTest::newRow("missing file, Cancel creates nothing") << QByteArray("<none>") << "x" << "Cancel" << QByteArray("<none>") << "";
}

void TestOptionsEditor::editAndClose()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QByteArray, after);
    QFETCH(QString, shown);
    HostFixture host;
    // The folder is made here because the rows without a file write nothing that would create it.
    QDir().mkpath(host.local("c:\\KVA\\Config"));
    if (before != "<none>")
        host.writeFile(Installed, before);

    ModalAnswerer answerer;
    QString text;
    answerer.onDialog = [&](QDialog *editor) {
        auto *edit = editor->findChild<QTextEdit *>();
        // Read before anything is typed, so it holds what the editor showed on opening.
        text = edit->toPlainText();
        // insertPlainText() inserts at the cursor, so it is moved to the end first to append the
        // typed text.
        edit->moveCursor(QTextCursor::End);
        edit->insertPlainText(typed);
        for (QPushButton *push : editor->findChildren<QPushButton *>())
            if (push->text() == button)
                push->click();
    };
    CToolDialog dialog;
    dialog.optionsbutt->click();

    QCOMPARE(text, shown);
    QCOMPARE(host.exists(Installed) ? host.readFile(Installed) : QByteArray("<none>"), after);
    QCOMPARE(answerer.boxes(), QStringList());
    // count() includes the entries "." and "..", so 2 means an empty folder and 3 the options file
    // alone.
    QCOMPARE(QDir(host.local("c:\\KVA\\Config")).count(), uint(after == "<none>" ? 2 : 3)); // no temporary file left
}

void TestOptionsEditor::editorWindow()
{
    HostFixture host;
    // One line of 400 letters is far wider than the 800-pixel window, which gives the horizontal
    // scroll bar a range.
    host.writeFile(Installed, QByteArray(400, 'w') + "\n");
    ModalAnswerer answerer;
    // A failing check inside the callback leaves only the callback, and the callback might not run
    // at all. The flag, set after the last check in there, lets the test itself see both.
    bool checked = false;
    CToolDialog dialog;
    answerer.onDialog = [&](QDialog *editor) {
        QCOMPARE(editor->parentWidget(), &dialog);
        QCOMPARE(editor->size(), QSize(800, 600));
        auto *layout = qobject_cast<QVBoxLayout *>(editor->layout());
        QVERIFY(layout);
        auto *edit = qobject_cast<QTextEdit *>(layout->itemAt(0)->widget());
        QVERIFY(edit);
        QCOMPARE(edit->lineWrapMode(), QTextEdit::NoWrap);
        QCOMPARE(edit->font().family(), QString("Courier"));
        QCOMPARE(edit->font().pointSize(), 10);
        QVERIFY(edit->horizontalScrollBar()->maximum() > 0); // long lines scroll sideways
        auto *buttons = qobject_cast<QHBoxLayout *>(layout->itemAt(1)->layout());
        QVERIFY(buttons);
        // A layout also counts spacers, so 2 means that nothing but Cancel and OK is in the row.
        QCOMPARE(buttons->count(), 2);
        auto *cancel = qobject_cast<QPushButton *>(buttons->itemAt(0)->widget());
        auto *ok = qobject_cast<QPushButton *>(buttons->itemAt(1)->widget());
        QCOMPARE(cancel->text(), QString("Cancel"));
        QCOMPARE(ok->text(), QString("OK"));
        checked = true;
        editor->reject();
    };
    dialog.optionsbutt->click();
    QVERIFY(checked);
    // Looking at the options is not a change of device and must not set off what follows one.
    QVERIFY(!dialog.deviceChanged);
}

// A failed save has to keep the old file and also the user's text: the editor comes up a second
// time with the edit in it. The callback therefore runs twice, first saving a text too big for the
// full disk, then noting what is shown and cancelling, as another OK would only fail again.
void TestOptionsEditor::failedSaveKeepsFileAndText()
{
    HostFixture host;
    const QString config = host.local("c:\\KVA\\Config");
    SmallMedium disk(config, "64k");
    if (!disk.mounted())
        QSKIP("mounting a small tmpfs is not allowed here, so a full disk cannot be simulated");
    host.writeFile(Installed, "old\n");
    // Filled only after the old file is in place, since there would be no room to create it later.
    disk.fill();

    ModalAnswerer answerer;
    int opened = 0;
    QString secondText;
    answerer.onDialog = [&](QDialog *editor) {
        auto *edit = editor->findChild<QTextEdit *>();
        if (++opened == 1) {
            // 8192 characters take 8192 bytes in Latin-1, far more than the 4 bytes of the old
            // file.
            edit->setPlainText(QString(8192, 'n'));
            // The buttons are found in the order Cancel, OK, so last() saves and first() gives up.
            editor->findChildren<QPushButton *>().last()->click(); // OK
        } else {
            secondText = edit->toPlainText();
            editor->findChildren<QPushButton *>().first()->click(); // Cancel
        }
    };
    CToolDialog dialog;
    dialog.optionsbutt->click();
    // The file and the listing are read before unmounting, because the content of a tmpfs is gone
    // with its mount.
    const QByteArray left = host.readFile(Installed);
    const QStringList leftover = QDir(config).entryList(QDir::Files | QDir::Hidden);
    disk.unmount();

    QCOMPARE(left, QByteArray("old\n"));
    // The listing is sorted by name and includes hidden files, so a half-written temporary file
    // would show up in it.
    QCOMPARE(leftover, (QStringList{"filler", "installedOptions.txt"}));
    QCOMPARE(opened, 2);
    QCOMPARE(secondText, QString(8192, 'n')); // the edit is not lost
    QCOMPARE(answerer.boxes().size(), 1);
    QVERIFY(answerer.boxes().first().startsWith("warning|warning|The installed options could not be saved"));
}

void TestOptionsEditor::unreadableFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason"); // what the box says after the path
    QTest::newRow("no read permission") << "write-only file" << "Permission denied";
    QTest::newRow("a folder in the file's place") << "folder" << "It is not a file.";
}

// If the file cannot be read, no editor may open: it would look empty, and pressing OK would
// replace options the user never saw. One box tells the reason instead.
void TestOptionsEditor::unreadableFileIsLeftAlone()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    HostFixture host;
    const QString config = host.local("c:\\KVA\\Config"), file = host.local(Installed);
    if (fault == "folder") {
        // The inner folder keeps the outer one from being empty, so removing or replacing it would
        // show in the tree.
        QVERIFY(QDir().mkpath(file + "/kept"));
    } else {
        host.writeFile(Installed, "old\n");
        // Permissions are changed after writing; the file can then be written but not read, so an
        // attempt to save would succeed and be noticed.
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
    }
    const QStringList before = fileTree(config);

    ModalAnswerer answerer;
    int editorOpened = 0;
    // It is expected never to run. Should an editor open, OK leaves a trace in the file tree and
    // Cancel ends a second round, so the test finishes and fails at its checks.
    answerer.onDialog = [&](QDialog *editor) { // OK, by a user who did not see that it is empty; then Cancel
        const QList<QPushButton *> buttons = editor->findChildren<QPushButton *>();
        (++editorOpened == 1 ? buttons.last() : buttons.first())->click();
    };
    {
        // Covers both the creation of the dialog and the click, and ends with the block before the
        // tree is read again.
        WithoutOverridingPermissions user;
        CToolDialog dialog;
        dialog.optionsbutt->click();
    }

    QCOMPARE(fileTree(config), before);
    QCOMPARE(editorOpened, 0);
    const QStringList boxes = answerer.boxes();
    QCOMPARE(boxes.size(), 1);
    // The blank line after the reason belongs to the expected text; what the box says beyond it is
    // left open.
    const QString told = "warning|warning|The installed options could not be read from "
                         "c:\\KVA\\Config\\installedOptions.txt:\n" + reason + "\n\n";
    QVERIFY2(boxes.first().startsWith(told), qPrintable(boxes.first()));
    QVERIFY(!answerer.seen.first().hasParent);
}

QTEST_MAIN(TestOptionsEditor)
#include "tst_optionseditor.moc"
