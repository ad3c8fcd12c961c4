#pragma once
// Edits one note or writes a new one. Text, colour, pin, tags and link are
// sent once, when the editor is left; deletion acts at once.
#include "core/records.h"
#include "ui/page.h"

#include <QTimer>

#include <optional>

class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;

namespace tivu
{

class NoteEditorScreen : public Page
{
    Q_OBJECT
public:
    explicit NoteEditorScreen(const std::optional<Note> &note, QWidget *parent = nullptr);
    ~NoteEditorScreen() override;

    // Saves and leaves; offline with unsaved changes it stays and says so, and
    // the next leave saves again and goes.
    void leave();
    void addTag(const QString &text);
    void setColor(const std::optional<QString> &color);
    void setPinned(bool on) { _pinned = on; }
    void setLink(const std::optional<NoteLink> &link);
    void removeTag(const QString &tag);
    void deleteNote();

    QLineEdit *titleInput() const { return _titleC; }
    QPlainTextEdit *bodyInput() const { return _bodyC; }
    QLineEdit *tagInput() const { return _tagC; }
    const QStringList &tags() const { return _tags; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool save(); // false when changes could not go out
    void rebuildRows();
    void applyColour();

    QTimer _rebuildSoon;
    std::optional<Note> _note;
    QLineEdit *_titleC;
    QPlainTextEdit *_bodyC;
    QLineEdit *_tagC;
    std::optional<QString> _color;
    bool _pinned = false;
    QStringList _tags;
    std::optional<NoteLink> _noteLink;
    bool _saved = false;
    bool _warnedOffline = false;
    QWidget *_tagRow;
    QWidget *_suggestRow;
    QWidget *_linkRow;
};

} // namespace tivu
