#include "platform/sim/hivedocument.h"

namespace regedit4 {
namespace {

bool isKeyLine(const Line &line) { return !line.text.empty() && line.text[0] == '['; }

bool isValueLine(const Line &line)
{
    return !line.text.empty() && (line.text[0] == '"' || line.text[0] == '@');
}

std::string lineEndOf(const std::string &raw)
{
    if (raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\r\n") == 0)
        return "\r\n";
    if (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n'))
        return std::string(1, raw.back());
    return std::string();
}

// Both names folded.
bool isInside(const std::string &key, const std::string &top)
{
    return key.compare(0, top.size(), top) == 0 && (key.size() == top.size() || key[top.size()] == '\\');
}

std::optional<std::string> parentOf(const std::string &key)
{
    const std::size_t slash = key.rfind('\\');
    if (slash == std::string::npos || slash == 0)
        return std::nullopt;
    return key.substr(0, slash);
}

} // namespace

HiveDocument::HiveDocument(const std::string &rootName)
    : HiveDocument(rootName, splitLines("REGEDIT4\n"), std::vector<Operation>())
{
}

HiveDocument::HiveDocument(const std::string &rootName, const std::vector<Line> &lines,
                           std::vector<Operation> operations)
    : lineEnd(lineEndOf(lines.front().raw)), content(rootName)
{
    if (lineEnd.empty())
        lineEnd = "\n";
    read(lines, std::move(operations));
}

std::optional<HiveDocument> HiveDocument::fromText(const std::string &rootName, const std::string &text)
{
    const std::vector<Line> lines = splitLines(text);
    auto operations = parse(lines);
    if (!operations)
        return std::nullopt;
    return HiveDocument(rootName, lines, std::move(*operations));
}

std::string HiveDocument::text() const
{
    std::string out;
    for (const Line &line : lines)
        out += line.raw;
    return out;
}

void HiveDocument::read(const std::vector<Line> &split, std::vector<Operation> parsed)
{
    lines.assign(split.begin(), split.end());
    numbered.clear();
    for (auto it = lines.begin(); it != lines.end(); ++it)
        numbered.push_back(it);
    operations = std::move(parsed);
    content = Hive(content.rootName());
    content.apply(operations);
}

void HiveDocument::apply(const std::vector<Operation> &operations)
{
    for (const Operation &op : operations)
        if (op.root == content.rootName())
            apply(op);
}

void HiveDocument::apply(const Operation &op)
{
    switch (op.kind) {
    case Operation::CreateKey:
        if (!content.hasKey(op.key))
            appendKey(op.key);
        break;
    case Operation::DeleteKey:
        removeKey(op);
        break;
    case Operation::SetValue:
        setValue(op);
        break;
    case Operation::DeleteValue:
        removeValue(op);
        break;
    }
}

void HiveDocument::setValue(const Operation &op)
{
    Operation set = op;
    if (const auto line = content.valueLine(op.key, op.name)) {
        if (content.rawValue(op.key, op.name) == op.data)
            return;
        // The line that set the value is the last word on it: rewriting it there is enough.
        Line &old = *numbered[*line];
        set.name = *content.valueName(op.key, op.name); // the line keeps its spelling
        const std::string text = valueLine(set.name, op.data);
        old = Line{text + lineEndOf(old.raw), text};
        set.line = *line;
        content.apply({set});
    } else if (const auto header = content.keyLine(op.key)) {
        // No later line opens or removes the key: the end of this section is the end of the key.
        auto position = std::next(numbered[*header]);
        for (auto it = position; it != lines.end() && !isKeyLine(*it); ++it)
            if (isValueLine(*it))
                position = std::next(it);
        insertLine(position, valueLine(op.name, op.data), set);
    } else {
        appendKey(op.key);
        insertLine(lines.end(), valueLine(op.name, op.data), set);
    }
}

void HiveDocument::removeValue(const Operation &op)
{
    if (!content.valueLine(op.key, op.name))
        return;
    // Every line naming the value goes, or an earlier one would count again.
    const std::string key = foldCase(op.key);
    const std::string name = foldCase(op.name);
    // The name first: the values of one key line share its path, however long it is.
    const auto names = [&](const Operation &line) {
        return (line.kind == Operation::SetValue || line.kind == Operation::DeleteValue)
               && line.root == content.rootName() && foldCase(line.name) == name;
    };
    std::vector<Operation> kept;
    for (Operation &line : operations) {
        if (names(line) && foldCase(line.key) == key) {
            lines.erase(numbered[line.line]);
        } else {
            kept.push_back(std::move(line));
        }
    }
    operations = std::move(kept);
    content.apply({op});
}

void HiveDocument::removeKey(const Operation &op)
{
    if (!content.hasKey(op.key))
        return;
    // The key and its subkeys lose the lines that open them and the value lines below those;
    // comments and other lines between them stay.
    const std::string top = foldCase(op.key);
    for (const Operation &line : operations) {
        if (line.kind != Operation::CreateKey || line.root != content.rootName()
            || !isInside(foldCase(line.key), top))
            continue;
        numbered[line.line]->raw.clear();
        for (auto it = std::next(numbered[line.line]); it != lines.end() && !isKeyLine(*it); ++it)
            if (isValueLine(*it))
                it->raw.clear();
    }
    // Keys above the removed ones may have been made by those lines alone: read it all again.
    const std::vector<Line> split = splitLines(text());
    read(split, std::move(*parse(split)));
    // The key above stays.
    if (const auto parent = parentOf(op.key); parent && !content.hasKey(*parent))
        appendKey(*parent);
}

void HiveDocument::appendKey(const std::string &key)
{
    if (!lines.back().text.empty())
        insertLine(lines.end(), std::string(), std::nullopt);
    Operation create;
    create.root = content.rootName();
    create.key = key;
    insertLine(lines.end(), "[" + content.rootName() + (key.empty() ? "" : "\\" + key) + "]", create);
}

void HiveDocument::insertLine(LineList::iterator position, const std::string &text,
                              std::optional<Operation> op)
{
    Line &previous = *std::prev(position);
    if (lineEndOf(previous.raw).empty())
        previous.raw += lineEnd;
    // Only the last line can end in a backslash that joins nothing yet; a comment line takes
    // the join, so the new line stays a line of its own, and that one stays as unreadable as
    // it was.
    if (position == lines.end() && isValueLine(previous) && previous.text.back() == '\\') {
        previous.raw += ";" + lineEnd;
        previous.text.back() = ';';
    }
    numbered.push_back(lines.insert(position, Line{text + lineEnd, text}));
    if (op) {
        op->line = numbered.size() - 1;
        operations.push_back(*op);
        content.apply({*op});
    }
}

} // namespace regedit4
