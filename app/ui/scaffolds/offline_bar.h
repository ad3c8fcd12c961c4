#pragma once
// The message bar for a command that cannot go out while offline.
class QWidget;

namespace tivu
{

// Shows the offline text over context's window.
void showOfflineBar(const QWidget *context);
// Offline a command would be dropped: says so over context and answers true,
// so the caller keeps everything as it is.
bool saidOffline(const QWidget *context);

} // namespace tivu
