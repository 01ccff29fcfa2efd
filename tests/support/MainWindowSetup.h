#pragma once

#include "BrelvikBuilder.h"
#include "Factory.h"
#include "ICredentialStore.h"

#include <QDialog>
#include <QDir>
#include <QString>

#include <memory>

// What a test of the main window needs of the program around it: the
// composition root built over a temporary program folder, with a credential
// store that keeps nothing, and plain dialogs standing in for the
// service-area and stock windows (their subsystems register the real ones
// under the same names).
namespace MainWindowSetup {

// Keeps nothing; it leaves the secrets of the run alone.
class NoSecrets : public ICredentialStore
{
public:
    QString read(const QString &) override { return QString(); }
    bool write(const QString &, const QString &) override { return true; }
    bool persistent() const override { return false; }
};

class WindowDouble : public QDialog
{
public:
    explicit WindowDouble(QWidget *parent)
        : QDialog(parent)
    {
        resize(300, 200);
    }
};

// Call once, from initTestCase, with a folder that outlives the tests.
inline void constructProgram(const QString &programFolder)
{
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.Brelvik"));
    BrelvikBuilder::setProgramFolder(programFolder);
    BrelvikBuilder::setCredentialStoreMaker([] { return std::make_unique<NoSecrets>(); });
    BrelvikBuilder::instance()->construct();
    Factory<QWidget>::registerClass<WindowDouble>("ServiceArea");
    Factory<QWidget>::registerClass<WindowDouble>("StockGui");
}

} // namespace MainWindowSetup
