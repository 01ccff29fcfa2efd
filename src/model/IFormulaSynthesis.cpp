/*
 * Defines the destructor out of line, anchoring the vtable here.
 */
#include "IFormulaSynthesis.h"

IFormulaSynthesis::~IFormulaSynthesis() = default;
