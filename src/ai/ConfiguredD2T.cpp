#include "ConfiguredD2T.h"

std::unique_ptr<IDescriptionToTarget> createConfiguredD2T()
{
    return nullptr;
}
