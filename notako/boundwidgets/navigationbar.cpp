/*
 * Lays out four buttons around a caption and turns each click into a move of the attached data
 * source. Each click ends in run(), which takes member function pointers for the move, an edge
 * test and the move that brings the source back onto the edge row. Previous and Next pass all
 * three, while First and Last pass only the move. A failed move is reported through moveFailed.
 */
#include "navigationbar.h"

#include "notako/core/datasource.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace Db {

NavigationBar::NavigationBar(const QString &name, const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_caption(new QLabel(caption, this)) {
    setObjectName(name);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adds each button to the layout at once, so the order of the calls is the order from left to
    // right.
    auto button = [this, layout](const QString &objectName, const QString &text,
                                 const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(objectName);
        b->setText(text);
        b->setToolTip(tip);
        b->setAccessibleName(tip); // what the arrow means, not the arrow
        b->setAutoRaise(false);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // A click leaves the keyboard focus where it was, for instance in a control being edited.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
        return b;
    };
    QToolButton *first = button(u"First"_s, u"|◀"_s, u"先頭"_s);
    QToolButton *previous = button(u"Previous"_s, u"◀"_s, u"前"_s);
    m_caption->setObjectName(u"Caption"_s);
    m_caption->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_caption->setAutoFillBackground(true);
    m_caption->setContentsMargins(4, 0, 4, 0);
    m_caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_caption);
    QToolButton *next = button(u"Next"_s, u"▶"_s, u"次"_s);
    QToolButton *last = button(u"Last"_s, u"▶|"_s, u"最後"_s);
    connect(first, &QToolButton::clicked, this,
            [this] { run(&DataSource::moveFirst, nullptr, nullptr); });
    connect(previous, &QToolButton::clicked, this,
            [this] { run(&DataSource::movePrevious, &DataSource::moveFirst, &DataSource::bof); });
    connect(next, &QToolButton::clicked, this,
            [this] { run(&DataSource::moveNext, &DataSource::moveLast, &DataSource::eof); });
    connect(last, &QToolButton::clicked, this,
            [this] { run(&DataSource::moveLast, nullptr, nullptr); });
}

void NavigationBar::setDataSource(DataSource *source) {
    // The QPointer turns null when the source is destroyed, and run() then ignores clicks.
    m_source = source;
}

QString NavigationBar::caption() const {
    return m_caption->text();
}

void NavigationBar::run(Status (DataSource::*move)(), Status (DataSource::*atEnd)(),
                        bool (DataSource::*end)() const) {
    if (!m_source)
        return;
    Status status = (m_source->*move)();
    // After Next from the last of five rows, eof() holds and moveLast returns to row 4. A failed
    // move skips this and keeps its own status.
    if (status && atEnd && (m_source->*end)())
        status = (m_source->*atEnd)();
    if (!status)
        emit moveFailed(status);
}

} // namespace Db
