/*
 * Gives the shared service pointers their single definition, null before any code runs.
 */
#include "ServicePointers.h"

IRMService *rmService = nullptr;
IKVDatabase *kvDatabase = nullptr;
IFormulasService *formulasService = nullptr;
