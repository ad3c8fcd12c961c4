/*
 * Opens files received from other people, either already on disk or fetched first.
 * openReceivedFile hands a local file to the system opener, unless programExtension reports an
 * extension the system would run. In that case it shows a warning dialog whose only action reveals
 * the file in its folder. downloadAndOpen fetches the address into the private temp folder and, on
 * success, passes that copy to openReceivedFile.
 */
#include "ui/widgets/received_file.h"

#include <QPointer>

#include "e2e/temp_files.h"
#include "platform/desktop/desktop_url_opener.h"
#include "platform/media.h"
#include "platform/net/http_client.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/page.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/widgets/widgets_texts.h"

namespace tivu
{

QString programWarningText(const QString &extension)
{
    return widgetstexts::programWarning(extension);
}

void openReceivedFile(Page *page, const QString &path)
{
    const QString ext = programExtension(path);
    if (ext.isEmpty()) {
        UrlOpener::instance().openLocalFile(path);
        return;
    }
    // Without a page to draw the dialog over, a program file is neither opened nor warned about.
    OverlayHost *host = page ? OverlayHost::of(page) : nullptr;
    if (!host)
        return;
    showDialog(host, QString(), programWarningText(ext),
               {DialogButton(widgetstexts::showInFolder(), DialogButton::Role::Text,
                             [path] { UrlOpener::instance().revealInFolder(path); }),
                DialogButton(scaffoldstexts::cancelAction()).asDefault()});
}

void downloadAndOpen(Page *page, const QUrl &address, const QString &fileName, const QString &failureText)
{
    const std::optional<QString> folder = tempfiles::ensurePrivateFolder();
    if (!page || !folder || address.isEmpty())
        return;
    // The name is the cleaned file name with a dl_ prefix, so two downloads of the same file name
    // use the same path.
    const QString path = *folder + QStringLiteral("/dl_") + tempfiles::cleanFileName(fileName);
    HttpDownloadOptions opts;
    opts.filePath = path;
    // Only silence ends it: a large file on a slow link still arrives.
    opts.timeoutMs = kHttpNoTimeLimit;
    opts.idleTimeoutMs = kHttpLongTimeoutMs;
    QPointer<Page> self(page);
    HttpClient::instance().download(
        address, page, {},
        [self, path, failureText](const HttpResult &r) {
            // The page is held weakly: if it was destroyed, or has left the stack, by the time the
            // reply comes, nothing is opened or shown.
            if (!self || !self->isInStack())
                return;
            // Only status 200 counts as success; any other status shows failureText, if one was
            // given.
            if (r.status == 200)
                openReceivedFile(self, path);
            else if (!failureText.isEmpty())
                showSnack(self, failureText, kSnackDefault);
        },
        opts);
}

} // namespace tivu
