/*
 * Builds the single table of settings keys and answers typed reads and writes by looking a key up
 * in it. The helpers b, i and t make boolean, integer and text entries, sent turns a stored entry
 * into one whose every change is pushed to the server, and server makes a boolean whose value
 * comes from the service instead of the preference file. Every read and write goes through find,
 * so a key missing from the table falls back to a false or zero default and to plain storage.
 */
#include "core/setting_keys.h"

#include "core/app_settings.h"
#include "core/service/tivu_service.h"

namespace tivu::settingkeys
{

namespace
{
// Without a readBy the entry records that nothing outside its own row reads it; the labels stay
// empty because only integer keys have them.
Key b(const char *key, bool def, const char *shown, const char *readBy = "nothing")
{
    return {QString::fromUtf8(key), Type::Bool, def, QString::fromUtf8(shown), QString::fromUtf8(readBy), {}};
}
// The values are labels indexed by the stored integer, so the first label belongs to 0.
Key i(const char *key, qint64 def, const char *shown, const char *readBy, QStringList values = {})
{
    return {QString::fromUtf8(key),    Type::Int, def, QString::fromUtf8(shown),
            QString::fromUtf8(readBy), values};
}
// A text key takes no default of its own from the caller.
Key t(const char *key, const char *shown, const char *readBy)
{
    return {QString::fromUtf8(key),    Type::Text, QString(), QString::fromUtf8(shown),
            QString::fromUtf8(readBy), {}};
}
// A stored switch the server is told of whenever it changes.
Key sent(Key key, void (*send)())
{
    key.store = Store::DeviceAndSent;
    key.send = send;
    return key;
}
// A switch the account keeps on the server, off until a "state" says otherwise.
Key server(const char *key, const char *shown, const char *readBy, bool (*value)(), void (*ask)(bool))
{
    // The false default stays in the entry, but readBool asks serverValue instead whenever one is
    // set, so it only matters if serverValue is absent.
    Key k = b(key, false, shown, readBy);
    k.store = Store::Server;
    k.serverValue = value;
    k.askServer = ask;
    return k;
}
} // namespace

const QList<Key> &all()
{
    // A function-local static, built once on the first call, so the pointers find returns stay
    // valid for the rest of the program; the server and sent entries pass captureless lambdas,
    // which convert to the plain function pointers the Key fields hold.
    static const QList<Key> table = {
        b("sec.ownServer", true, "Güvenlik: Yalnızca kendi sunucumuz"),
        b("sec.blockExt", true, "Güvenlik: Dış sunuculara bağlanmayı engelle"),
        b("sec.rejectUnknown", false, "Güvenlik: Bilinmeyen kişilerden mesajı reddet"),
        b("sec.blockScreenshot", false, "Güvenlik: Ekran görüntüsünü engelle"),
        b("sec.incognitoKeyboard", true, "Güvenlik: Gizli klavye (öğrenmeyi kapat)"),
        b("acc.twofa", false, "Hesap: İki adımlı doğrulama"),
        server(
            "noAdd", "Gizlilik: Beni kimse eklemesin", "the \"state\" event; sent as \"setPrivacy\"",
            [] { return tivu().noAdd; }, [](bool on) { tivu().setNoAdd(on); }),
        b("prv.lastseen", false, "Gizlilik: Son görülme ve çevrimiçi"),
        b("prv.photo", true, "Gizlilik: Profil fotoğrafı"),
        b("prv.about", true, "Gizlilik: Hakkımda"),
        b("prv.receipts", false, "Gizlilik: Okundu bilgisi"),
        b("prv.disappearing", true, "Gizlilik: Kaybolan mesajlar (varsayılan açık)", "the event dispatcher"),
        i("prv.ttl", 2, "Gizlilik: Kaybolma süresi", "the event dispatcher",
          {QStringLiteral("Kapalı"), QStringLiteral("1 gün"), QStringLiteral("1 hafta"),
           QStringLiteral("1 ay")}),
        b("prv.typing", false, "Gizlilik: Yazıyor… göstergesi"),
        b("prv.blockGroupAdd", true, "Gizlilik: Bilinmeyenlerden gruba eklenmeyi engelle"),
        i("app.theme", 1, "Sohbetler ve Görünüm: Tema", "nothing (the theme is fixed)",
          {QStringLiteral("Sistem"), QStringLiteral("Koyu"), QStringLiteral("Açık")}),
        b("chat.enterSend", true, "Sohbetler: Enter ile gönder", "the conversation composer"),
        b("chat.autoMedia", false, "Sohbetler: Medyayı otomatik indir"),
        i("app.accent", 0, "Görünüm: Vurgu rengi", "nothing",
          {QStringLiteral("Yeşil"), QStringLiteral("Mor"), QStringLiteral("Mavi"),
           QStringLiteral("Turuncu")}),
        {QStringLiteral("textScale"),
         Type::Double,
         1.0,
         QStringLiteral("Görünüm ve Erişilebilirlik: yazı boyutu"),
         QStringLiteral("the application root, which scales all text"),
         {}},
        b("ntf.show", true, "Bildirimler: Bildirim göster"),
        sent(b("ntf.preview", false, "Bildirimler: Önizleme göster", "TivuService::syncNotifPrefs"),
             [] { tivu().syncNotifPrefs(); }),
        b("ntf.sound", true, "Bildirimler: Ses"),
        b("ntf.vibrate", true, "Bildirimler: Titreşim"),
        t("ntf.soundPath", "Bildirimler: Bildirim sesi",
          "nothing; emptied by PushService::resetMessageSound"),
        b("ntf.group", true, "Bildirimler: Grup bildirimleri", "the event dispatcher"),
        b("ntf.call", true, "Bildirimler: Arama bildirimleri"),
        t("ntf.ringtonePath", "Bildirimler: Arama zil sesi",
          "the call screens' ringing and the push handler; emptied by PushService::resetCallSound"),
        b("translate.enabled", true, "Çeviri: Otomatik çeviri", "the conversation screen's translated text"),
        t("translate.targetLang", "Çeviri: Okuma dilim",
          "TranslateService::targetLang (empty: the device's language)"),
        b("translate.wifiOnly", true, "Çeviri: Yalnızca Wi-Fi'de indir"),
        b("net.wifiMedia", true, "Depolama: Yalnızca Wi-Fi'da medya indir"),
        b("net.lowData", false, "Depolama: Düşük veri modu"),
        b("a11y.contrast", false, "Erişilebilirlik: Yüksek kontrast"),
        b("a11y.reduceMotion", false, "Erişilebilirlik: Animasyonları azalt"),
        b("a11y.boldText", false, "Erişilebilirlik: Kalın yazı"),
        b("a11y.screenReader", true, "Erişilebilirlik: Ekran okuyucu ipuçları"),
        i("app.lang", 0, "Uygulama dili: Dil", "nothing",
          {QStringLiteral("Türkçe"), QStringLiteral("English"), QStringLiteral("Deutsch"),
           QStringLiteral("Español"), QStringLiteral("العربية")}),
        b("app.autoUpdate", true, "Güncellemeler: Otomatik güncelleme bildirimi"),
        i("update.code", 0, "", "the update check"),
        t("update.path", "", "the update check"),
        t("outbox", "", "the offline outbox"),
        t("outbox.unopened", "", "the offline outbox: one that could not be opened, kept for later"),
        b("pins.forget", false, "", "the key pins: a sign-out's forgetting still to do"),
    };
    return table;
}

const Key *find(const QString &key)
{
    // A linear scan over the table; if a key appeared twice, the first entry would win.
    for (const Key &k : all()) {
        if (k.key == key)
            return &k;
    }
    return nullptr;
}

bool readBool(const QString &key)
{
    const Key *k = find(key);
    // A server key reads what the service holds and never looks at the preference file.
    if (k && k->serverValue)
        return k->serverValue();
    // An unknown key reads as false.
    return settings().getBool(key, k ? k->defaultValue.toBool() : false);
}

qint64 readInt(const QString &key)
{
    const Key *k = find(key);
    // readInt never consults serverValue, so only a boolean can be kept on the server.
    return settings().getInt(key, k ? k->defaultValue.toLongLong() : 0);
}

QString readText(const QString &key)
{
    // No table look-up: the stored string is returned as settings gives it.
    return settings().getStr(key);
}

void writeBool(const QString &key, bool value)
{
    const Key *k = find(key);
    // A server key is not stored locally; readBool keeps returning the service's value until the
    // service changes it.
    if (k && k->askServer) {
        k->askServer(value);
        return;
    }
    settings().setBool(key, value);
    // send runs after the store, so it can read the new value.
    if (k && k->send)
        k->send();
}

QString valueLabel(const QString &key)
{
    const Key *k = find(key);
    // An unknown key or one without labels gives an empty label.
    if (!k || k->values.isEmpty())
        return {};
    const qint64 v = readInt(key);
    // Example: prv.ttl stored as 3 gives "1 ay"; stored as 7 it is out of range and falls back to
    // its default 2, "1 hafta".
    if (v >= 0 && v < k->values.size())
        return k->values.at(int(v));
    // If even the default index is out of range, QList::value gives an empty string.
    return k->values.value(int(k->defaultValue.toLongLong()));
}

} // namespace tivu::settingkeys
