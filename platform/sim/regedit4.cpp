#include "platform/sim/regedit4.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace regedit4 {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t skipBlanks(const std::string &text, std::size_t pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    return pos;
}

std::string trimRight(std::string text)
{
    while (!text.empty() && isBlank(text.back()))
        text.pop_back();
    return text;
}

// The line ends at the end of a raw line: CR LF, CR, LF or none.
std::size_t lineEndSize(const std::string &raw)
{
    if (raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\r\n") == 0)
        return 2;
    return !raw.empty() && (raw.back() == '\r' || raw.back() == '\n') ? 1 : 0;
}

bool continues(const std::string &text)
{
    return !text.empty() && text.back() == '\\' && (text[0] == '"' || text[0] == '@');
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> readQuoted(const std::string &text, std::size_t &pos)
{
    std::string out;
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            out += text[++i];
        } else if (c == '"') {
            pos = i + 1;
            return out;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

std::string quote(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

bool isHexDigits(const std::string &text, std::size_t minimum, std::size_t maximum)
{
    return text.size() >= minimum && text.size() <= maximum
        && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

std::string lowerCase(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Normalises the data after "="; nullopt when it is malformed.
std::optional<std::string> normaliseData(const std::string &data)
{
    if (data.empty())
        return std::nullopt;
    if (data[0] == '"') {
        std::size_t pos = 0;
        const auto text = readQuoted(data, pos);
        if (!text || skipBlanks(data, pos) != data.size())
            return std::nullopt;
        return quote(*text);
    }
    const std::string lower = lowerCase(trimRight(data));
    if (lower.compare(0, 6, "dword:") == 0) {
        const std::string digits = lower.substr(6);
        if (!isHexDigits(digits, 1, 8))
            return std::nullopt;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "dword:%08lx", std::stoul(digits, nullptr, 16));
        return std::string(buffer);
    }
    std::string prefix;
    std::size_t colon = lower.find(':');
    if (lower.compare(0, 4, "hex:") == 0) {
        prefix = "hex:";
    } else if (lower.compare(0, 4, "hex(") == 0 && colon != std::string::npos && colon >= 6
               && lower[colon - 1] == ')' && isHexDigits(lower.substr(4, colon - 5), 1, 8)) {
        prefix = lower.substr(0, colon + 1);
    } else {
        return std::nullopt;
    }
    std::string bytes;
    std::string item;
    const std::string list = lower.substr(colon + 1);
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || list[i] == ',') {
            if (i == list.size() && item.empty() && bytes.empty())
                break; // "hex:" with no bytes
            if (!isHexDigits(item, 1, 2))
                return std::nullopt;
            bytes += (bytes.empty() ? "" : ",") + std::string(item.size() == 1 ? "0" : "") + item;
            item.clear();
        } else if (!isBlank(list[i])) {
            item += list[i];
        }
    }
    return prefix + bytes;
}

// A value line: "name"=data or @=data. Adds the operation for the current key.
void parseValueLine(const std::string &line, const Operation &keyOperation,
                    std::vector<Operation> &out)
{
    Operation op = keyOperation;
    std::size_t pos = 0;
    if (line[0] == '@') {
        pos = 1;
    } else {
        const auto name = readQuoted(line, pos);
        if (!name)
            return;
        op.name = *name;
    }
    pos = skipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != '=')
        return;
    const std::string data = line.substr(skipBlanks(line, pos + 1));
    if (trimRight(data) == "-") {
        op.kind = Operation::DeleteValue;
        out.push_back(op);
        return;
    }
    const auto normalised = normaliseData(data);
    if (!normalised)
        return;
    op.kind = Operation::SetValue;
    op.data = *normalised;
    out.push_back(op);
}

} // namespace

std::string foldCase(std::string text) { return lowerCase(std::move(text)); }

std::vector<Line> splitLines(const std::string &text)
{
    std::vector<Line> lines;
    std::string raw;
    for (std::size_t i = 0; i < text.size(); ++i) {
        raw += text[i];
        const bool crLf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (crLf)
            raw += text[++i];
        if (text[i] == '\r' || text[i] == '\n' || i + 1 == text.size()) {
            std::string read = raw.substr(0, raw.size() - lineEndSize(raw));
            read.erase(0, skipBlanks(read, 0));
            // A trailing backslash continues a hex list on the next line.
            if (!lines.empty() && continues(lines.back().text)) {
                lines.back().text.pop_back();
                lines.back().text += read;
                lines.back().raw += raw;
            } else {
                lines.push_back({raw, read});
            }
            raw.clear();
        }
    }
    return lines;
}

std::optional<std::vector<Operation>> parse(const std::vector<Line> &lines)
{
    if (lines.empty() || lines[0].text != "REGEDIT4")
        return std::nullopt;

    std::vector<Operation> out;
    std::optional<Operation> currentKey; // values go here; none after a deleting key line
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string &line = lines[i].text;
        if (line.empty())
            continue;
        if (line[0] == '[') {
            currentKey.reset();
            const std::size_t close = line.rfind(']');
            if (close == std::string::npos)
                continue;
            const bool deleting = line.size() > 1 && line[1] == '-';
            const std::string path = line.substr(deleting ? 2 : 1, close - (deleting ? 2 : 1));
            const std::size_t slash = path.find('\\');
            Operation op;
            op.kind = deleting ? Operation::DeleteKey : Operation::CreateKey;
            op.root = lowerCase(path.substr(0, slash));
            for (char &c : op.root)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            op.key = slash == std::string::npos ? std::string() : path.substr(slash + 1);
            op.line = i;
            // regedit refuses to delete a whole hive: the line imports nothing.
            if (op.root.empty() || (deleting && op.key.text().empty()))
                continue;
            out.push_back(op);
            if (!deleting)
                currentKey = op;
        } else if ((line[0] == '"' || line[0] == '@') && currentKey) {
            Operation keyOperation = *currentKey;
            keyOperation.line = i;
            parseValueLine(line, keyOperation, out);
        }
    }
    return out;
}

std::optional<std::vector<Operation>> parse(const std::string &text) { return parse(splitLines(text)); }

std::string valueLine(const std::string &name, const std::string &data)
{
    return (name.empty() ? std::string("@") : quote(name)) + "=" + data;
}

Hive::Hive(std::string rootName) : root(std::move(rootName)), keys(1) {}

std::size_t Hive::createKey(const std::string &path)
{
    // Every key above is made as well, as regedit makes them; only a path that starts with a
    // backslash makes no key "" above it.
    if (lastFound && lastFound->second && keys[*lastFound->second].made && lastFound->first == path)
        return *lastFound->second;
    std::size_t node = Top;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('\\', start);
        std::string name = foldCase(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        std::size_t next;
        if (const auto found = keys[node].subkeys.find(name); found != keys[node].subkeys.end()) {
            next = found->second;
        } else {
            if (unused.empty()) {
                next = keys.size();
                keys.emplace_back();
            } else {
                next = unused.back();
                unused.pop_back();
            }
            keys[next].parent = node;
            keys[node].subkeys.emplace(std::move(name), next);
            lastFound.reset();
        }
        if (slash != 0)
            keys[next].made = true;
        node = next;
        if (slash == std::string::npos)
            return node;
        start = slash + 1;
    }
}

std::optional<std::size_t> Hive::findNode(const std::string &path) const
{
    if (lastFound && lastFound->first == path)
        return lastFound->second;
    std::optional<std::size_t> node = Top;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('\\', start);
        const auto found = keys[*node].subkeys.find(
            foldCase(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start)));
        if (found == keys[*node].subkeys.end()) {
            node.reset();
            break;
        }
        node = found->second;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    lastFound.emplace(path, node);
    return node;
}

const Hive::Key *Hive::findKey(const std::string &key) const
{
    const auto node = findNode(key);
    return node && keys[*node].made ? &keys[*node] : nullptr;
}

void Hive::removeSubtree(const std::string &path)
{
    const auto top = findNode(path);
    if (!top)
        return;
    lastFound.reset();
    // Off its parent first, then every node below, without recursion.
    const std::size_t slash = path.rfind('\\');
    const std::size_t parent = keys[*top].parent;
    keys[parent].subkeys.erase(foldCase(slash == std::string::npos ? path : path.substr(slash + 1)));
    // The node that was only the way to it ("" above "\\A") goes with its last subkey.
    if (parent != Top && !keys[parent].made && keys[parent].subkeys.empty()) {
        keys[keys[parent].parent].subkeys.erase(std::string());
        keys[parent] = Key();
        unused.push_back(parent);
    }
    std::vector<std::size_t> below{*top};
    while (!below.empty()) {
        const std::size_t node = below.back();
        below.pop_back();
        for (const auto &subkey : keys[node].subkeys)
            below.push_back(subkey.second);
        keys[node] = Key();
        unused.push_back(node);
    }
}

void Hive::apply(const std::vector<Operation> &operations)
{
    // The node of the last key line's path: its value lines go there without a walk down the
    // path again. A removal may take the node away.
    std::optional<std::pair<KeyPath, std::size_t>> last;
    const auto nodeOf = [&](const Operation &op) {
        if (!last || !last->first.isShared(op.key))
            last.emplace(op.key, createKey(op.key));
        return last->second;
    };
    for (const Operation &op : operations) {
        if (op.root != root)
            continue;
        switch (op.kind) {
        case Operation::CreateKey: keys[nodeOf(op)].line = op.line; break;
        case Operation::DeleteKey:
            removeSubtree(op.key);
            last.reset();
            break;
        case Operation::SetValue: {
            Value &value = keys[nodeOf(op)].values[foldCase(op.name)];
            value.name = op.name;
            value.data = op.data;
            value.line = op.line;
            break;
        }
        case Operation::DeleteValue:
            if (last && last->first.isShared(op.key))
                keys[last->second].values.erase(foldCase(op.name));
            else if (const auto node = findNode(op.key); node && keys[*node].made)
                keys[*node].values.erase(foldCase(op.name));
            break;
        }
    }
}

bool Hive::hasKey(const std::string &key) const
{
    return findKey(key) != nullptr;
}

const Hive::Value *Hive::findValue(const std::string &key, const std::string &name) const
{
    const Key *k = findKey(key);
    if (!k)
        return nullptr;
    const auto v = k->values.find(foldCase(name));
    return v == k->values.end() ? nullptr : &v->second;
}

std::optional<std::string> Hive::rawValue(const std::string &key, const std::string &name) const
{
    const Value *value = findValue(key, name);
    return value ? std::optional<std::string>(value->data) : std::nullopt;
}

std::optional<std::string> Hive::stringValue(const std::string &key, const std::string &name) const
{
    const Value *value = findValue(key, name);
    if (!value || value->data.empty() || value->data[0] != '"')
        return std::nullopt;
    std::size_t pos = 0;
    return readQuoted(value->data, pos);
}

std::optional<std::uint32_t> Hive::dwordValue(const std::string &key, const std::string &name) const
{
    const Value *value = findValue(key, name);
    if (!value)
        return std::nullopt;
    const std::string &data = value->data;
    if (data.compare(0, 6, "dword:") == 0)
        return static_cast<std::uint32_t>(std::stoul(data.substr(6), nullptr, 16));
    // REG_DWORD is type 4; its data holds the number's bytes, lowest first.
    const std::size_t colon = data.find(':');
    if (data.compare(0, 4, "hex(") != 0 || std::stoul(data.substr(4, colon - 5), nullptr, 16) != 4
        || data.size() != colon + 1 + 11)
        return std::nullopt;
    std::uint32_t number = 0;
    for (int byte = 3; byte >= 0; --byte) {
        const std::string digits = data.substr(colon + 1 + 3 * std::size_t(byte), 2);
        number = number << 8 | static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    }
    return number;
}

std::optional<std::size_t> Hive::valueLine(const std::string &key, const std::string &name) const
{
    const Value *value = findValue(key, name);
    return value ? std::optional<std::size_t>(value->line) : std::nullopt;
}

std::optional<std::size_t> Hive::keyLine(const std::string &key) const
{
    const Key *k = findKey(key);
    return k ? k->line : std::nullopt;
}

std::optional<std::string> Hive::valueName(const std::string &key, const std::string &name) const
{
    const Value *value = findValue(key, name);
    return value ? std::optional<std::string>(value->name) : std::nullopt;
}

bool Hive::operator==(const Hive &other) const
{
    if (root != other.root)
        return false;
    const auto sameValue = [](const auto &a, const auto &b) {
        return a.first == b.first && a.second.data == b.second.data;
    };
    const auto sameName = [](const auto &a, const auto &b) { return a.first == b.first; };
    // Both trees side by side; a node that is only the way to others has some below it in
    // either tree, so equal trees have equal nodes.
    std::vector<std::pair<std::size_t, std::size_t>> pending{{Top, Top}};
    while (!pending.empty()) {
        const Key &mine = keys[pending.back().first], &theirs = other.keys[pending.back().second];
        pending.pop_back();
        if (mine.made != theirs.made
            || !std::equal(mine.values.begin(), mine.values.end(), theirs.values.begin(), theirs.values.end(),
                           sameValue)
            || !std::equal(mine.subkeys.begin(), mine.subkeys.end(), theirs.subkeys.begin(), theirs.subkeys.end(),
                           sameName))
            return false;
        for (auto a = mine.subkeys.begin(), b = theirs.subkeys.begin(); a != mine.subkeys.end(); ++a, ++b)
            pending.emplace_back(a->second, b->second);
    }
    return true;
}

} // namespace regedit4
