#include "termination.h"

#include "formmanager.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

void closeEveryForm() {
    FormManager &manager = FormManager::instance();
    // The main menu's unloading closes the working forms in their order.
    manager.unload(u"CD_MAIN"_s);
    for (const QString &name : manager.loadedNames())
        manager.unload(name);
}

#ifdef Q_OS_UNIX
int g_signalPipe[2] = {-1, -1};

// A signal handler may do next to nothing: it hands the request to the event loop.
void requestClose(int) {
    const char byte = 1;
    (void)!::write(g_signalPipe[0], &byte, 1);
}
#endif

} // namespace

void Termination::closeFormsOnRequest() {
#ifdef Q_OS_UNIX
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        (void)!::read(g_signalPipe[1], &byte, 1);
        closeEveryForm();
    });
    struct sigaction action = {};
    action.sa_handler = requestClose;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
#endif
}
