#pragma once
// The menu of a conversation row and its steps: open, invite or follow link,
// block, delete with confirmation.
#include <QString>

#include "records/records.h"

class QWidget;

namespace tivu
{

class Overlay;

// A bottom sheet: heading with avatar and name, "Aç", the link entry (groups) or
// "Engelle" (others), and the delete entry.
Overlay *_tileMenu(QWidget *context, const Chat &chat, bool isChannel);

// "Sil" deletes the chat at once (and tells the server) and confirms for 4 seconds.
Overlay *_confirmDelete(QWidget *context, const Chat &chat);

// Asks for the invite ("groupLink") or follow ("channelLink") link and shows it
// kShareLinkDelayMs later, while the page of context is still shown: only the
// link answering this request, "(alınıyor…)" until it comes and "(alınamadı)"
// once it is refused or past its limit (_showRequestedLink).
void _shareLink(QWidget *context, const QString &command, const Chat &chat);
inline constexpr int kShareLinkDelayMs = 700;

} // namespace tivu
