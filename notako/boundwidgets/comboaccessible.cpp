/*
 * Gives assistive tools their view of a lookup combo. Once the factory is installed, Qt asks it
 * for an interface when an object needs one, and it answers for combos of the matching class with
 * a ComboAccessible. That object keeps no copy of the combo's state: text, flags and children are
 * read from the live widget at each call, and the opening actions go back to it.
 */
#include "comboaccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace Db {

namespace {

class ComboAccessible : public QAccessibleWidget {
public:
    explicit ComboAccessible(QComboBox *combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return combo()->currentText();
        return QAccessibleWidget::text(t); // the name: accessible name, else the label
    }

    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        st.expandable = true;
        // The list view exists while closed too, so its visibility is what tells an open list.
        st.expanded = combo()->view() && combo()->view()->isVisible();
        st.editable = combo()->isEditable();
        return st;
    }

    // The drop-down list, then the edit field.
    int childCount() const override { return combo()->lineEdit() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    // Must agree with child: in an editable combo the edit field is 1 both ways, and an object
    // that is neither child gives -1.
    int indexOfChild(const QAccessibleInterface *child) const override {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->lineEdit() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    // Opening the list is pressing the drop-down button: it runs the lookup refresh.
    void doAction(const QString &name) override {
        if (name == showMenuAction() || name == pressAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    // The cast holds because the constructor accepts nothing but a QComboBox.
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *lookupComboFactory(const QString &className, QObject *object) {
    // Qt tries the object's own class name and then those of its base classes, so a subclass
    // matches too; nullptr leaves the object to other factories.
    if (className == u"Db::LookupCombo"_s)
        if (auto *combo = qobject_cast<QComboBox *>(object))
            return new ComboAccessible(combo);
    return nullptr;
}

} // namespace

void installComboAccessibility() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(lookupComboFactory);
}

} // namespace Db
