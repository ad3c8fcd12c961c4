/*
 * Offers a two-action sheet for a new story, then either opens the text editor as a dialog overlay
 * or picks one picture and posts its bytes to the service's story upload address. Each sheet
 * action holds the caller through a QPointer and does nothing if that widget is gone by the time
 * it runs. The picker and upload callbacks use the service as their context object, so a closed
 * page only loses the snack bars, not the upload.
 */
#include "messaging/stories/add_status_sheet.h"

#include "core/core_texts.h"
#include "core/network_failure.h"
#include "core/service/tivu_service.h"
#include "messaging/stories/stories_texts.h"
#include "messaging/stories/story_editor.h"
#include "messaging/stories/story_style.h"
#include "platform/media.h"
#include "platform/net/http_client.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/style/icons.h"

#include <QPointer>

namespace tivu
{

namespace
{

// How long the "sharing" snack bar stays up, in milliseconds.
constexpr int kSharingBarMs = 1000;

} // namespace

void showAddStatusSheet(QWidget *from)
{
    OverlayHost *host = OverlayHost::of(from);
    QPointer<QWidget> origin(from);
    showActionSheet(
        host, nullptr,
        {
            SheetAction{icon(QStringLiteral("text_fields"), palette::primary), storiestexts::storyText(),
                        [origin] {
                            if (origin)
                                _showTextStatusEditor(origin);
                        },
                        palette::primary},
            SheetAction{icon(QStringLiteral("photo"), palette::secondary), storiestexts::storyPhoto(),
                        [origin] {
                            if (origin)
                                _pickAndUploadImageStatus(origin);
                        },
                        palette::secondary},
        });
}

Overlay *_showTextStatusEditor(QWidget *from)
{
    OverlayHost *host = OverlayHost::of(from);
    if (!host)
        return nullptr;
    auto *editor = new StoryEditor;
    // From here the overlay holds the editor; both connections use the overlay as context, so they
    // end with it.
    Overlay *o = host->open(editor, Overlay::Kind::Dialog);
    QObject::connect(editor, &StoryEditor::cancelled, o, &Overlay::close);
    // The colour is stored as the hex string from _hexOf, and the overlay closes only after the
    // service call.
    QObject::connect(editor, &StoryEditor::shared, o, [o](const QString &text, const QColor &color) {
        tivu().addTextStatus(text, _hexOf(color));
        o->close();
    });
    editor->focusText();
    return o;
}

void _pickAndUploadImageStatus(QWidget *from)
{
    QPointer<QWidget> origin(from);
    // The service outlives every page: the upload must not end with the page.
    FileDialog::instance().pickFiles(
        from ? from->window() : nullptr, true, true, false, &tivu(), [origin](QList<PickedFile> files) {
            if (files.isEmpty())
                return;
            const PickedFile &f = files.first();
            // Missing or empty bytes end the upload; the "too big" bar appears only when the
            // reported size is above the read limit, and other empty picks return silently.
            if (!f.bytes || f.bytes->isEmpty()) {
                if (f.size > FileDialog::kMaxReadBytes && origin)
                    showSnack(origin, coretexts::fileTooBig());
                return;
            }
            // The upload address is taken from the picked file's name.
            const QUrl url = tivu().statusUploadUrl(f.name);
            if (origin)
                showSnack(origin, storiestexts::storySharing(), kSharingBarMs);
            HttpClient::instance().postBytes(
                url, *f.bytes, "application/octet-stream", &tivu(),
                [origin](const HttpResult &r) {
                    // Any 2xx status, or a page that no longer exists, ends silently; status 0
                    // means there was no HTTP reply, so the network failure text is used instead.
                    if (!origin || (r.status >= 200 && r.status < 300))
                        return;
                    // A refused upload is a failure too, not only a missing reply.
                    const QString why =
                        r.status ? storiestexts::storyHttpStatus(r.status) : networkFailureText(r);
                    showSnack(origin, storiestexts::storyShareFailed(why));
                },
                kHttpNoTimeLimit);
        });
}

} // namespace tivu
