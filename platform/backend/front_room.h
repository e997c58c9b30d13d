#pragma once
// Room before a list's first item, for lists that take new items mostly at the top.

#include <QList>

// Gives the list free room before its first item (the block a prepend grows into), so that items
// put in at the top shift none of the others until that room is used up: the one move of every
// item happens now, not when the first new item comes.
template <typename T>
void makeRoomAtFront(QList<T> &list)
{
    if (list.isEmpty())
        return;
    const T first = list.first();   // a copy: the list moves while it takes it
    list.prepend(first);
    list.removeFirst();
}
