// REGEDIT4 hives: any text parses without harm, and an import into any hive file gives the
// hive the import gives its content, read back from the file, with every comment line kept.
// The input is a hive text, then a form feed and an import; without a form feed the import
// is a commit's own.
#include "platform/sim/hivedocument.h"

#include <algorithm>
#include <cstdlib>

namespace {

const char *const CommitImport = "REGEDIT4\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik-Olm\\KVx Firmware]\r\n"
                                 "\"T&O Target\"=\"KVA\"\r\n\"T&O LxiSupport\"=-\r\n"
                                 "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware\\Bus]\r\n"
                                 "\"Port\"=dword:1\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Tarvik-Olm\\KVx Firmware]\r\n"
                                 "\"T&O AutoInstall\"=-\r\n";

std::vector<std::string> commentLines(const std::string &text)
{
    std::vector<std::string> comments;
    for (const regedit4::Line &line : regedit4::splitLines(text))
        if (!line.text.empty() && line.text[0] == ';')
            comments.push_back(line.text);
    return comments;
}

// True when every element of part comes in whole, in the same order.
bool isSubsequence(const std::vector<std::string> &part, const std::vector<std::string> &whole)
{
    auto at = whole.begin();
    for (const std::string &item : part) {
        at = std::find(at, whole.end(), item);
        if (at == whole.end())
            return false;
        ++at;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::size_t split = input.find('\f');
    const std::string hiveText = input.substr(0, split);
    const auto operations = regedit4::parse(split == std::string::npos ? CommitImport : input.substr(split + 1));
    if (!operations)
        return 0;
    for (const char *root : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"}) {
        auto document = regedit4::HiveDocument::fromText(root, hiveText);
        if (!document)
            document.emplace(root);
        const std::string before = document->text();
        // The hive as its text reads, changed as the operations say, is what the new text reads.
        regedit4::Hive expected(root);
        expected.apply(*regedit4::parse(before));
        expected.apply(*operations);
        document->apply(*operations);
        const std::string after = document->text();

        regedit4::Hive readBack(root);
        readBack.apply(*regedit4::parse(after));
        if (readBack != expected)
            std::abort();
        if (!isSubsequence(commentLines(before), commentLines(after)))
            std::abort();
        expected.stringValue("SOFTWARE\\Tarvik-Olm\\KVx Firmware", "T&O Target");
        expected.dwordValue("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz");
    }
    return 0;
}
