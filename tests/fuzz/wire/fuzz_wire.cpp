// The frame parser and the record decoders: every input either decodes or
// fails with DecodeError, and the frame readers make what the JSON library makes.
#include "fuzz/fuzz_target.h"
#include "records/records.h"
#include "records/wire.h"
#include "support/json_same.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tivu;

namespace
{

template <class F> void attempt(F &&decode)
{
    try {
        decode();
    } catch (const DecodeError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray frame(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<Json> j = parseObject(frame);
    // The frame reader's quick refusal must agree with the JSON library's own verdict.
    const std::optional<Json> full = wire::parseLimited<Json>(frame.cbegin(), frame.cend());
    if (j.has_value() != (full && full->is_object()))
        std::abort();
    // Text frames are read without the library: the value must be the one it
    // makes of the text's UTF-8, also for text no UTF-8 could carry (the
    // input's bytes taken as UTF-16).
    const auto sameAsLibrary = [](const QString &text) {
        const std::optional<Json> read = parseObject(text);
        const std::optional<Json> library = parseObject(text.toUtf8());
        if (read.has_value() != library.has_value() || (read && !testjson::same(*read, *library)))
            std::abort();
    };
    sameAsLibrary(QString::fromUtf8(frame));
    sameAsLibrary(QString(reinterpret_cast<const QChar *>(data), qsizetype(size / 2)));
    if (!j)
        return 0;
    const Json &o = *j;
    attempt([&] { (void)Chat::fromContact(o); });
    attempt([&] { (void)Chat::fromGroup(o); });
    attempt([&] {
        const Msg m = Msg::fromJson(o);
        (void)m.isImage();
        (void)m.isAudio();
    });
    attempt([&] { (void)wire::records<Msg>(o, "items"); });
    attempt([&] { (void)Community::fromJson(o); });
    attempt([&] { (void)Note::fromJson(o); });
    attempt([&] { (void)dump(NoteLink::fromJson(o).toJson()); });
    attempt([&] { (void)CalEvent::fromJson(o); });
    attempt([&] { (void)Task::fromJson(o); });
    attempt([&] { (void)TimelineItem::fromJson(o); });
    attempt([&] { (void)AiAgent::fromJson(o); });
    attempt([&] { (void)PluginApp::fromJson(o); });
    attempt([&] { (void)OrgInfo::fromJson(o); });
    attempt([&] { (void)StatusItem::fromJson(o); });
    attempt([&] { (void)GraphResult::fromJson(o); });
    attempt([&] { (void)UniversalSearchResults::fromJson(o); });
    attempt([&] { (void)TelsizInfo::fromJson(o); });
    attempt([&] { (void)wire::maps(o, "items"); });
    for (auto it = o.begin(); it != o.end(); ++it)
        (void)wire::textForm(it.value());
    (void)dump(Cmd(o));
    return 0;
}
