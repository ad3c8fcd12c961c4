/*
 * Turns reply JSON values into content blocks and reads their fields back out. tryParse accepts
 * null, a text, a list, an object with "blocks", a plain text object or one typed object, and
 * fromJson builds each block. Each block keeps its whole source object as data, so accessors such
 * as title() or lat() look members up by fallback keys through present and firstPresent. Type
 * words map both ways through one table, and preview() and qiroStoredPreview summarize messages
 * and stored reply texts with the same parsing.
 */
#include "assistant/engine/qiro_message.h"

#include "assistant/qiro_texts.h"

#include <cmath>
#include <initializer_list>

namespace tivu
{

namespace
{

struct TypeName {
    QiroBlockType type;
    const char *name;
};

// The one table both qiroTypeFrom and qiroTypeName scan; unknown has no entry and is reached only
// through their fallbacks.
constexpr TypeName kTypeNames[] = {
    {QiroBlockType::text, "TEXT"},
    {QiroBlockType::card, "CARD"},
    {QiroBlockType::route, "ROUTE"},
    {QiroBlockType::map, "MAP"},
    {QiroBlockType::hotel, "HOTEL"},
    {QiroBlockType::weather, "WEATHER"},
    {QiroBlockType::image, "IMAGE"},
    {QiroBlockType::event, "EVENT"},
    {QiroBlockType::navigation, "NAVIGATION"},
    {QiroBlockType::action, "ACTION"},
};

// The member when it is there and not null.
const QiroJson *present(const QiroJson &obj, const char *key)
{
    if (!obj.is_object())
        return nullptr;
    const auto it = obj.find(key);
    // A member holding JSON null counts as absent, so firstPresent moves on: {"text": null,
    // "body": "hi"} gives text() "hi".
    if (it == obj.end() || it->is_null())
        return nullptr;
    return &*it;
}

// The first of the members that is there and not null.
const QiroJson *firstPresent(const QiroJson &obj, std::initializer_list<const char *> keys)
{
    for (const char *k : keys)
        if (const QiroJson *v = present(obj, k))
            return v;
    return nullptr;
}

// Any value type is rendered by qiroTextForm, so a numeric "distance" of 12 reads as "12"; missing
// keys give "".
QString textOf(const QiroJson &obj, std::initializer_list<const char *> keys)
{
    const QiroJson *v = firstPresent(obj, keys);
    return v ? qiroTextForm(*v) : QString();
}

std::optional<double> numberOf(const QiroJson &obj, std::initializer_list<const char *> keys)
{
    const QiroJson *v = firstPresent(obj, keys);
    if (!v)
        return std::nullopt;
    // Numbers are taken as they are; a text such as " 4.5 " is trimmed and parsed, so a rating
    // sent as a string still reads 4.5.
    if (v->is_number())
        return v->get<double>();
    bool ok = false;
    const double d = qiroTextForm(*v).trimmed().toDouble(&ok);
    // "nan" and "inf" are not decimal numbers.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

QiroBlockType qiroTypeFrom(const std::optional<QString> &word)
{
    // Upper-casing makes matching case-insensitive; an absent word becomes "", which matches no
    // entry and so gives unknown.
    const QString upper = word.value_or(QString()).toUpper();
    for (const TypeName &t : kTypeNames)
        if (upper == QLatin1String(t.name))
            return t.type;
    return QiroBlockType::unknown;
}

QString qiroTypeName(QiroBlockType type)
{
    for (const TypeName &t : kTypeNames)
        if (t.type == type)
            return QLatin1String(t.name);
    return QStringLiteral("UNKNOWN");
}

// The label falls back from "label" to "title" and the action from "action" to "type"; "data" is
// kept only when it is an object.
QiroAction QiroAction::fromJson(const QiroJson &object)
{
    QiroAction a;
    a.label = textOf(object, {"label", "title"});
    a.action = textOf(object, {"action", "type"});
    if (object.is_object()) {
        const auto it = object.find("data");
        if (it != object.end() && it->is_object())
            a.data = *it;
    }
    return a;
}

QiroBlock QiroBlock::textBlock(const QString &text)
{
    QiroBlock b;
    b.type = QiroBlockType::text;
    b.data = QiroJson::object();
    b.data["text"] = text.toStdString();
    return b;
}

std::optional<QiroBlock> QiroBlock::fromJson(QiroJson value)
{
    if (value.is_string())
        return textBlock(qiroTextForm(value));
    if (!value.is_object())
        return std::nullopt;
    QiroBlock b;
    // "actions" wins over "buttons"; a null "actions" counts as absent, so "buttons" is used then.
    const QiroJson *list = present(value, "actions");
    if (!list)
        list = present(value, "buttons");
    if (list) {
        // A non-list actions member rejects the block, and with it the whole reply in tryParse.
        if (!list->is_array())
            return std::nullopt;
        // Non-object entries are skipped rather than failing the block.
        for (const QiroJson &e : *list)
            if (e.is_object())
                b.actions.append(QiroAction::fromJson(e));
    }
    const QiroJson *type = present(value, "type");
    // A missing or null "type" passes none and gives unknown; a numeric type is compared by its
    // text form.
    b.type = qiroTypeFrom(type ? std::optional<QString>(qiroTextForm(*type)) : std::nullopt);
    // The value is moved only after the actions and type have been read, since those reads point
    // into it.
    b.data = std::move(value);
    return b;
}

std::optional<QList<QiroBlock>> QiroBlock::tryParse(QiroJson value)
{
    QList<QiroBlock> out;
    // One unreadable element fails the whole list, so tryParse returns none rather than a partial
    // result.
    const auto each = [&out](QiroJson &list) {
        out.reserve(qsizetype(list.size()));
        for (QiroJson &e : list) {
            std::optional<QiroBlock> b = fromJson(std::move(e));
            if (!b)
                return false;
            out.append(std::move(*b));
        }
        return true;
    };

    // Null and discarded values give an empty list, not none.
    if (value.is_null() || value.is_discarded())
        return out;
    if (value.is_string()) {
        const QString t = qiroTextForm(value).trimmed();
        if (!t.isEmpty())
            out.append(textBlock(t));
        return out;
    }
    if (value.is_array()) {
        if (!each(value))
            return std::nullopt;
        return out;
    }
    if (value.is_object()) {
        const auto blocks = value.find("blocks");
        // A "blocks" member that is not a list is ignored and the object is treated as one block.
        if (blocks != value.end() && blocks->is_array()) {
            if (!each(*blocks))
                return std::nullopt;
            return out;
        }
        // Only an absent "type" makes a plain text object; a null one does not.
        if (value.find("type") == value.end()) {
            // {"text": "Hi", "lang": "tr"} becomes a text block holding only "Hi"; with no usable
            // "text" the object falls through to fromJson as an unknown-typed block.
            if (const QiroJson *text = present(value, "text")) {
                out.append(textBlock(qiroTextForm(*text)));
                return out;
            }
        }
        std::optional<QiroBlock> b = fromJson(std::move(value));
        if (!b)
            return std::nullopt;
        out.append(std::move(*b));
        return out;
    }
    // Remaining scalars become one text block of their text form, e.g. 42 -> "42".
    out.append(textBlock(qiroTextForm(value)));
    return out;
}

QList<QiroBlock> QiroBlock::parse(QiroJson value)
{
    return tryParse(std::move(value)).value_or(QList<QiroBlock>());
}

QString QiroBlock::title() const
{
    return textOf(data, {"title"});
}

QString QiroBlock::text() const
{
    return textOf(data, {"text", "body"});
}

QString QiroBlock::subtitle() const
{
    return textOf(data, {"subtitle", "desc"});
}

QString QiroBlock::distance() const
{
    return textOf(data, {"distance"});
}

QString QiroBlock::status() const
{
    return textOf(data, {"status"});
}

std::optional<double> QiroBlock::lat() const
{
    return numberOf(data, {"lat"});
}

std::optional<double> QiroBlock::lng() const
{
    return numberOf(data, {"lng", "lon"});
}

std::optional<double> QiroBlock::rating() const
{
    return numberOf(data, {"rating", "score"});
}

// Unlike the text accessors, a missing image gives none rather than "".
std::optional<QString> QiroBlock::imageUrl() const
{
    const QiroJson *v = firstPresent(data, {"image", "url", "photo"});
    if (!v)
        return std::nullopt;
    return qiroTextForm(*v);
}

QiroMessage QiroMessage::text(const QString &id, const QString &text, const QDateTime &ts,
                              const std::optional<QString> &replyToId,
                              const std::optional<QString> &replyPreview)
{
    QiroMessage m;
    m.id = id;
    m.role = QStringLiteral("user");
    m.ts = ts;
    m.status = QiroSendStatus::sending;
    m.replyToId = replyToId;
    m.replyPreview = replyPreview;
    // Whitespace-only text yields no blocks, as for an attachment alone; otherwise the untrimmed
    // text is kept.
    if (!text.trimmed().isEmpty())
        m.blocks.append(QiroBlock::textBlock(text));
    return m;
}

QString QiroMessage::preview() const
{
    if (blocks.isEmpty())
        return att ? qirotexts::attachmentLabel() : QString();
    const QiroBlock &first = blocks.first();
    if (first.type == QiroBlockType::text)
        return first.text();
    const QString title = first.title();
    if (!title.isEmpty())
        return title;
    // A typed block with no title shows its lower-case type, e.g. "[weather]".
    return QLatin1Char('[') + qiroTypeName(first.type).toLower() + QLatin1Char(']');
}

QString QiroMessage::firstText() const
{
    if (blocks.isEmpty() || blocks.first().type != QiroBlockType::text)
        return QString();
    return blocks.first().text();
}

bool QiroMessage::isDocument() const
{
    if (kind)
        return *kind == QLatin1String("file");
    // Without kind, a document needs an attachment, a first text starting with the prefix, and a
    // file not ending in ".wav" in any case, which tells it from a recording.
    return att && firstText().startsWith(documentPrefix()) &&
           !att->endsWith(QLatin1String(".wav"), Qt::CaseInsensitive);
}

std::optional<QString> QiroMessage::documentName() const
{
    const QString first = firstText();
    // A message marked by kind may lack the prefixed text; then it has no name.
    if (!isDocument() || !first.startsWith(documentPrefix()))
        return std::nullopt;
    return first.mid(documentPrefix().size());
}

QString qiroStoredPreview(const QString &stored)
{
    // A stored text that is not JSON, or parses to a bare scalar, is shown as it is.
    const std::optional<QiroJson> value = qiroParseReply(stored.toUtf8());
    if (!value || !(value->is_object() || value->is_array()))
        return stored;
    QiroMessage m;
    m.blocks = QiroBlock::parse(*value);
    const QString shown = m.preview();
    // A reply giving no blocks, or an empty preview, falls back to the raw stored text.
    return shown.isEmpty() ? stored : shown;
}

} // namespace tivu
