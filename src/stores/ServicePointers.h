#pragma once

class IFormatsService;
class IFormulasService;
class IKVDatabase;
class IRMService;

// The process-wide services. The composition root sets each pointer once at
// start-up and keeps the service for the whole run. Until then a pointer is
// null: the first read of an unset pointer writes one log line ("Service not
// set: " and its name), and callers skip what they would have asked of it
// (a material looked up answers as a missing material).

// The materials store. Setting it also publishes it as the model's materials
// source (MaterialSource.h), so formula lines and the stock-use log find their
// materials through the same store.
IRMService *rmService();
void setRmService(IRMService *service);

// The formula store.
IFormulasService *formulasService();
void setFormulasService(IFormulasService *service);

// The small-files store (units, currency, odour-design definitions, stock).
IKVDatabase *kvDatabase();
void setKvDatabase(IKVDatabase *service);

// The odour description files.
IFormatsService *formatsService();
void setFormatsService(IFormatsService *service);
