#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

// Reaches a control of a window or dialog by its object name, as the operator's form names it
// ("inputEdit", "deleteHistoryAction"). The search covers everything the form holds (menus, actions,
// the controls of the client area) but not the controls of a dialog the form owns: a dialog is a
// form of its own and is reached first by its own name ("infoDialog"). A name that is missing or
// found more than once fails the test with the name, the type and the form.
//
//     Find<QLineEdit>(window, "inputEdit")->setText(...);
namespace findchild_detail {

template <class T>
void Collect(const QObject& parent, const QString& name, QList<T*>& found) {
    for (QObject* child : parent.children()) {
        if (T* match = qobject_cast<T*>(child); match != nullptr && child->objectName() == name)
            found << match;
        if (qobject_cast<QDialog*>(child) == nullptr) Collect(*child, name, found);
    }
}

}  // namespace findchild_detail

template <class T>
T* Find(const QObject& form, const char* name) {
    QList<T*> found;
    findchild_detail::Collect(form, QString::fromLatin1(name), found);
    if (found.size() == 1) return found.front();
    throw std::runtime_error(std::string(found.isEmpty() ? "no " : "more than one ") +
                             T::staticMetaObject.className() + " named \"" + name + "\" in " +
                             form.metaObject()->className() + " \"" +
                             form.objectName().toStdString() + "\"");
}
