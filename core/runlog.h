#pragma once

// The log of a run: what it was asked, what it found and decided, every message it told and how
// it ended, each line with its time, so that a script or a technician can read the outcome of
// any run afterwards. Text for Notepad on Windows XP: UTF-8 with a byte-order mark, CR LF.

#include <QString>

namespace core {

namespace runlog {

// Opens the run's log: the file at path, appended to, when one is given; else a new file in the
// temporary folder, named "kvxtool-" + local date and time + a number that makes it new + ".log".
// The run's part starts with a header line. A log that cannot be written is said once on
// standard error; the run goes on without it.
void open(const QString &path);
// Adds an entry with its time; the lines of a text of several follow under it, indented.
void note(const QString &entry);
// While on, every entry is also printed on standard output as it stands, without its time.
void echoToStandardOutput(bool on);
// Ends the log; what is noted afterwards is dropped.
void close();
// The log's file while it is written, else an empty string.
QString path();

// Text from outside (an argument, a line of a file) in quotes, its quotes and control characters
// written as escapes, so that a line break, a tab or a quote in it shows as what it is.
QString quoted(const QString &text);

} // namespace runlog

} // namespace core
