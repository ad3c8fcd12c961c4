#pragma once
// The steps behind a community row: adding one of the user's groups to it, and
// deleting it after a confirmation.
#include "records/records.h"

class QWidget;

namespace tivu
{

class Overlay;

// A sheet of the groups not yet in the community (channels never); picking one
// asks the server to add it. With none, a 2-second "Eklenecek grup yok…" bar.
Overlay *_addGroupToCommunity(QWidget *context, const Community &community);

// "Sil" removes the community at once and tells the server; no message.
Overlay *_confirmDeleteCommunity(QWidget *context, const Community &community);

} // namespace tivu
