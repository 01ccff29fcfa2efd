#include "ServicePointers.h"

#include "IRMService.h"
#include "MaterialSource.h"
#include "ServiceSlot.h"

namespace {

// The materials store's slot shares its name with the model's materials
// source, so an unset store is reported once however it is reached.
ServiceSlot<IRMService> rmSlot("materials store");
ServiceSlot<IFormulasService> formulasSlot("formula store");
ServiceSlot<IKVDatabase> kvSlot("small-files store");
ServiceSlot<IFormatsService> formatsSlot("formats service");

} // namespace

IRMService *rmService()
{
    return rmSlot.get();
}

void setRmService(IRMService *service)
{
    rmSlot.set(service);
    setMaterialSource(service);
}

IFormulasService *formulasService()
{
    return formulasSlot.get();
}

void setFormulasService(IFormulasService *service)
{
    formulasSlot.set(service);
}

IKVDatabase *kvDatabase()
{
    return kvSlot.get();
}

void setKvDatabase(IKVDatabase *service)
{
    kvSlot.set(service);
}

IFormatsService *formatsService()
{
    return formatsSlot.get();
}

void setFormatsService(IFormatsService *service)
{
    formatsSlot.set(service);
}
