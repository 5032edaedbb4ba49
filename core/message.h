#pragma once

#include <QString>

#include <functional>

namespace core {

// A box the user is to be shown, as data: the core decides what to tell, the dialogs show it as
// it stands (a message box with one OK button and this icon, title and text).
struct Message
{
    enum class Kind { Information, Warning, Critical };
    Kind kind;
    QString title;
    QString text;
};

// Where the core sends each message at the moment the user is to read it: before the next step
// of the work, as the box it becomes holds that step until the user has pressed OK.
using Tell = std::function<void(const Message &)>;

// The kind as a word: "information", "warning", "critical".
inline const char *kindName(Message::Kind kind)
{
    switch (kind) {
    case Message::Kind::Information: return "information";
    case Message::Kind::Warning: return "warning";
    case Message::Kind::Critical: return "critical";
    }
    return "";
}

} // namespace core
