#include "termination.h"

#include "formmanager.h"
#include "messagebox.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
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

// The system's request is no answer to a question: a waiting box counts as
// not clicked (No), and the forms close once the handlers that showed the
// boxes have returned.
void endOnRequest() {
    MessageBox::closeWaiting();
    MessageBox::whenNoneWaits(closeEveryForm);
}

#ifdef Q_OS_UNIX
int g_signalPipe[2] = {-1, -1};

// A signal handler may do next to nothing: it hands the request to the event
// loop. It leaves errno as it found it for the code it interrupted, and never
// blocks: a full pipe already holds a request.
void requestClose(int) {
    const int interrupted = errno;
    const char byte = 1;
    (void)!::write(g_signalPipe[0], &byte, 1);
    errno = interrupted;
}
#endif

} // namespace

void Termination::closeFormsOnRequest() {
#ifdef Q_OS_UNIX
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    for (int end : g_signalPipe) {
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        // Requests that came together are one request.
        char bytes[64];
        while (::read(g_signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        endOnRequest();
    });
    struct sigaction action = {};
    action.sa_handler = requestClose;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
#endif
}
