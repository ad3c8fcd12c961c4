#pragma once
// The desktop's share sheet: the system offers none, so a small sheet inside
// the window shows the text and copies it.
#include <QString>

class QWidget;

namespace tivu
{

class Overlay;

// "Paylaş" with the text (selectable) and "Kopyala", which copies it, closes
// the sheet and confirms briefly.
Overlay *showShareSheet(const QWidget *context, const QString &text);

} // namespace tivu
