#pragma once

#include <memory>

class IDescriptionToTarget;
namespace CloudConsent {
class Gate;
}

// The process-wide AI services, set by the composition root at start-up and
// read on the GUI thread. Until set, a read answers null and logs once
// ("Service not set: " and the name).

// The current description service: the null form or the one the AI settings
// describe. Setting it deletes the service held before; null empties it.
IDescriptionToTarget *descriptionToTarget();
void setDescriptionToTarget(std::unique_ptr<IDescriptionToTarget> service);

// The consent question put before every call to a cloud AI provider. The
// gate is kept for the whole run; setting another deletes the one before.
CloudConsent::Gate *cloudConsentGate();
void setCloudConsentGate(std::unique_ptr<CloudConsent::Gate> gate);

// Deletes both services and empties their pointers. Their Qt objects (the
// network access of an HTTP provider) need the application object, so the
// program entry runs this before that goes, on every way out.
void releaseAIServices();
