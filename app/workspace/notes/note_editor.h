#pragma once
// Edits one note or writes a new one. Text, colour, pin, tags and link are
// sent once, when the editor is left; attachments and deletion act at once.
#include "records/records.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/page.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace tivu
{

class IconButton;
class PendingNote;
class Spinner;
struct PickedFile;

class NoteEditorScreen : public Page
{
    Q_OBJECT
public:
    explicit NoteEditorScreen(const std::optional<Note> &note, QWidget *parent = nullptr);
    ~NoteEditorScreen() override;

    // The newest copy of note id the service holds (the notes list, note
    // search results, linked notes, universal search), else fallback. An
    // editor opened on an older copy would send its old fields back.
    static std::optional<Note> newestCopyOf(qint64 id, const std::optional<Note> &fallback = std::nullopt);

    // How long a note this editor created may take to appear in the list, and
    // how long an upload may make no progress; shortened by tests.
    static constexpr int kCreateWaitMs = 30'000;
    // A back press this soon after the offline warning leaves without saving.
    static constexpr qint64 kLeaveAgainMs = 3000;
    static constexpr int kUploadStallMs = 40'000;
    static void setTimings(int createWaitMs, int uploadStallMs);

    // Saves and leaves; offline with unsaved changes it stays and says so,
    // each time, unless the last warning is less than kLeaveAgainMs old.
    void leave();
    void addTag(const QString &text);
    void setColor(const std::optional<QString> &color);
    void setPinned(bool on) { _pinned = on; }
    void setLink(const std::optional<NoteLink> &link);
    void removeTag(const QString &tag);
    void deleteNote();
    // The paper-clip action: pick one file and upload it to this note.
    void pickAndUploadFile();
    void openLinkPicker();
    void openLink();
    void openGraph(const QString &kind, const Json &refId, const QString &title);
    void openAttachment(const NoteFile &file);

    std::optional<qint64> noteId() const;
    // The attachments shown: the note as last listed by the server, else as known here.
    QList<NoteFile> files() const;
    bool isUploading() const { return _uploading; }
    QLineEdit *titleInput() const { return _titleC; }
    QPlainTextEdit *bodyInput() const { return _bodyC; }
    QLineEdit *tagInput() const { return _tagC; }
    const QStringList &tags() const { return _tags; }
    const std::optional<NoteLink> &link() const { return _noteLink; }
    Overlay *linkPicker() const { return _picker; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    bool save();        // false when changes could not go out
    void rebuildRows(); // the tags, the suggestions and the link
    void rebuildLinkRow();
    void rebuildFiles();
    void applyColour();
    void updateActions();
    void setUploading(bool on);
    void upload(const PickedFile &file);
    // Yields the note's id, creating the note first when it has none.
    void ensureSavedNote(std::function<void(std::optional<qint64>)> then);

    static inline int _createWaitMs = kCreateWaitMs;
    static inline int _uploadStallMs = kUploadStallMs;

    QTimer _rebuildSoon;
    std::optional<Note> _note;
    std::optional<Note> _created;
    QLineEdit *_titleC;
    QPlainTextEdit *_bodyC;
    QLineEdit *_tagC;
    std::optional<QString> _color;
    bool _pinned = false;
    QStringList _tags;
    std::optional<NoteLink> _noteLink;
    bool _saved = false; // nothing more may be added
    bool _done = false;  // the save on leaving has run (or the note was deleted)
    bool _uploading = false;
    std::optional<qint64> _warnedAt; // clock().elapsedMs() of the last offline warning
    QPointer<PendingNote> _pending;
    QPointer<Overlay> _picker;
    Spinner *_spinner;
    IconButton *_graphAction;
    IconButton *_attachAction;
    IconButton *_deleteAction;
    QWidget *_filesRow;
    QList<qint64> _shownFileIds;
    QWidget *_tagRow;
    QWidget *_suggestRow;
    QWidget *_linkRow;
};

// Pushes the note editor for note noteId on the navigator holding from, on
// the newest copy the service holds (fallback when it holds none); a note
// known nowhere shows a message instead. Returns whether the editor opened.
bool openNoteEditor(QWidget *from, qint64 noteId, const std::optional<Note> &fallback = std::nullopt);

} // namespace tivu
