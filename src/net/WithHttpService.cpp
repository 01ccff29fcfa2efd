#include "WithHttpService.h"

#include "BackgroundThread.h"
#include "HttpService.h"
#include "Singleton.h"

#include <memory>

void withHttpService(QObject *context, std::function<void(HttpService *)> function)
{
    if (!context || !function)
        return;
    auto *thread = Singleton<BackgroundThread<HttpService>>::instance();
    if (HttpService *service = thread->object()) {
        function(service);
        return;
    }

    // Connect first, then look again: the thread may have published the
    // service in between, in which case the queued call is already on its way
    // and the flag keeps the function from running twice.
    struct Pending
    {
        std::function<void(HttpService *)> function;
        QMetaObject::Connection connection;
        bool done = false;
    };
    auto pending = std::make_shared<Pending>();
    pending->function = std::move(function);
    auto runOnce = [pending, thread]() {
        if (pending->done)
            return;
        HttpService *service = thread->object();
        if (!service)
            return;
        pending->done = true;
        QObject::disconnect(pending->connection);
        auto function = std::move(pending->function);
        function(service);
    };
    pending->connection = QObject::connect(thread, &BackgroundThreadBase::initialized, context,
                                           runOnce, Qt::QueuedConnection);
    if (thread->object())
        runOnce();
}
