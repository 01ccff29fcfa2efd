#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The child of `parent` named `name`; a test that finds none stops there,
// naming it, instead of failing later on a null pointer.
template<class T> T *requiredChild(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}
