#pragma once
// Small pieces of the home screen shared by its pages, dialogs and the calls tab:
// the short message bar, the link dialog, the empty-state panel and the avatar.
// Each takes a widget of the window it belongs to (for its overlay and bar hosts).
#include <QColor>
#include <QList>
#include <QString>

#include "ui/scaffolds/dialogs.h"

#include <functional>
#include <optional>

class QWidget;

namespace tivu
{

class Avatar;
class Overlay;

// A message bar with text for 2 seconds.
void _soonSnack(const QWidget *context, const QString &text);

// A dialog with title, the text selectable at size 12 in a scrolling area (or
// "(alınıyor…)" when there is no text), the given buttons and "Kapat".
Overlay *_linkDialog(const QWidget *context, const QString &title, const std::optional<QString> &text,
                     const QList<DialogButton> &before = {});

// Asks for a group's invite ("groupLink") or a channel's follow ("channelLink")
// link (command) and, delayMs later while the page of context is still shown,
// shows the link dialog titled title: the link that answered this request, or
// "(alınıyor…)" while none has; an answer that comes while the request still
// waits fills the dialog in place, and a request refused or past its limit
// reads "(alınamadı)". With copy, its button (shown once there is a
// link) hands the link to copy.done.
struct LinkCopy {
    QString text;
    std::function<void(const QString &link)> done;
};
void _showRequestedLink(QWidget *context, const QString &command, qint64 chatId, const QString &title,
                        int delayMs, const std::optional<LinkCopy> &copy = std::nullopt);

// A centred empty-state panel (icon font name, title, subtitle).
QWidget *_empty(const QString &icon, const QString &title, const QString &subtitle,
                QWidget *parent = nullptr);

// A round avatar of radius 23: the name's upper-cased first character in bold white
// ("?" for an empty name), or the named icon in white at 20 px when icon is given.
Avatar *_avatar(const QString &name, const QColor &colour, const QString &icon = {},
                QWidget *parent = nullptr);

// The user's own address in the link dialog.
void _showAddress(const QWidget *context);

} // namespace tivu
