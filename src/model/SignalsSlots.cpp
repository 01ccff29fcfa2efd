#include "SignalsSlots.h"
