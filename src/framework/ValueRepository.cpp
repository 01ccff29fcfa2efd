/*
 * Keeps the table's destructor body in one translation unit.
 */
#include "ValueRepository.h"

ValueRepository::~ValueRepository() = default;
