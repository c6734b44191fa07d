#pragma once
// An environment variable set for a scope and put back as it was: restored to its old value, or unset
// again when it was unset (an empty value is not the same: Qt takes XDG_DATA_HOME="" for a folder
// named "", and the trash lands in the working directory).

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace testsupport {

class ScopedEnv {
  public:
    // Sets `name` to `value`, or unsets it when `value` is nothing.
    ScopedEnv(const char* name, const std::optional<QByteArray>& value) : m_name(name) {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        Set(value);
    }
    ~ScopedEnv() { Set(m_old); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Set(const std::optional<QByteArray>& value) const {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    const char* m_name;
    std::optional<QByteArray> m_old;
};

} // namespace testsupport
