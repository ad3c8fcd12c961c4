/*
 * Holds the Turkish user-facing strings of the notes pages as inline functions, grouped by the
 * page or feature that shows them.
 */
#pragma once
// Texts of the notes pages, in one place.
#include <QString>

namespace tivu::notestexts
{

// --- used by several workspace pages ---
inline QString notesTitle()
{
    return QStringLiteral("Notlar");
}
inline QString titleHint()
{
    return QStringLiteral("Başlık");
}
inline QString noNotes()
{
    return QStringLiteral("Not yok");
}

// --- linked notes ---
inline QString linkedNotesPrefix()
{
    return QStringLiteral("İlgili notlar · ");
}
inline QString noLinkedNotes()
{
    return QStringLiteral("Bağlı not yok");
}

// --- note editor ---
inline QString attachFile()
{
    return QStringLiteral("Dosya/resim ekle");
}
inline QString pin()
{
    return QStringLiteral("Sabitle");
}
inline QString colour()
{
    return QStringLiteral("Renk");
}
inline QString noColour()
{
    // Returned by renkAd when a note has no colour.
    return QStringLiteral("Renksiz");
}
inline QString bodyHint()
{
    return QStringLiteral("Not…");
}
inline QString addTag()
{
    return QStringLiteral("+ etiket");
}
inline QString removeTag()
{
    // Also used as the tooltip of the link row's unlink button.
    return QStringLiteral("Kaldır");
}
inline QString offlineNotSaved()
{
    return QStringLiteral("Bağlantı yok — not kaydedilmedi");
}

// --- note attachments ---
inline QString saveFailed()
{
    // Shown when ensureSavedNote could not create the note before an upload.
    return QStringLiteral("Not kaydedilemedi, tekrar dener misin?");
}
inline QString uploadFailedPrefix()
{
    // Followed by the network failure text or "HTTP <status>".
    return QStringLiteral("Dosya yüklenemedi: ");
}
inline QString untitledNote()
{
    // Sent as the title when a new note's title and body are both empty.
    return QStringLiteral("Not");
}

// --- note links ---
inline QString addLink()
{
    // Used both for the add-link button and for the picker sheet's title.
    return QStringLiteral("Bağlantı ekle");
}
inline QString linkChat()
{
    return QStringLiteral("Sohbet");
}
inline QString linkTask()
{
    return QStringLiteral("Görev");
}
inline QString linkEvent()
{
    return QStringLiteral("Etkinlik");
}
inline QString nothingToLink()
{
    return QStringLiteral("Bağlanacak bir sohbet/görev/etkinlik yok");
}

// --- note colours ---
inline QString colourYellow()
{
    return QStringLiteral("Sarı");
}
inline QString colourGreen()
{
    return QStringLiteral("Yeşil");
}
inline QString colourBlue()
{
    return QStringLiteral("Mavi");
}
inline QString colourPurple()
{
    return QStringLiteral("Mor");
}
inline QString colourRed()
{
    return QStringLiteral("Kırmızı");
}
inline QString colourOrange()
{
    return QStringLiteral("Turuncu");
}

// --- notes page ---
inline QString searchHint()
{
    return QStringLiteral("Notlarda ara… (tam metin)");
}
inline QString search()
{
    return QStringLiteral("Ara");
}
inline QString noNotesHint()
{
    return QStringLiteral("Sağ alttan + ile not ekle");
}
inline QString unpin()
{
    return QStringLiteral("Sabitlemeyi kaldır");
}

} // namespace tivu::notestexts
