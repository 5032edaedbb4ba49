#pragma once

// How every layer of this program says that something did not happen: a Result holds what an
// operation gives back, or the Failure that kept it from giving it. Plain C++, so that the
// Windows platform layer, which builds without Qt, says it the same way (docs/coding.md).

#include <optional>
#include <string>
#include <utility>

// Why something did not happen: in words the user is shown as they stand (UTF-8), such as "it
// is not a file" or the system's own text, and as a kind that a caller who acts on the failure
// asks. The words are the user's alone: no caller reads them.
struct Failure
{
    enum class Kind {
        Other,
        NotThere,  // nothing is at the path or the name
        WrongType, // something else is there than what was asked for: a file where a folder was, a pipe
        Link,      // a link, junction or other reparse point is there, which is never followed
        Denied,    // the system refuses this user: no right to it, a read-only medium
    };
    std::string reason;
    Kind kind = Kind::Other;
};

// The value of an operation that succeeded, or the failure of one that did not.
template <typename T = void>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_failure(std::move(failure)) {}

    explicit operator bool() const { return !m_failure; }
    T &operator*() { return *m_value; }
    const T &operator*() const { return *m_value; }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }
    // Only for a Result that holds no value.
    const Failure &failure() const { return *m_failure; }

private:
    std::optional<T> m_value;
    std::optional<Failure> m_failure;
};

// An operation that gives nothing back but may fail: `return {};` says it succeeded.
template <>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure) : m_failure(std::move(failure)) {}

    explicit operator bool() const { return !m_failure; }
    // Only for a Result that failed.
    const Failure &failure() const { return *m_failure; }

private:
    std::optional<Failure> m_failure;
};
