#pragma once

class IFormulasService;
class IKVDatabase;
class IRMService;

// The process-wide services. The composition root sets each pointer once at
// start-up and keeps the service for the whole run; until then it is null, and
// callers skip what they would have asked of it.

// The materials store.
extern IRMService *rmService;

// The small-files store (units, currency, odour-design definitions, stock).
extern IKVDatabase *kvDatabase;

// The saved-formulas store.
extern IFormulasService *formulasService;
