#include "Launcher.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>

// The program the user starts: puts a downloaded new version of the main
// program into place and starts it. It returns 0 in every case.
int main(int argc, char *argv[])
{
    bool started = false;
    {
        QCoreApplication app(argc, argv);
        started = Launcher::run(QCoreApplication::applicationDirPath());
    }
    if (started)
        return 0;

    if (Launcher::hasDisplay(QProcessEnvironment::systemEnvironment())) {
        QApplication app(argc, argv);
        QMessageBox box(QMessageBox::Warning, Launcher::failureCaption(), Launcher::failureText(),
                        QMessageBox::Ok);
        box.exec();
    } else {
        std::fputs(qPrintable(Launcher::failureCaption() + QStringLiteral(": ") + Launcher::failureText()),
                   stderr);
    }
    return 0;
}
