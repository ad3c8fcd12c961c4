#pragma once
// Adding a story: the sheet that offers a text or a photo story, the text
// story editor and the photo upload.
class QWidget;

namespace tivu
{

class Overlay;

// Opens the add sheet over the window that holds from.
void showAddStatusSheet(QWidget *from);
// The text story editor; nullptr without an overlay host.
Overlay *_showTextStatusEditor(QWidget *from);
// Asks for one picture and posts it to the story upload address. The bars are
// shown only while from still exists; the upload goes on without it.
void _pickAndUploadImageStatus(QWidget *from);

} // namespace tivu
