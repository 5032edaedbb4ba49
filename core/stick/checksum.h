#pragma once

// The checksum of what the wizard writes onto a stick, to compare a copy read back from the
// medium with the bytes read from its source. It has to catch a medium that returns other
// bytes than it took, not an attacker: XXH3-128, which runs at memory speed on any processor,
// so that the read-back goes at the pace of the stick.

#include <QByteArray>

#include <memory>

namespace core {

class Checksum
{
public:
    Checksum();
    ~Checksum();
    Checksum(const Checksum &) = delete;
    Checksum &operator=(const Checksum &) = delete;

    void addData(const char *data, qint64 size);
    // The 16-byte digest of everything added so far, most significant byte first (as
    // "xxhsum -H2" prints it).
    QByteArray result() const;

    static QByteArray of(const QByteArray &data);

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace core
