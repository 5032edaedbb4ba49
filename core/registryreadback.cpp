// Reading the imported configuration back through the host layer's registry reads.

#include "core/registryreadback.h"
#include "platform/host.h"

#include <QList>

#include <optional>
#include <vector>

namespace {

const QByteArray MachineRoot = "HKEY_LOCAL_MACHINE\\";

// Reads a quoted string at line[at] ('"'), with the file's escapes \\ and \"; moves at past it.
std::optional<QString> quoted(const QByteArray &line, int &at)
{
    if (at >= line.size() || line[at] != '"')
        return std::nullopt;
    QByteArray out;
    for (++at; at < line.size(); ++at) {
        if (line[at] == '"') {
            ++at;
            return QString::fromLatin1(out);
        }
        if (line[at] == '\\' && at + 1 < line.size())
            ++at;
        out += line[at];
    }
    return std::nullopt;
}

// One value line of the registry file below key: "name"="text", "name"=dword:hex or @="text".
std::optional<host::MachineValue> valueLine(const QString &key, const QByteArray &line)
{
    host::MachineValue value{key.toStdWString(), std::wstring(), std::nullopt, std::wstring()};
    int at = 0;
    if (line.startsWith("@=")) {
        at = 1;
    } else {
        const auto name = quoted(line, at);
        if (!name || at >= line.size() || line[at] != '=')
            return std::nullopt;
        value.name = name->toStdWString();
    }
    ++at; // the "="
    if (line.mid(at).startsWith("dword:")) {
        bool ok = false;
        value.dword = line.mid(at + 6).toUInt(&ok, 16);
        return ok ? std::optional<host::MachineValue>(value) : std::nullopt;
    }
    const auto text = quoted(line, at);
    if (!text)
        return std::nullopt;
    value.text = text->toStdWString();
    return value;
}

// Every value the text sets below HKEY_LOCAL_MACHINE, in order.
std::vector<host::MachineValue> valuesOf(const QByteArray &text)
{
    std::vector<host::MachineValue> values;
    QString key; // empty while values are not written (before a key, after a removal)
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith('[')) {
            const QByteArray name = line.mid(1, line.lastIndexOf(']') - 1);
            key = name.startsWith(MachineRoot) ? QString::fromLatin1(name.mid(MachineRoot.size())) : QString();
        } else if (const auto value = key.isEmpty() ? std::nullopt : valueLine(key, line)) {
            values.push_back(*value);
        }
    }
    return values;
}

QString fullKey(const host::MachineValue &value)
{
    return QString::fromLatin1(MachineRoot) + QString::fromStdWString(value.key);
}

} // namespace

QString keyNotInRegistry(const QByteArray &registryFileText)
{
    const std::vector<host::MachineValue> values = valuesOf(registryFileText);
    const auto missing = host::firstValueNotAsSet(values);
    return missing ? fullKey(values[*missing]) : QString();
}

QString firstKeyOf(const QByteArray &registryFileText)
{
    const std::vector<host::MachineValue> values = valuesOf(registryFileText);
    return values.empty() ? QString() : fullKey(values.front());
}
