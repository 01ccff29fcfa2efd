#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sys/resource.h>
#include <unistd.h>

// While it lives, the process may grow by no more than `headroom` bytes of
// address space. An allocation sized from a damaged count in a file then fails
// with std::bad_alloc (which fails the test) instead of quietly succeeding on
// a system that over-commits memory.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(qint64 headroom)
    {
        m_active = getrlimit(RLIMIT_AS, &m_saved) == 0;
        if (!m_active)
            return;
        rlimit lowered = m_saved;
        const rlim_t wanted = rlim_t(currentSize() + headroom);
        if (m_saved.rlim_cur == RLIM_INFINITY || wanted < m_saved.rlim_cur)
            lowered.rlim_cur = wanted;
        m_active = setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_active)
            setrlimit(RLIMIT_AS, &m_saved);
    }
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;

    bool isActive() const { return m_active; }

    // The process's address space now, in bytes.
    static qint64 currentSize()
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = statm.readAll().split(' ');
        return fields.isEmpty() ? 0 : fields.first().toLongLong() * sysconf(_SC_PAGESIZE);
    }

private:
    rlimit m_saved {};
    bool m_active = false;
};
