#pragma once
// Opening a file that came from someone else. A local copy opens in its default
// program, unless the system would run it: then a dialog warns and offers only
// to show the folder. Addresses with the session token are fetched here, by the
// app, so no browser or other program ever gets the token.
#include <QString>
#include <QUrl>

namespace tivu
{

class Page;

// The warning for a file of this extension (without the dot).
QString programWarningText(const QString &extension);

// Opens the local copy at path from page (the dialog is drawn over it).
void openReceivedFile(Page *page, const QString &path);

// Downloads address into the private folder under a safe form of fileName, then
// opens that copy as above; nothing happens when the page has gone by then. A
// download that fails (an HTTP error, or no data for the long time limit) shows
// failureText, when one is given. The limit counts silence, not the whole download.
void downloadAndOpen(Page *page, const QUrl &address, const QString &fileName,
                     const QString &failureText = {});

} // namespace tivu
