#include "ServicePointers.h"

IKVDatabase *kvDatabase = nullptr;
