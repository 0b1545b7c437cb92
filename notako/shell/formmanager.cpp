#include "formmanager.h"

#include "messagebox.h"
#include "notako/core/datasource.h"
#include "twips.h"

#include <QApplication>
#include <QWindow>

using namespace Qt::StringLiterals;

FormManager &FormManager::instance() {
    static FormManager manager;
    return manager;
}

FormManager::FormManager() {
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp,
                     [this](QWindow *window) { focusWindowChanged(window); });
}

void FormManager::registerForm(const QString &name, Factory factory) {
    if (!m_factories.contains(name))
        m_order.append(name);
    m_factories.insert(name, std::move(factory));
}

bool FormManager::isRegistered(const QString &name) const {
    return m_factories.contains(name);
}

QStringList FormManager::registeredNames() const {
    return m_order;
}

Form *FormManager::show(const QString &name) {
    Form *shown = form(name);
    if (!shown) {
        const auto factory = m_factories.constFind(name);
        if (factory == m_factories.cend())
            return nullptr;
        shown = (*factory)();
        if (!shown)
            return nullptr;
        shown->setObjectName(name);
        m_forms.insert(name, shown);
        shown->loadHandler();
        // A load handler may unload its own form.
        if (form(name) != shown)
            return nullptr;
    }
    shown->setWindowState(shown->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    shown->show();
    Twips::applyFrame(shown);
    shown->raise();
    activate(name);
    return form(name);
}

void FormManager::activate(const QString &name) {
    Form *target = form(name);
    if (!target || !target->isVisible())
        return;
    m_requested.removeAll(target);
    m_requested.append(target);
    target->activateWindow();
    becameActive(target);
}

void FormManager::becameActive(Form *form) {
    if (m_active == form)
        return;
    m_active = form;
    form->activateHandler();
}

void FormManager::focusWindowChanged(QWindow *window) {
    // Focus going to another program, or to a box or the help window, changes
    // nothing: coming back from there re-activates no form.
    if (!window)
        return;
    Form *focused = nullptr;
    for (const QPointer<Form> &candidate : std::as_const(m_forms)) {
        if (candidate && candidate->windowHandle() == window)
            focused = candidate;
    }
    if (!focused)
        return;
    m_requested.removeAll(nullptr);
    const int requested = m_requested.indexOf(focused);
    if (requested >= 0) {
        // The report of an activation that this manager asked for: already
        // handled when it was asked; a later request supersedes it.
        m_requested.erase(m_requested.begin(), m_requested.begin() + requested + 1);
        return;
    }
    m_requested.clear();
    becameActive(focused);
}

void FormManager::unload(const QString &name) {
    QPointer<Form> target = form(name);
    if (!target || m_unloading.contains(name))
        return;
    // While a box waits, the handler that showed it is on the stack, and its
    // form must outlive it: the unload follows once the box has returned.
    if (MessageBox::isWaiting()) {
        MessageBox::whenNoneWaits([this, name] { unload(name); });
        return;
    }
    m_unloading.insert(name);

    // What cannot be stored is not lost without a word: the user keeps the
    // window with the typing in it, or closes it knowing it is gone.
    QStringList reasons;
    const auto sources = target->findChildren<Db::DataSource *>();
    for (Db::DataSource *source : sources) {
        if (Db::Status status = source->writePendingEdits(); !status)
            reasons << status.message();
    }
    if (!reasons.isEmpty()) {
        reasons.removeDuplicates();
        const MessageBox::Answer answer =
            MessageBox::show(u"変更を保存出来ませんでした。"_s + u"\r\n"_s +
                                 reasons.join(u"\r\n"_s) + u"\r\n"_s + u"保存せずに閉じますか？"_s,
                             MessageBox::QuestionYesNo);
        if (answer != MessageBox::Answer::Yes) {
            m_unloading.remove(name);
            return;
        }
    }

    if (target)
        target->unloadHandler();
    m_unloading.remove(name);
    m_forms.remove(name);
    m_requested.removeAll(target);
    if (target) {
        if (m_active == target)
            m_active = nullptr;
        target->hide();
        // Later, since the unload may come from one of the form's own handlers.
        target->deleteLater();
    }
    if (m_forms.isEmpty() && m_quitWhenLastUnloaded)
        QCoreApplication::exit(0);
}

bool FormManager::isLoaded(const QString &name) const {
    return form(name) != nullptr;
}

Form *FormManager::form(const QString &name) const {
    return m_forms.value(name);
}

QStringList FormManager::loadedNames() const {
    QStringList names;
    for (auto it = m_forms.cbegin(); it != m_forms.cend(); ++it) {
        if (it.value())
            names << it.key();
    }
    return names;
}

void FormManager::resetForTests() {
    m_quitWhenLastUnloaded = false;
    const QStringList names = loadedNames();
    for (const QString &name : names)
        unload(name);
    for (const QPointer<Form> &left : std::as_const(m_forms))
        delete left.data();
    m_forms.clear();
    m_factories.clear();
    m_order.clear();
    m_unloading.clear();
    m_requested.clear();
    m_active = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
