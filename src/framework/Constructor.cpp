/*
 * Runs the start-up steps of a derived class in fixed order.
 */
#include "Constructor.h"

Constructor::Constructor(QObject *parent)
    : QObject(parent)
{
}

Constructor::~Constructor() = default;

void Constructor::construct()
{
    createValues();
    createCommands();
    createServices();
}
