/*
 * Keeps each AI service in two parts: a slot that readers query and a unique_ptr that owns the
 * object. A setter empties the slot, replaces the owner and then publishes the new raw pointer, so
 * slot and owner must change together and in that order.
 */
#include "AIServicePointers.h"

#include "CloudConsentGate.h"
#include "IDescriptionToTarget.h"
#include "ServiceSlot.h"

namespace {

ServiceSlot<IDescriptionToTarget> d2tSlot("description-to-target service");
ServiceSlot<CloudConsent::Gate> gateSlot("cloud consent gate");
std::unique_ptr<IDescriptionToTarget> d2tOwned;
std::unique_ptr<CloudConsent::Gate> gateOwned;

} // namespace

IDescriptionToTarget *descriptionToTarget()
{
    return d2tSlot.get();
}

void setDescriptionToTarget(std::unique_ptr<IDescriptionToTarget> service)
{
    // Emptied first, so no reader finds the old service while it goes.
    d2tSlot.set(nullptr);
    d2tOwned = std::move(service);
    d2tSlot.set(d2tOwned.get());
}

CloudConsent::Gate *cloudConsentGate()
{
    return gateSlot.get();
}

void setCloudConsentGate(std::unique_ptr<CloudConsent::Gate> gate)
{
    gateSlot.set(nullptr);
    gateOwned = std::move(gate);
    gateSlot.set(gateOwned.get());
}

void releaseAIServices()
{
    // Null takes each setter through its full path; a second call finds both owners empty and
    // deletes nothing.
    setDescriptionToTarget(nullptr);
    setCloudConsentGate(nullptr);
}
