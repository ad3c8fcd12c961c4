#pragma once
// Where the parts of one message row lie, in row coordinates: what the bubble
// delegate paints and what the history view's clicks are tested against.
#include <QList>
#include <QRect>

namespace tivu
{

struct BubbleGeometry {
    enum class Content : quint8 {
        Text,
        UploadPreview, // upload placeholder with its picture
        UploadFile,    // upload placeholder without one
        Image,
        ImageLoading,
        Voice,
        FileChip,
    };
    Content content = Content::Text;
    bool sent = false;
    QRect bubble;       // the coloured box
    QRect sender;       // sender name
    QRect star;         // star mark
    QRect quote;        // quote box
    QRect body;         // the content
    QRect link;         // translation link ("Çeviriyi gör" / "Orijinali gör" / "çevriliyor…")
    QRect timeRow;      // time and tick
    QRect mark;         // "şifresiz" under any content that came in plain to a sealed chat
    QList<QRect> chips; // reactions, in list order
    int height = 0;
};

} // namespace tivu
