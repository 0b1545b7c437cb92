#include "lookupcombo.h"

#include "notako/core/datasource.h"
#include "notako/core/datasourcemodel.h"
#include "notako/core/lookupindex.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QStringListModel>

namespace Db {

LookupCombo::LookupCombo(const QString &name, QWidget *parent)
    : QComboBox(parent) {
    setObjectName(name);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Completion would scan the whole list at every keystroke.
    setCompleter(nullptr);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *list = new QListView(this);
    list->setUniformItemSizes(true); // no measuring of every row of a long list
    setView(list);
    // A picked item gives its text; the item itself does not stay current
    // (see setRowSource).
    connect(this, &QComboBox::textActivated, this, [this](const QString &picked) {
        QMetaObject::invokeMethod(
            this, [this, picked] { setTextQuietly(picked); }, Qt::QueuedConnection);
    });
}

DataSource *LookupCombo::rowSource() const {
    return m_rowSource;
}

void LookupCombo::setRowSource(DataSource *rowSource, const QString &listField,
                               const QString &lookupStatement) {
    m_rowSource = rowSource;
    m_lookupStatement = lookupStatement;
    m_model = new DataSourceModel(rowSource, this);
    m_model->setColumns({GridColumn{listField, listField}});
    const QString text = currentText();
    setModel(m_model);
    setModelColumn(0);
    setTextQuietly(text);
    // The combo's value is the text of its edit area, never a list item: an
    // item that stayed current would put its text back into the edit area
    // whenever the list's values change, over what the user typed. A new list
    // makes the combo pick its first item, and a pick makes that item current:
    // the text stays, the item does not.
    const auto keep = [this] { m_keptText = currentText(); };
    const auto restore = [this] {
        if (currentIndex() != -1 || currentText() != m_keptText)
            setTextQuietly(m_keptText);
    };
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, keep);
    connect(m_model, &QAbstractItemModel::modelReset, this, restore);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, keep);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, restore);
}

void LookupCombo::setTextQuietly(const QString &text) {
    const bool blocked = blockSignals(true);
    setCurrentIndex(-1);
    setEditText(text);
    blockSignals(blocked);
}

void LookupCombo::lookupRefresh() {
    const QString kept = currentText();
    if (m_index)
        m_index->requestUpdate();
    if (m_rowSource) {
        m_rowSource->setRecordSource(m_lookupStatement);
        if (Status status = m_rowSource->refresh(); !status)
            emit lookupFailed(status);
    }
    setTextQuietly(kept);
}

void LookupCombo::showPopup() {
    lookupRefresh();
    QComboBox::showPopup();
}

void LookupCombo::narrowAsTyped(const QString &table, const QString &column) {
    m_narrowTable = table;
    m_narrowColumn = column;
    m_narrowed = new QStringListModel(this);
    m_narrowing = new QCompleter(m_narrowed, this);
    m_narrowing->setObjectName(objectName() + QStringLiteral("Narrowing"));
    // Not the line edit's own completer: that one would fill in the edit area
    // as the user moves through the offers. The offers are already narrowed.
    m_narrowing->setWidget(lineEdit());
    m_narrowing->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_narrowing->setMaxVisibleItems(maxVisibleItems());
    // After the completer's own filter, so that it runs first.
    m_narrowing->popup()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &LookupCombo::narrow);
    connect(m_narrowing, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &picked) {
                setCurrentIndex(-1);
                setEditText(picked);
            });
}

QStringList LookupCombo::narrowedValues() const {
    return m_narrowed ? m_narrowed->stringList() : QStringList();
}

// The offers show unasked while the user types, so a click beside them is
// meant for what lies there (the search button, most often): the offers close
// and the click goes on to it, instead of being spent on closing them.
bool LookupCombo::eventFilter(QObject *watched, QEvent *event) {
    QAbstractItemView *offers = m_narrowing ? m_narrowing->popup() : nullptr;
    if (watched != offers || event->type() != QEvent::MouseButtonPress)
        return QComboBox::eventFilter(watched, event);
    const auto *press = static_cast<QMouseEvent *>(event);
    const QPoint global = press->globalPosition().toPoint();
    if (offers->rect().contains(offers->mapFromGlobal(global)))
        return false;
    offers->hide();
    // The user has gone on: a list brought up to date later offers nothing unasked.
    m_narrowedText.clear();
    QWidget *target = QApplication::widgetAt(global);
    if (!target || target->window() != window())
        return true;
    const QPointF local = target->mapFromGlobal(press->globalPosition());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent replay(type, local, press->globalPosition(), press->button(),
                           type == QEvent::MouseButtonPress ? press->buttons() : Qt::NoButton,
                           press->modifiers());
        QApplication::sendEvent(target, &replay);
    }
    return true;
}

void LookupCombo::showEvent(QShowEvent *event) {
    QComboBox::showEvent(event);
    if (m_narrowing)
        ensureIndex();
}

bool LookupCombo::ensureIndex() {
    if (m_index)
        return true;
    if (!m_rowSource || m_rowSource->databaseName().isEmpty())
        return false;
    m_index = LookupIndex::forDatabase(m_rowSource->databaseName());
    m_narrowList = m_index->addList(m_narrowTable, m_narrowColumn);
    // A list built or brought up to date while the user is at the typed text
    // (offers shown, or none found yet) offers again.
    connect(m_index.get(), &LookupIndex::listsChanged, this, [this] {
        if (m_narrowing->popup()->isVisible() ||
            (lineEdit()->hasFocus() && !m_narrowedText.isEmpty() &&
             currentText() == m_narrowedText))
            narrow(currentText());
    });
    return true;
}

void LookupCombo::narrow(const QString &typed) {
    m_narrowedText = typed;
    const QStringList values =
        ensureIndex() ? m_index->matches(m_narrowList, typed, NarrowedLimit) : QStringList();
    m_narrowed->setStringList(values);
    if (values.isEmpty()) {
        m_narrowing->popup()->hide();
        return;
    }
    // No offer is current, so Enter keeps what was typed; under the whole combo.
    m_narrowing->setCompletionPrefix(QString());
    m_narrowing->complete(QRect(lineEdit()->mapFrom(this, QPoint(0, 0)), size()));
    m_narrowing->popup()->setCurrentIndex(QModelIndex());
}

} // namespace Db
