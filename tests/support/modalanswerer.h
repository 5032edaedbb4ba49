#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// What a modal window showed: a message box ("warning", "critical", "information"), a file
// chooser ("file", "directory") or another dialog ("dialog").
struct SeenWindow
{
    QString kind;
    QString title;
    QString text;       // message text; a chooser's folder
    bool hasParent = false;
    bool resolvesLinks = false; // a chooser that gives a chosen link's target, not the link
};

// Answers modal windows as a user would, from a timer: message boxes with their first
// button, file choosers from a list of answers (an empty answer cancels), other dialogs with
// a handler (rejected when there is none). Records everything it saw.
class ModalAnswerer : public QObject
{
public:
    ModalAnswerer();

    QStringList chooserAnswers;
    std::function<void(QDialog *)> onDialog;
    // Called with every modal window once it shows, before it is answered.
    std::function<void(QWidget *)> onSight;
    QList<SeenWindow> seen;

    // The message boxes seen, as "kind|title|text" lines.
    QStringList boxes() const;

private:
    void answer();

    QTimer timer;
};
