#pragma once
// The dialogs that create a group, a channel or a community. Each sends one
// command and waits for nothing: the new item shows with the next "state".
#include <QString>

#include <functional>

class QWidget;

namespace tivu
{

class Overlay;

// A one-field name dialog: "Vazgeç" closes; "Oluştur" closes and, when the
// trimmed name is not empty, runs create with it.
Overlay *_promptDialog(QWidget *context, const QString &title, const QString &hint,
                       std::function<void(const QString &name)> create);

Overlay *_newGroup(QWidget *context);
Overlay *_newChannel(QWidget *context);
// Asks for the organisations first; the dialog's organisation choice follows
// the list while it is open.
Overlay *_newCommunity(QWidget *context);

} // namespace tivu
