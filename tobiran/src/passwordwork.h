#pragma once

#include <QApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace tobiran {

// Password work (hashing, verifying, and the settings it reads and writes) runs one piece at a
// time: a check that mends a stored value must not land after a newer registration.
QMutex &passwordWorkLock();

// Shows the wait cursor for as long as it lives.
class WaitCursor : public QObject {
public:
    explicit WaitCursor(QObject *owner)
        : QObject(owner) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() override { QApplication::restoreOverrideCursor(); }
};

// Runs password work off the GUI thread, which would otherwise stop painting for the second a
// hash at the moderate work factor takes. The wait cursor shows meanwhile; `done` gets the
// result on the GUI thread, unless `owner` has gone by then.
template <typename Work, typename Done> void runPasswordWork(QObject *owner, Work work, Done done) {
    using Result = std::invoke_result_t<Work>;
    auto *cursor = new WaitCursor(owner);
    QtConcurrent::run([work = std::move(work)] {
        const QMutexLocker lock(&passwordWorkLock());
        return work();
    }).then(owner, [cursor, done = std::move(done)](Result result) {
        delete cursor;
        done(result);
    });
}

} // namespace tobiran
