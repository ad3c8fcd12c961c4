#include "workspace/notes/pending_note.h"

#include "core/app_snack.h"
#include "core/service/tivu_service.h"
#include "workspace/notes/notes_texts.h"

namespace tivu
{

PendingNote::PendingNote(QSet<qint64> before, std::function<void(std::optional<Note>)> done, int waitMs)
    : QObject(&tivu()), _before(std::move(before)), _done(std::move(done))
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] { finish(std::nullopt); });
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
        if (!what.touchesList(ServiceDelta::Workspace))
            return;
        // A new note with the text that was sent, else (unless strict) the first new one.
        const Note *first = nullptr;
        for (const Note &n : tivu().notes) {
            if (_before.contains(n.id))
                continue;
            if (sent && n.title == sent->first && n.body == sent->second) {
                finish(n);
                return;
            }
            if (!first)
                first = &n;
        }
        if (first && !strict)
            finish(*first);
    });
    _timer.start(waitMs);
}

void PendingNote::finish(std::optional<Note> note)
{
    if (!_done)
        return;
    disconnect(&tivu(), nullptr, this, nullptr);
    _timer.stop();
    auto done = std::move(_done);
    _done = nullptr;
    if (note && leftDraft) {
        if (const std::optional<NoteUpdate> change = noteChange(*note, *leftDraft))
            tivu().updateNote(note->id, *change);
    } else if (!note && leftDraft && !quiet) {
        // The editor is gone: the user hears of it here or not at all.
        showAppSnack(notestexts::saveFailed());
    }
    done(std::move(note));
    deleteLater();
}

} // namespace tivu
