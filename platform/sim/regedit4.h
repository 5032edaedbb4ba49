#pragma once

// REGEDIT4 text as regedit reads it, and the simulated hives built from it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace regedit4 {

// One line as regedit reads it: a line of the text with the lines that a trailing backslash
// joins to it.
struct Line
{
    std::string raw;  // its bytes in the text, line ends included
    std::string text; // what is read: leading blanks dropped, joined lines appended, no line end
};

// Splits at CR, LF or CR LF; the raw lines put together give the text back byte for byte.
std::vector<Line> splitLines(const std::string &text);

// A key's path below the root, single backslashes. The operations of one key line share it:
// a long path is held once, however many values follow it.
class KeyPath
{
public:
    KeyPath() : path(std::make_shared<const std::string>()) {}
    KeyPath(std::string text) : path(std::make_shared<const std::string>(std::move(text))) {}
    operator const std::string &() const { return *path; }
    const std::string &text() const { return *path; }
    // The same path object, as the operations of one key line hold it.
    bool isShared(const KeyPath &other) const { return path == other.path; }

private:
    std::shared_ptr<const std::string> path;
};

// One change a REGEDIT4 file asks for.
struct Operation
{
    enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = CreateKey;
    std::string root; // "HKEY_LOCAL_MACHINE", as written in the file
    KeyPath key;
    std::string name; // value name, unescaped; empty for the default value "@"
    std::string data; // the value's data as written after "=" ("\"text\"", "dword:...", "hex:...")
    std::size_t line = 0; // the index of the line that asks for it
};

// Parses a REGEDIT4 text; nullopt when its first line is not "REGEDIT4". Malformed value
// lines are skipped, the rest still counts.
std::optional<std::vector<Operation>> parse(const std::vector<Line> &lines);
std::optional<std::vector<Operation>> parse(const std::string &text);

// The line that sets a value, as a REGEDIT4 file writes it (no line end).
std::string valueLine(const std::string &name, const std::string &data);

// Case-insensitive comparison key for key and value names, as Windows compares them.
std::string foldCase(std::string text);

// One hive: keys with their values, names compared case-insensitively, spelling kept.
class Hive
{
public:
    explicit Hive(std::string rootName);

    const std::string &rootName() const { return root; }

    // Applies the operations whose root is this hive's root; others are ignored. A key is
    // created with every key above it, as regedit creates them.
    void apply(const std::vector<Operation> &operations);

    bool hasKey(const std::string &key) const;
    // The raw data of a value, as it stands after "=" in a REGEDIT4 file.
    std::optional<std::string> rawValue(const std::string &key, const std::string &name) const;
    std::optional<std::string> stringValue(const std::string &key, const std::string &name) const;
    // A REG_DWORD: "dword:" or four little-endian bytes "hex(4):".
    std::optional<std::uint32_t> dwordValue(const std::string &key, const std::string &name) const;

    // Where the text the hive was read from holds a value: the line that set it.
    std::optional<std::size_t> valueLine(const std::string &key, const std::string &name) const;
    // The last line that opened the key since it was last created; nullopt when only lines
    // of its subkeys made it.
    std::optional<std::size_t> keyLine(const std::string &key) const;
    // The value's name as the line that set it (valueLine) spells it: a hive may set one
    // value in several spellings.
    std::optional<std::string> valueName(const std::string &key, const std::string &name) const;

    // The same keys and values, names compared as Windows compares them.
    bool operator==(const Hive &other) const;
    bool operator!=(const Hive &other) const { return !(*this == other); }

private:
    struct Value
    {
        std::string name;
        std::string data;
        std::size_t line = 0;
    };
    // The keys are a tree, each node holding its own name's part of the path only: a key
    // thousands of levels deep costs its path once, not once per key above it.
    struct Key
    {
        // False for a node that is only the way to its subkeys: "\\A" makes no key "" above it.
        bool made = false;
        std::optional<std::size_t> line;
        std::map<std::string, Value> values;        // by folded name
        std::map<std::string, std::size_t> subkeys; // by folded name, the index in `keys`
        std::size_t parent = 0;
    };
    static constexpr std::size_t Top = 0; // the hive itself, above the key ""

    // The node of the key, made with every key above it.
    std::size_t createKey(const std::string &path);
    void removeSubtree(const std::string &path);
    // The node of a path, made or not; nullopt when there is none.
    std::optional<std::size_t> findNode(const std::string &path) const;
    const Key *findKey(const std::string &key) const;
    const Value *findValue(const std::string &key, const std::string &name) const;

    std::string root;
    // Nodes by index, Top first; a removed subtree's nodes are taken again by new keys. A
    // vector and no nested owners: neither a deep key's removal nor the hive's end recurse.
    std::vector<Key> keys;
    std::vector<std::size_t> unused;
    // The path looked up last and its node: an import asks for one key's path once per value of
    // it, and a deep path is long to walk. Forgotten when nodes are made or removed.
    mutable std::optional<std::pair<std::string, std::optional<std::size_t>>> lastFound;
};

} // namespace regedit4
