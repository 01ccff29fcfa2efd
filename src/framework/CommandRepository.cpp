/*
 * Defines the command table's destructor in a single translation unit.
 */
#include "CommandRepository.h"

CommandRepository::~CommandRepository() = default;
