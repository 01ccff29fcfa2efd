#pragma once

#include <QThread>

// A thread that owns one service object and announces it once the object
// exists. The destructor of a thread that is still running asks it to quit,
// waits up to a second and then terminates it.
class BackgroundThreadBase : public QThread
{
    Q_OBJECT

public:
    explicit BackgroundThreadBase(QObject *parent = nullptr);
    ~BackgroundThreadBase() override;

signals:
    // Emitted on the thread itself once its object has been created; carries
    // the thread object.
    void initialized(BackgroundThreadBase *thread);

protected:
    // Connects the application's aboutToQuit to quit (once), when there is an
    // application object.
    void quitWithApplication();
};
