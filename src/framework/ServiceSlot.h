#pragma once

#include <atomic>

// Logs "Service not set: <name>" once per name and process.
void reportUnsetService(const char *name);

// A process-wide service pointer. The composition root sets it once at
// start-up and keeps the service for the whole run; the service is never
// owned by the slot.
//
// get() on a slot that is still empty writes one log line the first time any
// slot of that name is found empty ("Service not set: " and the name) and
// answers null; the reader then answers as it would without the data the
// service holds (for the materials store: as for a material that is missing).
template<class Service> class ServiceSlot
{
public:
    explicit constexpr ServiceSlot(const char *name)
        : m_name(name)
    {
    }
    ServiceSlot(const ServiceSlot &) = delete;
    ServiceSlot &operator=(const ServiceSlot &) = delete;

    Service *get() const
    {
        Service *service = m_service.load(std::memory_order_acquire);
        if (!service)
            reportUnsetService(m_name);
        return service;
    }

    void set(Service *service) { m_service.store(service, std::memory_order_release); }

private:
    const char *m_name;
    std::atomic<Service *> m_service { nullptr };
};
