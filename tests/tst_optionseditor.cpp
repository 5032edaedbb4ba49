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

// The path as the program under test names it. Tests hand it to host.writeFile() and
// host.readFile() as it stands, and go through host.local() where Qt's own file classes need the
// real place on disk.
const QString Installed = "c:\\KVA\\Config\\installedOptions.txt";

} // namespace

// Drives the options editor through the tool dialog as a user would. A test prepares the simulated
// host's file, sets an onDialog handler on the ModalAnswerer and then clicks optionsbutt; the
// handler plays the user while the editor is open, so it has to be in place before the click. What
// the handler captured, the boxes shown and the bytes on disk are compared once the click has
// returned. After a refused save the editor opens again and the handler is called a second time,
// which is why several handlers count their calls.
class TestOptionsEditor : public QObject
{
    Q_OBJECT

private slots:
    void editAndClose_data();
    void editAndClose();
    void editorWindow();
    void failedSaveKeepsFileAndText_data();
    void failedSaveKeepsFileAndText();
    void saveReplacesALinkNotWhatItLeadsTo();
    void readOnlyFileIsNotReplaced();
    void textTheFileCannotHoldIsNotSaved_data();
    void textTheFileCannotHoldIsNotSaved();
    void unreadableFileIsLeftAlone_data();
    void unreadableFileIsLeftAlone();
};

// Each row gives the bytes on disk before and after, and the text the editor shows before anything
// is typed. "shown" therefore checks the reading and "after" the writing.
void TestOptionsEditor::editAndClose_data()
{
    QTest::addColumn<QByteArray>("before"); // "<none>": no file
    QTest::addColumn<QString>("typed");     // appended to the text, as a user types it
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("after");  // "<none>": no file
    QTest::addColumn<QString>("shown");

    // The typed text really is in the editor when Cancel is pressed, so the row fails if leaving
    // by Cancel still saved it.
    QTest::newRow("Cancel leaves the file") << QByteArray("a\nb\n") << "typed" << "Cancel" << QByteArray("a\nb\n") << "a\nb\n";
    // The editor knows one kind of line break only: text left as it was is not written back.
    // (The shown text comes from toPlainText(), which shows a no-break space as a space.)
    QTest::newRow("OK without a change leaves the bytes") << QByteArray("a\xA0" "b\rc\r\nd\n") << "" << "OK"
                                                          << QByteArray("a\xA0" "b\rc\r\nd\n") << "a b\nc\nd\n";
    // The lone LF and the lone CR are both shown as a line break. With "d" at the end the text is
    // "a\nb\ncd", and since it changed, both breaks are written as CR LF.
    QTest::newRow("OK after an edit writes CR LF") << QByteArray("a\nb\rc") << "d" << "OK" << QByteArray("a\r\nb\r\ncd")
                                                   << "a\nb\nc";
    // The byte A0 comes back although toPlainText() turns it into a space, so the saved text
    // cannot be taken from toPlainText(). The literal is split because "b" is a hex digit and
    // would otherwise be read as part of the escape.
    QTest::newRow("a no-break space survives an edit") << QByteArray("a\xA0" "b") << "c" << "OK" << QByteArray("a\xA0" "bc")
                                                       << "a b";
    QTest::newRow("CR LF reads as one line break") << QByteArray("a\r\nb\r\n") << "c" << "OK" << QByteArray("a\r\nb\r\nc")
                                                    << "a\nb\n";
    // The typed ß and ÿ become the single bytes DF and FF, the latter being the last character
    // Latin-1 has.
    QTest::newRow("Latin-1 both ways") << QByteArray("\xE4\xF6\n") << QString::fromUtf8("ßÿ") << "OK"
                                       << QByteArray("\xE4\xF6\r\n\xDF\xFF") << QString::fromUtf8("äö\n");
    // A byte the editor draws as nothing but a NUL is a character of the text all the same.
    QTest::newRow("control bytes are kept")
        << QByteArray("a\x01\x1A\x7F\x80\x9F\n") << "b"
        << "OK" << QByteArray("a\x01\x1A\x7F\x80\x9F\r\nb") << QString::fromLatin1("a\x01\x1A\x7F\x80\x9F\n");
    // A missing file opens as an empty text. Here OK without a change does create the file, with
    // no bytes in it, unlike the row where an existing file is left unwritten.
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
    // The folder is made even for rows without a file, so that the entry count at the end has a
    // folder to look into.
    QDir().mkpath(host.local("c:\\KVA\\Config"));
    if (before != "<none>")
        host.writeFile(Installed, before);

    ModalAnswerer answerer;
    QString text;
    // The text is taken before the typing, so it shows what was read from the file and nothing of
    // the edit.
    answerer.onDialog = [&](QDialog *editor) {
        auto *edit = editor->findChild<QTextEdit *>();
        text = edit->toPlainText();
        // insertPlainText() puts text in at the cursor, so the cursor goes to the end first;
        // otherwise "typed" could land in front of the file's text.
        edit->moveCursor(QTextCursor::End);
        edit->insertPlainText(typed);
        for (QPushButton *push : editor->findChildren<QPushButton *>())
            if (push->text() == button)
                push->click();
    };
    CToolDialog dialog;
    // click() runs the button's slot directly and comes back after the editor has been answered,
    // so "text" is filled in below.
    dialog.optionsbutt->click();

    QCOMPARE(text, shown);
    QCOMPARE(host.exists(Installed) ? host.readFile(Installed) : QByteArray("<none>"), after);
    QCOMPARE(answerer.boxes(), QStringList());
    // count() includes "." and "..": 2 is a folder with nothing in it, 3 one that holds just the
    // options file.
    QCOMPARE(QDir(host.local("c:\\KVA\\Config")).count(), uint(after == "<none>" ? 2 : 3)); // no temporary file left
}

// Checks the window itself from inside the handler, as the editor exists only while the click is
// running. Leaving it by reject() must not mark the device as changed.
void TestOptionsEditor::editorWindow()
{
    HostFixture host;
    // One line of 400 characters is far wider than the 800 pixel window, so with wrapping off the
    // horizontal scroll bar must get a range.
    host.writeFile(Installed, QByteArray(400, 'w') + "\n");
    ModalAnswerer answerer;
    // A QVERIFY or QCOMPARE that fails in the handler returns from the lambda only, and a handler
    // that is not called checks nothing. The flag is set after the last check, so the test passes
    // only when all of them were reached.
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
        QCOMPARE(buttons->count(), 2);
        // Cancel stands before OK. Other tests take Cancel as the first and OK as the last button
        // of findChildren(), which goes by the order of the child objects, so a further button in
        // the editor would upset them as well.
        auto *cancel = qobject_cast<QPushButton *>(buttons->itemAt(0)->widget());
        auto *ok = qobject_cast<QPushButton *>(buttons->itemAt(1)->widget());
        QCOMPARE(cancel->text(), QString("Cancel"));
        QCOMPARE(ok->text(), QString("OK"));
        checked = true;
        editor->reject();
    };
    dialog.optionsbutt->click();
    QVERIFY(checked);
    QVERIFY(!dialog.deviceChanged);
}

// The text saved in this test is 8192 bytes long, so the room given back has to stay below that
// for the save to fail. With 4096 bytes about half of it fits.
void TestOptionsEditor::failedSaveKeepsFileAndText_data()
{
    QTest::addColumn<qint64>("room"); // what the full disk is given back before the save
    QTest::newRow("a full disk") << qint64(0);
    // The first write takes what fits and stops short: the one after it meets the full disk.
    QTest::newRow("a disk with room for part of the text") << qint64(4096);
}

// Saves to a full file system and expects the old file whole, no partial file beside it, one
// warning, and the editor back with the edited text.
void TestOptionsEditor::failedSaveKeepsFileAndText()
{
    QFETCH(qint64, room);
    HostFixture host;
    const QString config = host.local("c:\\KVA\\Config");
    // The small file system is mounted at the options folder itself, so the save meets the full
    // disk there. It has to be mounted before the file is written, or the mount would hide the
    // file.
    SmallMedium disk(config, "64k");
    if (!disk.mounted())
        QSKIP("mounting a small tmpfs is not allowed here, so a full disk cannot be simulated");
    // The old file is written before the disk is filled; afterwards there would be no space for
    // it.
    host.writeFile(Installed, "old\n");
    disk.fill();
    QFile filler(config + "/filler");
    // Shortening the filler by "room" bytes gives back that much space. With 0 its size stays the
    // same and the disk stays full.
    QVERIFY(filler.resize(filler.size() - room));

    ModalAnswerer answerer;
    int opened = 0;
    QString secondText;
    // The first call replaces the text and presses OK. The second call is the editor coming back
    // after the warning: it notes the text and presses Cancel, since another OK would fail again
    // and reopen the editor.
    answerer.onDialog = [&](QDialog *editor) {
        auto *edit = editor->findChild<QTextEdit *>();
        if (++opened == 1) {
            edit->setPlainText(QString(8192, 'n'));
            editor->findChildren<QPushButton *>().last()->click(); // OK
        } else {
            secondText = edit->toPlainText();
            editor->findChildren<QPushButton *>().first()->click(); // Cancel
        }
    };
    CToolDialog dialog;
    dialog.optionsbutt->click();
    // The file and the folder listing are read before the unmount, because what is on a tmpfs is
    // gone with it. The comparisons wait until after it, as a failing one leaves the function at
    // once.
    const QByteArray left = host.readFile(Installed);
    const QStringList leftover = QDir(config).entryList(QDir::Files | QDir::Hidden);
    disk.unmount();

    QCOMPARE(left, QByteArray("old\n"));
    // Hidden files are listed too, so a temporary file whose name starts with a dot would be
    // noticed. The list is sorted by name, which puts the filler first.
    QCOMPARE(leftover, (QStringList{"filler", "installedOptions.txt"}));
    QCOMPARE(opened, 2);
    QCOMPARE(secondText, QString(8192, 'n')); // the edit is not lost
    QCOMPARE(answerer.boxes().size(), 1);
    QVERIFY(answerer.boxes().first().startsWith("warning|warning|The installed options could not be saved"));
    // The system's own reason stands after the path, on a line of its own.
    QVERIFY2(answerer.boxes().first().endsWith(":\nNo space left on device"), qPrintable(answerer.boxes().first()));
}

// A link in the file's place is read through as any reader does, but the save goes to the file
// of the options' folder: never over what the link leads to.
void TestOptionsEditor::saveReplacesALinkNotWhatItLeadsTo()
{
    HostFixture host;
    // The link's target lies outside the options folder, so a save that followed the link would
    // change a file elsewhere and leave the folder looking untouched.
    const QString config = host.local("c:\\KVA\\Config"), elsewhere = host.root() + "/elsewhere.txt";
    QVERIFY(QDir().mkpath(config));
    QFile target(elsewhere);
    QVERIFY(target.open(QIODevice::WriteOnly) && target.write("a\n") == 2);
    target.close();
    QVERIFY(QFile::link(elsewhere, host.local(Installed)));

    ModalAnswerer answerer;
    answerer.onDialog = [&](QDialog *editor) {
        auto *edit = editor->findChild<QTextEdit *>();
        edit->moveCursor(QTextCursor::End);
        edit->insertPlainText("b");
        editor->findChildren<QPushButton *>().last()->click(); // OK
    };
    CToolDialog dialog;
    dialog.optionsbutt->click();

    QCOMPARE(answerer.boxes(), QStringList());
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), QByteArray("a\n"));
    // After the save the options path must be a plain file of its own. It holds the text read
    // through the link plus the typed "b", with the LF written as CR LF because the text changed.
    QVERIFY(!QFileInfo(host.local(Installed)).isSymLink());
    QCOMPARE(host.readFile(Installed), QByteArray("a\r\nb"));
    // QDir::System adds entries such as FIFOs and broken links to the list, so these cannot stay
    // behind unnoticed either.
    QCOMPARE(QDir(config).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"installedOptions.txt"});
}

// A file its owner made read-only stays so, although its folder would take a new file in its
// place: Windows replaces no read-only file.
void TestOptionsEditor::readOnlyFileIsNotReplaced()
{
    HostFixture host;
    host.writeFile(Installed, "old\n");
    const QString file = host.local(Installed);
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
    ModalAnswerer answerer;
    int opened = 0;
    answerer.onDialog = [&](QDialog *editor) { // OK after an edit, then Cancel
        // The text is put in on both calls, but the second call ends in Cancel, which drops it.
        editor->findChild<QTextEdit *>()->insertPlainText("new");
        (++opened == 1 ? editor->findChildren<QPushButton *>().last() : editor->findChildren<QPushButton *>().first())
            ->click();
    };
    {
        // Root may write regardless of permission bits, which would make the read-only file no
        // obstacle. The guard covers the whole life of the dialog and ends with this block.
        WithoutOverridingPermissions user;
        CToolDialog dialog;
        dialog.optionsbutt->click();
    }
    // Write permission is given back before the comparisons, since a failing one returns from the
    // function at once.
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    QCOMPARE(host.readFile(Installed), QByteArray("old\n"));
    QCOMPARE(QDir(host.local("c:\\KVA\\Config")).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"installedOptions.txt"});
    QCOMPARE(answerer.boxes(), QStringList{"warning|warning|The installed options could not be saved to "
                                           "c:\\KVA\\Config\\installedOptions.txt:\nPermission denied"});
}

void TestOptionsEditor::textTheFileCannotHoldIsNotSaved_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason"); // what the box says after the path
    // Builds the whole expected reason around the list of named characters, so a row spells out
    // only that list.
    const auto none = [](const QString &named) {
        return "the file holds one byte per character (Latin-1), and there is none for " + named
               + ": replace or remove them, or press Cancel to keep the file as it is";
    };
    // The letters and hyphens are in Latin-1 and are not named; just the two characters without a
    // byte are.
    QTest::newRow("euro and omega") << QString::fromUtf8("OPT-€-Ω")
                                    << none(QString::fromUtf8("€ (U+20AC), Ω (U+03A9)"));
    // Ω occurs twice and is named once, at its first place. The ä between is left out, as Latin-1
    // has it as E4.
    QTest::newRow("each once, in order") << QString::fromUtf8("ΩäΩ€")
                                         << none(QString::fromUtf8("Ω (U+03A9), € (U+20AC)"));
    // The four UTF-8 bytes are U+1F600, which a QString holds as two UTF-16 units. The message
    // must name the one character, not two halves.
    QTest::newRow("beyond the BMP: one character")
        << QString::fromUtf8("\xF0\x9F\x98\x80") << none(QString::fromUtf8("\xF0\x9F\x98\x80 (U+1F600)"));
    // The text runs from α to λ, eleven letters. The first ten are named and λ is the "1 more".
    QTest::newRow("ten named, the others counted")
        << QString::fromUtf8("αβγδεζηθικλ")
        << none(QString::fromUtf8("α (U+03B1), β (U+03B2), γ (U+03B3), δ (U+03B4), ε (U+03B5), ζ (U+03B6), η (U+03B7), "
                                  "θ (U+03B8), ι (U+03B9), κ (U+03BA) and 1 more"));
    // Latin-1 holds it, but the editor would not open the file again.
    QTest::newRow("a pasted NUL") << QString("x\ny") + QChar(0)
                                  << "line 3 holds a NUL character, which the editor cannot show: remove it, "
                                     "or press Cancel to keep the file as it is";
}

// Text the file cannot hold as the editor shows it: OK says so and keeps the editor open with
// the text, and the file as it was.
void TestOptionsEditor::textTheFileCannotHoldIsNotSaved()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    HostFixture host;
    host.writeFile(Installed, "OPT-A\r\n");

    ModalAnswerer answerer;
    int opened = 0;
    QString secondText;
    answerer.onDialog = [&](QDialog *editor) {
        auto *edit = editor->findChild<QTextEdit *>();
        if (++opened == 1) {
            edit->moveCursor(QTextCursor::End);
            edit->insertPlainText(typed);
            editor->findChildren<QPushButton *>().last()->click(); // OK
        } else {
            secondText = edit->toPlainText();
            editor->findChildren<QPushButton *>().first()->click(); // Cancel
        }
    };
    CToolDialog dialog;
    dialog.optionsbutt->click();

    QCOMPARE(host.readFile(Installed), QByteArray("OPT-A\r\n"));
    QCOMPARE(opened, 2);
    // The refused text comes back whole, the characters without a byte included, so the user can
    // correct it.
    QCOMPARE(secondText, "OPT-A\n" + typed);
    QCOMPARE(answerer.boxes(),
             QStringList{"warning|warning|The installed options could not be saved to " + Installed + ":\n" + reason});
}

void TestOptionsEditor::unreadableFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("content"); // for the fault "content"
    QTest::addColumn<QString>("reason");     // what the box says after the path
    // Only "folder" and "content" are compared by name in the test; this fault takes the remaining
    // branch, which removes the read permission.
    QTest::newRow("no read permission") << "write-only file" << QByteArray() << "Permission denied";
    QTest::newRow("a folder in the file's place") << "folder" << QByteArray() << "it is not a file";
    // What the editor cannot show as the file holds it.
    QTest::newRow("a NUL byte") << "content" << QByteArray("OPT-A\r\nOPT-B\0\r\nOPT-C\r\nOPT-D\r\n", 29)
                                << "line 2 holds a NUL byte, which the editor cannot show";
    QTest::newRow("a NUL after lone CRs")
        << "content" << QByteArray("a\rb\r\0", 5) << "line 3 holds a NUL byte, which the editor cannot show";
    QTest::newRow("UTF-16 with a byte-order mark")
        << "content" << QByteArray("\xFF\xFEO\0P\0T\0\r\0\n\0", 12)
        << "it is UTF-16 text (it begins with a byte-order mark), and the editor shows 8-bit text only";
    QTest::newRow("UTF-8 with a byte-order mark")
        << "content" << QByteArray("\xEF\xBB\xBFOPT-\xE2\x82\xAC\r\n")
        << "it is UTF-8 text (it begins with a byte-order mark), and the editor shows 8-bit text only";
}

// An unreadable file must not open as an empty editor, because OK would then replace it with
// nothing. The test expects one box, no editor, and an unchanged folder.
void TestOptionsEditor::unreadableFileIsLeftAlone()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    HostFixture host;
    const QString config = host.local("c:\\KVA\\Config"), file = host.local(Installed);
    if (fault == "folder") {
        // The folder gets a subfolder, so that removing or replacing it would show in the tree
        // compared later.
        QVERIFY(QDir().mkpath(file + "/kept"));
    } else if (fault == "content") {
        host.writeFile(Installed, content);
    } else {
        host.writeFile(Installed, "old\n");
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
    }
    const QStringList before = fileTree(config);

    ModalAnswerer answerer;
    int editorOpened = 0;
    // The handler is not expected to run. It is there so that an editor opened by mistake is
    // answered and shows up in the count and the folder tree.
    answerer.onDialog = [&](QDialog *editor) { // OK, by a user who did not see that it is empty; then Cancel
        const QList<QPushButton *> buttons = editor->findChildren<QPushButton *>();
        (++editorOpened == 1 ? buttons.last() : buttons.first())->click();
    };
    {
        WithoutOverridingPermissions user;
        CToolDialog dialog;
        dialog.optionsbutt->click();
    }

    QCOMPARE(fileTree(config), before);
    QCOMPARE(editorOpened, 0);
    const QStringList boxes = answerer.boxes();
    QCOMPARE(boxes.size(), 1);
    // The two line breaks at the end mean that more text follows the reason. That text is not
    // compared, hence startsWith() below.
    const QString told = "warning|warning|The installed options could not be read from "
                         "c:\\KVA\\Config\\installedOptions.txt:\n" + reason + "\n\n";
    QVERIFY2(boxes.first().startsWith(told), qPrintable(boxes.first()));
    QVERIFY(!answerer.seen.first().hasParent);
}

QTEST_MAIN(TestOptionsEditor)
#include "tst_optionseditor.moc"
