#pragma once

// A hive file edited the way regedit edits the registry: an import changes the lines of the
// keys and values it names and keeps every other line byte for byte (comments, values that
// cannot be read, sections of the other hive, spellings), so that nothing a person or another
// program wrote into the file is lost.

#include "platform/sim/regedit4.h"

#include <list>
#include <optional>
#include <string>
#include <vector>

namespace regedit4 {

class HiveDocument
{
public:
    // A hive that has no file yet.
    explicit HiveDocument(const std::string &rootName);
    // The text of a hive file; nullopt when it is no REGEDIT4 text.
    static std::optional<HiveDocument> fromText(const std::string &rootName, const std::string &text);
    // A copy would point into the original's lines; a move takes them along.
    HiveDocument(const HiveDocument &) = delete;
    HiveDocument &operator=(const HiveDocument &) = delete;
    HiveDocument(HiveDocument &&) = default;
    HiveDocument &operator=(HiveDocument &&) = default;

    // Applies the operations whose root is this hive's root: a changed value is rewritten
    // in its line, a new value ends its key's section, a new key's section ends the file, and
    // a removed key or value loses its own lines only.
    void apply(const std::vector<Operation> &operations);

    std::string text() const;

private:
    using LineList = std::list<Line>;

    HiveDocument(const std::string &rootName, const std::vector<Line> &lines,
                 std::vector<Operation> operations);

    void apply(const Operation &op);
    void setValue(const Operation &op);
    void removeValue(const Operation &op);
    void removeKey(const Operation &op);
    void appendKey(const std::string &key);
    // Puts a line before position and the operation it asks for (if any) into the content.
    void insertLine(LineList::iterator position, const std::string &text, std::optional<Operation> op);
    // Reads the whole text again: the lines, what they ask for, the content.
    void read(const std::vector<Line> &split, std::vector<Operation> parsed);

    std::string lineEnd; // as the file's first line ends
    // Lines are known by number: the operations and the content name them so. Lines read
    // from the text are numbered in order, new lines after them; the number of a removed line
    // is not used again.
    LineList lines;
    std::vector<LineList::iterator> numbered;
    std::vector<Operation> operations; // what the lines ask for
    Hive content;
};

} // namespace regedit4
