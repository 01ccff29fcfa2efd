#pragma once

#include <QObject>

// The start-up build sequence, base of the composition root: construct() runs
// the three build steps once each, in the order values, commands, services.
class Constructor : public QObject
{
public:
    explicit Constructor(QObject *parent = nullptr);
    ~Constructor() override;

    void construct();

protected:
    // Registers the global Values in the Value table.
    virtual void createValues() = 0;
    // Registers the global Commands in the Command table.
    virtual void createCommands() = 0;
    // Creates the services and binds Values to them.
    virtual void createServices() = 0;
};
