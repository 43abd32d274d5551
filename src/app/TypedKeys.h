#pragma once

#include <QKeyEvent>
#include <QKeySequence>
#include <QString>

namespace vakto {

// The characters a key press types into an edit, as the key filters of the fields see them.
// Keys that type nothing (arrows, Delete, function keys), backspace, the keys the window or
// dialog acts on (Enter, Escape, Tab) and undo and redo (Ctrl+Z, Ctrl+Y) give an empty text and
// always pass: undo brings back only a text the field held before. Control characters
// such as Ctrl+V are typed characters like any other: a field that lets only digits through
// discards them, so nothing reaches the field around its filter by the keyboard.
inline QString TypedCharacters(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return {};
    default:
        break;
    }
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) return {};
    // Ctrl with a letter types that letter's control character (Ctrl+V is code 22), whatever
    // text the platform puts into the event.
    if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        return QString(QChar(key->key() - Qt::Key_A + 1));
    return key->text();
}

}  // namespace vakto
