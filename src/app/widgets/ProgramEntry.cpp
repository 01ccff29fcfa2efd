#include "ProgramEntry.h"

#include "AIServicePointers.h"
#include "BrelvikBuilder.h"
#include "CloudConsentDialog.h"
#include "CloudConsentGate.h"
#include "KVFileRMService.h"
#include "KVForm.h"
#include "Logger.h"
#include "MainWindow.h"
#include "QtSingleApplication.h"
#include "ServicePointers.h"
#include "Singleton.h"
#include "SplashScreen2.h"
#include "Value.h"
#include "ValueRepository.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

static void initResources()
{
    Q_INIT_RESOURCE(brelvik);
}

namespace {

// Deletes the AI services when it goes: they own Qt objects that must go
// before the application object.
struct ServicesRelease
{
    ServicesRelease() = default;
    ServicesRelease(const ServicesRelease &) = delete;
    ServicesRelease &operator=(const ServicesRelease &) = delete;
    ~ServicesRelease() { releaseAIServices(); }
};

} // namespace

// For the start-up benchmark only. With BRELVIK_EXIT_WHEN_SHOWN=form the
// program ends as soon as its start-up form is shown; with =window it enters
// the program from the shown form at once (the slot Enter reaches) and ends
// once the main window is shown and its first pass of events, which lists
// the materials, is done. Each step writes "shown <step> <steady-clock ns>"
// to the standard error. Without the variable (every user's run) none of this
// is connected.
static void exitWhenShown(KVForm *form)
{
    const QByteArray mode = qgetenv("BRELVIK_EXIT_WHEN_SHOWN");
    if (mode != "form" && mode != "window")
        return;
    const auto step = [](const char *name) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::fprintf(stderr, "shown %s %lld\n", name,
                     static_cast<long long>(std::chrono::nanoseconds(now).count()));
        std::fflush(stderr);
    };
    QTimer::singleShot(0, form, [form, mode, step] {
        step("form");
        if (mode == "window") {
            step("enter");
            form->accept();
            QTimer::singleShot(0, [step] {
                step("window");
                QCoreApplication::quit();
            });
            return;
        }
        QCoreApplication::quit();
    });
}

QString programVersion(const QString &resource)
{
    QString version = QStringLiteral("24.4.0");
    QFile file(resource);
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray content = file.readAll();
        const int nul = content.indexOf('\0');
        if (nul >= 0)
            content.truncate(nul);
        version = QString::fromLatin1(content).trimmed();
    }
    return version;
}

int qMain(int argc, char **argv)
{
    // Debug output is for developers (QT_LOGGING_RULES="default.debug=true"
    // brings it back); a user's terminal shows the log's lines and warnings.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // No widget of ours draws with OpenGL; windows that could take a GL
    // widget make the first of them load the display's OpenGL driver (tens
    // of ms on X11, a software one included).
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    initResources();
    QLocale::setDefault(QLocale(QStringLiteral("en")));
    {
        // The builder needs an application object but no display: on the
        // minimal platform it connects to none, and its end does not load
        // the fonts' configuration only to drop it (as a display's does,
        // just before the application below loads it again).
        std::vector<char *> temporaryArguments(argv, argv + argc);
        char platformOption[] = "-platform";
        char minimalPlatform[] = "minimal";
        temporaryArguments.push_back(platformOption);
        temporaryArguments.push_back(minimalPlatform);
        int temporaryCount = int(temporaryArguments.size());
        temporaryArguments.push_back(nullptr);
        QApplication temporary(temporaryCount, temporaryArguments.data());
        BrelvikBuilder::instance()->construct();
        if (CloudConsent::Gate *gate = cloudConsentGate()) {
            gate->setPrompter([](const QString &preview) {
                auto dialog = std::make_unique<CloudConsentDialog>(preview);
                dialog->exec();
                return dialog->choice();
            });
        }
    }

    const QString key =
        (*Singleton<ValueRepository>::instance())[QStringLiteral("FormulasDir")]->toString();
    QtSingleApplication app(key, argc, argv);
    // Declared after the application object, so gone before it on every way
    // out of here.
    const ServicesRelease servicesRelease;
    if (app.isRunning()) {
        if (app.sendMessage(QStringLiteral("NewStarted"), 5000))
            return 0;
        // The lock is held, or cannot be read, and no running instance
        // answers: starting anyway could run two instances over one data
        // folder.
        const QString lockFile = QtSingleApplication::lockFilePath(key);
        Logger() << QStringLiteral("Single instance: the lock %1 cannot be taken and no running "
                                   "instance answers")
                        .arg(lockFile);
        QMessageBox::critical(
            nullptr, QObject::tr("Brelvik"),
            QObject::tr("Brelvik cannot start: its lock file\n%1\nis held or cannot be read, "
                        "and no running Brelvik answers.\n\nIf Brelvik does not run under "
                        "your account, remove that file and start again.")
                .arg(QDir::toNativeSeparators(lockFile)));
        return 1;
    }
    BrelvikBuilder::removeLeftoverSaves();
    QObject::connect(&app, &QtSingleApplication::messageReceived, &app,
                     [](const QString &message) {
                         Logger() << QStringLiteral("Message received: %1").arg(message);
                     });

    SplashScreen2 splash(QPixmap(QStringLiteral(":/images/splash.png")),
                         Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    splash.show();
    splash.msg(QObject::tr("Program loading..."));
    app.setQuitOnLastWindowClosed(false);
    QCoreApplication::processEvents();

    const QString version = programVersion();
    QCoreApplication::setApplicationName(QObject::tr("Brelvik"));
    QCoreApplication::setApplicationVersion(version);
    QCoreApplication::processEvents();

    // The database the start-up form offers first is read on the pool while
    // the window is built; entering it then only takes what was read (another
    // one, or the file changed since, is read as ever).
    if (auto *store = dynamic_cast<KVFileRMService *>(rmService()))
        store->readAhead(
            (*Singleton<ValueRepository>::instance())[QStringLiteral("MaterialsFile")]->toString());

    auto mainWindow = std::make_unique<MainWindow>();
    splash.setMainWindow(mainWindow.get());
    QCoreApplication::processEvents();

    auto form = std::make_unique<KVForm>(&splash);
    QCoreApplication::processEvents();
    form->setMainWindow(mainWindow.get());
    app.setActivationWindow(mainWindow.get(), true);
    form->setSplash(&splash);
    QCoreApplication::processEvents();
    form->show();
    splash.msg(QString());
    mainWindow->setStartupWindows(form.get(), &splash);
    exitWhenShown(form.get());

    const int result = app.exec();
    BrelvikBuilder::instance()->deleteLater();
    form.reset();
    mainWindow.reset();
    return result;
}
