#pragma once
// Pieces the note editor's files share: a chip, and emptying a row.
class QPushButton;
class QString;
class QWidget;

namespace tivu::note_editor_kit
{

// Deletes every widget of w's layout.
void clearRow(QWidget *w);

// A tag or link chip, shown as written.
QPushButton *chip(const QString &text, const QString &name);

} // namespace tivu::note_editor_kit
