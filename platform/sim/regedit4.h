#pragma once

// REGEDIT4 text as regedit reads it, and the simulated hives built from it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace regedit4 {

// One change a REGEDIT4 file asks for.
struct Operation
{
    enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = CreateKey;
    std::string root; // "HKEY_LOCAL_MACHINE", as written in the file
    std::string key;  // path below the root, single backslashes
    std::string name; // value name, unescaped; empty for the default value "@"
    std::string data; // the value's data as written after "=" ("\"text\"", "dword:...", "hex:...")
};

// Parses a REGEDIT4 text; nullopt when its first line is not "REGEDIT4". Malformed value
// lines are skipped, the rest still counts.
std::optional<std::vector<Operation>> parse(const std::string &text);

// Case-insensitive comparison key for key and value names, as Windows compares them.
std::string foldCase(std::string text);

// One hive: keys with their values, names compared case-insensitively, spelling kept.
class Hive
{
public:
    explicit Hive(std::string rootName);

    // Applies the operations whose root is this hive's root; others are ignored.
    void apply(const std::vector<Operation> &operations);

    bool hasKey(const std::string &key) const;
    // The raw data of a value, as it stands after "=" in a REGEDIT4 file.
    std::optional<std::string> rawValue(const std::string &key, const std::string &name) const;
    std::optional<std::string> stringValue(const std::string &key, const std::string &name) const;
    std::optional<std::uint32_t> dwordValue(const std::string &key, const std::string &name) const;
    // True when the value existed.
    bool removeValue(const std::string &key, const std::string &name);

    std::size_t keyCount() const { return keys.size(); }

    // The whole hive as REGEDIT4 text, LF line ends.
    std::string serialize() const;

private:
    struct Value
    {
        std::string name;
        std::string data;
    };
    struct Key
    {
        std::string path;
        std::map<std::string, Value> values; // by folded name
    };

    Key &createKey(const std::string &path);
    void removeSubtree(const std::string &path);
    const Value *findValue(const std::string &key, const std::string &name) const;

    std::string root;
    std::map<std::string, Key> keys; // by folded path
};

} // namespace regedit4
