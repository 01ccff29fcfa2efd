#include "SignalsSlotsSL.h"
