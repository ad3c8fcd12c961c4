/*
 * Holds the Turkish texts that the settings pages, their dialogs and the settings search show.
 * Each text is an inline function that builds its QString from a literal. The functions are
 * grouped under comments naming the page or dialog. A few take a version and splice it into the
 * sentence, and one carries a %1 placeholder for QString::arg. Several texts repeat the same
 * claims about encryption and where messages are stored, so editing one of those claims means
 * editing its twins as well.
 */
#pragma once
// Texts of the settings pages, in one place. Those that speak of what protects
// the user's chats say only what the client does.
#include <QString>

namespace tivu::settingstexts
{

// A row for a feature that is not built.
inline QString soon()
{
    // A single word, "soon", for rows whose feature is not built. Changing it here changes every
    // row that calls it.
    return QStringLiteral("Yakında");
}

// --- settings home ---
inline QString profileSubtitle()
{
    // The subtitle under the name on the profile card. It says the name is seen by the user's
    // contacts and by the server.
    return QStringLiteral("Adını kişilerin ve sunucu görür");
}
inline QString securityBanner()
{
    // The embedded \n splits the banner into two lines. The first says chats with a known key are
    // end-to-end encrypted. The second says a contact's key change is shown in the chat.
    return QStringLiteral("Anahtarı bilinen sohbetler uçtan uca şifreli\n"
                          "Bir kişinin anahtarı değişirse bunu sohbette görürsün");
}

// --- account pages ---
// The devices page lists this device only: the client cannot count the others.
inline QString sessionsSubtitle()
{
    return QStringLiteral("Yalnızca bu cihaz gösterilir");
}

// --- security page ---
inline QString securityNote()
{
    // States the limits along with the protection. The server cannot read encrypted one-to-one
    // chats, but it decides who is in a group, so anyone it adds receives the group key. Messages
    // stay on the server. The quoted phrase for unencrypted chats also appears in
    // faqWhoReadsAnswer, so both must change together.
    return QStringLiteral(
        "Şifreli birebir sohbetlerin içeriğini sunucu göremez; bir kişinin anahtarı değişirse bunu sohbette "
        "görürsün. Bir grupta kimlerin bulunduğunu ise sunucu belirler: sunucunun gruba eklediği biri de "
        "grup anahtarını alır ve mesajları okuyabilir. Mesajlar sunucuda saklanır; şifrelenemeyen bir "
        "sohbetin başlığında “uçtan uca şifreli değil” yazar.");
}

// --- help ---
inline QString faqWhoReads()
{
    // The question half of a question/answer pair. faqWhoReadsAnswer below is its answer.
    return QStringLiteral("Tivu verilerimi görebiliyor mu?");
}
inline QString faqWhoReadsAnswer()
{
    // Repeats the claims of securityNote in answer form and adds that the files of encrypted
    // one-to-one chats are encrypted too. Keep it in step with securityNote and the security
    // banner.
    return QStringLiteral(
        "Anahtarı bilinen kişilerle birebir sohbetler ve bunların dosyaları uçtan uca şifrelidir; sunucu "
        "içeriklerini okuyamaz, bir kişinin anahtarı değişirse bunu sohbette görürsün. Anahtarı olan "
        "gruplar da şifrelidir, ama bir grupta kimlerin bulunduğunu sunucu belirler: sunucunun gruba "
        "eklediği biri de grup anahtarını alır ve mesajları okuyabilir. Şifrelenemeyen bir sohbetin "
        "başlığında “uçtan uca şifreli değil” yazar. Mesajlar sunucuda saklanır.");
}
inline QString faqFiles()
{
    // The question half of the file-storage question/answer pair.
    return QStringLiteral("Dosyalar nerede saklanır?");
}
inline QString faqFilesAnswer()
{
    // Draws a line a maintainer must keep true. In encrypted chats only a file's content is
    // encrypted on the device, and its name reaches the server in the clear. Files of unencrypted
    // chats and telsiz recordings are stored unencrypted.
    return QStringLiteral(
        "Dosyalar sunucuda saklanır. Şifreli bir sohbette dosyanın içeriği cihazında şifrelenir ve "
        "sunucuya yalnızca şifreli hâli gider; dosyanın adı ise şifrelenmez, sunucu onu görür. Şifreli "
        "olmayan sohbetlerin dosyaları ve telsiz kayıtları şifresiz saklanır.");
}

// --- privacy switch of the server ---
inline QString noAddTitle()
{
    // The title of a switch kept by the server, not by the client.
    return QStringLiteral("Beni kimse eklemesin");
}
inline QString noAddSubtitle()
{
    // Says that turning the switch on stops anyone from adding the user by Tivu No, e-mail or
    // phone, and that existing contacts are not affected.
    return QStringLiteral(
        "Açarsan Tivu No/e-posta/telefon ile seni kimse ekleyemez (mevcut kişilerin etkilenmez)");
}

// --- lists ---
inline QString lists()
{
    return QStringLiteral("Listeler");
}
inline QString listsComingText()
{
    // Says lists will be connected to chats in a later version and can only be viewed from
    // Settings for now. The apostrophe in "Ayarlar’dan" is the typographic one.
    return QStringLiteral("Sohbet listeleri (Favoriler, İş, Aile) bir sonraki sürümde sohbetlere bağlanacak. "
                          "Şimdilik listeleri Ayarlar’dan görüntüleyebilirsin.");
}

// --- security page ---
inline QString security()
{
    // The title of the security page, also reused as the first word of searchSecurity.
    return QStringLiteral("Güvenlik");
}
inline QString securityEncryptionHeader()
{
    return QStringLiteral("Şifreleme");
}
inline QString securityE2e()
{
    return QStringLiteral("Uçtan uca şifreleme");
}
inline QString securityE2eSubtitle()
{
    // The algorithm names are written into the literal. Nothing ties them to the crypto code, so a
    // change of cipher needs this text edited by hand.
    return QStringLiteral(
        "Uçtan uca şifreleme (Curve25519, XSalsa20-Poly1305). Anahtarı bilinen her sohbette açık.");
}
inline QString securityMetadata()
{
    // The metadata-privacy row of the encryption group.
    return QStringLiteral("İletişim meta verisi gizliliği");
}
inline QString securityClosedHeader()
{
    // The header of the closed-system group. The three texts after it are that group's rows.
    return QStringLiteral("Kapalı sistem");
}
inline QString securityOwnServer()
{
    return QStringLiteral("Yalnızca kendi sunucumuz");
}
inline QString securityBlockExternal()
{
    return QStringLiteral("Dış sunuculara bağlanmayı engelle");
}
inline QString securityRejectUnknown()
{
    return QStringLiteral("Bilinmeyen kişilerden mesajı reddet");
}
// The account-security group header. The 2FA title and subtitle follow it.
inline QString securityAccountHeader()
{
    return QStringLiteral("Hesap güvenliği");
}
inline QString securityTwoFa()
{
    return QStringLiteral("İki adımlı doğrulama (2FA)");
}
inline QString securityTwoFaSubtitle()
{
    // Says 2FA asks for a verification code in addition to the password at login.
    return QStringLiteral("Girişte şifreye ek doğrulama kodu");
}
// The device-security group header. It is followed by the PIN lock subtitle, screenshot blocking
// and the incognito keyboard.
inline QString securityDeviceHeader()
{
    return QStringLiteral("Cihaz güvenliği");
}
inline QString securityScreenLockSubtitle()
{
    return QStringLiteral("PIN ile uygulama kilidi");
}
inline QString securityBlockScreenshot()
{
    return QStringLiteral("Ekran görüntüsünü engelle");
}
inline QString securityIncognitoKeyboard()
{
    // The parenthesis says the keyboard's learning is turned off.
    return QStringLiteral("Gizli klavye (öğrenmeyi kapat)");
}

// --- disappearing-time sheet ---
inline QString disappearingDefaultHeader()
{
    // The header of the sheet opened by pickDisappearingTime.
    return QStringLiteral("Varsayılan kaybolma süresi");
}
inline QString disappearingSetPrefix()
{
    // Ends in a colon and a space, so the chosen duration can be appended directly. For example,
    // the prefix plus "1 gün" gives "Kaybolma süresi: 1 gün".
    return QStringLiteral("Kaybolma süresi: ");
}

// --- privacy page ---
inline QString privacy()
{
    return QStringLiteral("Gizlilik");
}
// Headers of the two privacy groups: who can add the user and who can see their details.
inline QString privacyWhoCanAddHeader()
{
    return QStringLiteral("Kim ekleyebilir");
}
inline QString privacyWhoCanSeeHeader()
{
    return QStringLiteral("Kim görebilir");
}
inline QString privacyLastSeen()
{
    return QStringLiteral("Son görülme ve çevrimiçi");
}
inline QString privacyLastSeenSubtitle()
{
    // Says last seen and online status are currently shown to no one, and that this will be
    // adjustable later.
    return QStringLiteral(
        "Tivu şu an son-görülme/çevrimiçi durumu kimseye göstermiyor (yakında ayarlanabilir)");
}
inline QString privacyPhoto()
{
    return QStringLiteral("Profil fotoğrafı");
}
inline QString privacyAbout()
{
    return QStringLiteral("Hakkımda");
}
inline QString privacyReceipts()
{
    return QStringLiteral("Okundu bilgisi");
}
inline QString privacyMessagingHeader()
{
    return QStringLiteral("Mesajlaşma");
}
inline QString privacyDisappearing()
{
    // The row title itself says, in parentheses, that disappearing messages are on by default.
    return QStringLiteral("Kaybolan mesajlar (varsayılan açık)");
}
inline QString privacyDisappearingSubtitle()
{
    return QStringLiteral("Yeni sohbetlerde otomatik");
}
// Shared by the privacy row and the sheet's own wording. Its text matches disappearingSetPrefix
// without the colon.
inline QString disappearingTime()
{
    return QStringLiteral("Kaybolma süresi");
}
inline QString privacyTyping()
{
    return QStringLiteral("Yazıyor… göstergesi");
}
inline QString privacyTypingSubtitle()
{
    // Starts with the same word as soon() and adds in parentheses that the feature does not exist
    // at all. Editing soon() does not change this text.
    return QStringLiteral("Yakında (şu an bu özellik hiç yok)");
}
inline QString privacyProtectionHeader()
{
    return QStringLiteral("Koruma");
}
inline QString privacyBlockGroupAdd()
{
    // The row blocking unknown people from adding the user to groups, the only row of the
    // protection group.
    return QStringLiteral("Bilinmeyenlerden gruba eklenmeyi engelle");
}
inline QString privacyLegalHeader()
{
    return QStringLiteral("Yasal");
}
inline QString privacyPolicy()
{
    return QStringLiteral("Gizlilik politikası");
}
inline QString privacyPolicySubtitle()
{
    return QStringLiteral("Hangi verileri neden topluyoruz");
}
inline QString privacyNote()
{
    // Says Tivu shows no identity by default, with no phone or e-mail, and that every privacy
    // option is suggested at its most protective setting.
    return QStringLiteral("Tivu varsayılan olarak kimlik göstermez: telefon/e-posta yok. Tüm gizlilik "
                          "seçenekleri en korumacı şekilde önerilir.");
}

// --- chats page ---
inline QString chats()
{
    return QStringLiteral("Sohbetler");
}
inline QString appearance()
{
    return QStringLiteral("Görünüm");
}
inline QString theme()
{
    return QStringLiteral("Tema");
}
inline QString wallpaper()
{
    return QStringLiteral("Duvar kağıdı");
}
inline QString wallpaperText()
{
    // Says ready-made patterns and the user's own photo will be selectable as the chat background
    // later.
    return QStringLiteral("Sohbet arka planı için hazır desenler ve kendi fotoğrafın yakında seçilebilecek.");
}
inline QString chatsBackupHeader()
{
    return QStringLiteral("Yedekleme");
}
inline QString chatsCloudBackup()
{
    return QStringLiteral("Buluta yedekle");
}
inline QString chatsCloudBackupSubtitle()
{
    // The subtitle of the cloud-backup row. It says that, being a closed system, data stays on the
    // device.
    return QStringLiteral("Kapalı sistem — veriler cihazda kalır");
}
inline QString chatsExport()
{
    // The row text carries "(encrypted)". chatsExportTitle and chatsExportText are the title and
    // body of the dialog it opens.
    return QStringLiteral("Sohbet geçmişini dışa aktar (şifreli)");
}
inline QString chatsExportTitle()
{
    return QStringLiteral("Dışa aktar");
}
inline QString chatsExportText()
{
    // Says the export will be openable only with the user's own password, and ends by saying the
    // feature is coming.
    return QStringLiteral("Sohbet geçmişin şifreli olarak dışa aktarılacak; yalnızca senin şifrenle "
                          "açılacak. Bu özellik yakında.");
}
inline QString chatsSettingsHeader()
{
    return QStringLiteral("Sohbet ayarları");
}
inline QString chatsEnterSends()
{
    // The chat-settings rows: Enter sends the message, and media downloads automatically.
    return QStringLiteral("Enter ile gönder");
}
inline QString chatsAutoMedia()
{
    return QStringLiteral("Medyayı otomatik indir");
}

// --- lists page ---
inline QString listsNote()
{
    // Tells the user to sort chats into lists and to add a chat to a list from the chat's menu.
    return QStringLiteral(
        "Sohbetlerini listelere ayırarak hızlı süz. Bir sohbeti listeye eklemek için sohbet "
        "menüsünü kullan.");
}
inline QString favourites()
{
    return QStringLiteral("Favoriler");
}
inline QString favouritesSubtitle()
{
    return QStringLiteral("Hızlı erişim");
}
inline QString favouritesText()
{
    // The quoted action, "Favorilere ekle", names a menu item by its wording. Its typographic
    // quotes are part of the text.
    return QStringLiteral("Favori sohbetlerin burada toplanır. Bir sohbete uzun basıp “Favorilere ekle” de.");
}
// Each list has three texts: a short row label, a dialog title and a dialog body. listFamily
// follows the same pattern.
inline QString listWork()
{
    return QStringLiteral("İş");
}
inline QString listWorkTitle()
{
    return QStringLiteral("İş listesi");
}
inline QString listWorkText()
{
    return QStringLiteral("İş sohbetlerini bu listede grupla.");
}
inline QString listFamily()
{
    return QStringLiteral("Aile");
}
inline QString listFamilyTitle()
{
    return QStringLiteral("Aile listesi");
}
inline QString listFamilyText()
{
    return QStringLiteral("Aile sohbetlerini bu listede grupla.");
}
inline QString listsNew()
{
    return QStringLiteral("Yeni liste oluştur");
}

// --- broadcast page ---
inline QString broadcast()
{
    return QStringLiteral("Toplu mesajlar");
}
inline QString broadcastNote()
{
    // Says broadcast lists send to many people at once but separately, and that recipients do not
    // see each other.
    return QStringLiteral("Yayın listeleri ile birden çok kişiye tek seferde, ayrı ayrı mesaj gönderirsin. "
                          "Alıcılar birbirini görmez.");
}
inline QString broadcastNewList()
{
    return QStringLiteral("Yeni yayın listesi");
}
inline QString channels()
{
    return QStringLiteral("Kanallar");
}
inline QString channelsSubtitle()
{
    // Points to the Status tab, where channelsText says channels are created.
    return QStringLiteral("Takipçili yayın — Durum sekmesinde");
}
inline QString channelsText()
{
    return QStringLiteral("Kanallar tek yönlü yayın içindir; takipçilerin yalnızca senin "
                          "gönderilerini görür. Durum sekmesinden kanal oluştur.");
}

// --- appearance page ---
inline QString accentColour()
{
    return QStringLiteral("Vurgu rengi");
}
inline QString fontSize()
{
    return QStringLiteral("Yazı boyutu");
}
inline QString appearanceNote()
{
    // Says font size applies at once, while theme and colour choices are saved now but reach every
    // screen only in a later version.
    return QStringLiteral(
        "Yazı boyutu anında uygulanır. Tema/renk seçimleri kaydedilir; tam tema desteği bir "
        "sonraki sürümde tüm ekranlara yansıyacak.");
}

// --- notifications page ---
inline QString notifications()
{
    return QStringLiteral("Bildirimler");
}
inline QString notificationsMessagesHeader()
{
    return QStringLiteral("Mesajlar");
}
inline QString notificationsShow()
{
    // The message-group rows. The preview row's subtitle says it is off for privacy.
    return QStringLiteral("Bildirim göster");
}
inline QString notificationsPreview()
{
    return QStringLiteral("Önizleme göster");
}
inline QString notificationsPreviewSubtitle()
{
    return QStringLiteral("Gizlilik için kapalı");
}
inline QString notificationsSound()
{
    return QStringLiteral("Ses");
}
inline QString notificationsVibrate()
{
    return QStringLiteral("Titreşim");
}
inline QString notificationsSoundFile()
{
    // The row for choosing the notification sound. The settings-kit texts soundDefault, soundPick,
    // soundReset and soundPickFailed belong to the same picker.
    return QStringLiteral("Bildirim sesi");
}
inline QString notificationsGroupsHeader()
{
    return QStringLiteral("Gruplar");
}
// Group and call notification groups, each with its header and switch. The calls group adds a
// ringtone row.
inline QString notificationsGroups()
{
    return QStringLiteral("Grup bildirimleri");
}
inline QString notificationsCallsHeader()
{
    return QStringLiteral("Aramalar");
}
inline QString notificationsCalls()
{
    return QStringLiteral("Arama bildirimleri");
}
inline QString notificationsRingtone()
{
    return QStringLiteral("Arama zil sesi");
}

// --- translation languages ---
inline QString langDevice()
{
    // The first choice offered, "use the device's language", ahead of the named languages.
    return QStringLiteral("Cihaz dilini kullan");
}
inline QString langTurkish()
{
    // Language names in Turkish, one function each. The TranslationLanguage entries pair a code
    // with a name.
    return QStringLiteral("Türkçe");
}
inline QString langEnglish()
{
    return QStringLiteral("İngilizce");
}
inline QString langItalian()
{
    return QStringLiteral("İtalyanca");
}
inline QString langGerman()
{
    return QStringLiteral("Almanca");
}
inline QString langFrench()
{
    return QStringLiteral("Fransızca");
}
inline QString langSpanish()
{
    return QStringLiteral("İspanyolca");
}
inline QString langArabic()
{
    return QStringLiteral("Arapça");
}
inline QString langRussian()
{
    return QStringLiteral("Rusça");
}
inline QString langPortuguese()
{
    return QStringLiteral("Portekizce");
}
inline QString langDutch()
{
    return QStringLiteral("Felemenkçe");
}
inline QString langPolish()
{
    return QStringLiteral("Lehçe");
}
inline QString langJapanese()
{
    return QStringLiteral("Japonca");
}
inline QString langKorean()
{
    return QStringLiteral("Korece");
}
inline QString langChinese()
{
    return QStringLiteral("Çince");
}
inline QString langHindi()
{
    return QStringLiteral("Hintçe");
}
inline QString langPersian()
{
    return QStringLiteral("Farsça");
}

// --- translation page ---
inline QString translation()
{
    return QStringLiteral("Çeviri");
}
inline QString translationAutoHeader()
{
    return QStringLiteral("Otomatik Çeviri");
}
inline QString translationAuto()
{
    return QStringLiteral("Otomatik çeviri");
}
inline QString translationAutoSubtitle()
{
    // Says incoming messages are shown in the user's reading language.
    return QStringLiteral("Gelen mesajlar okuma dilinde gösterilir");
}
inline QString translationReadingLanguage()
{
    return QStringLiteral("Okuma dilim");
}
inline QString translationWifiOnly()
{
    return QStringLiteral("Yalnızca Wi-Fi'de indir");
}
inline QString translationNote()
{
    // Says translation runs entirely on the device and message text goes to no server or
    // third-party service. A small model is downloaded once for each language met for the first
    // time.
    return QStringLiteral(
        "Çeviri tamamen cihazda yapılır (Google ML Kit) — mesaj metni hiçbir sunucuya veya "
        "üçüncü bir servise gönderilmez. İlk kez karşılaşılan bir dil için küçük bir çeviri "
        "modeli bir kez indirilir.");
}

// --- storage page ---
inline QString storage()
{
    return QStringLiteral("Depolama ve veriler");
}
inline QString storageServerHeader()
{
    return QStringLiteral("Sunucu");
}
inline QString storageServerAddress()
{
    // The server-address row of the storage page. storageServerLocal is the lowercase word
    // "local".
    return QStringLiteral("Sunucu adresi");
}
inline QString storageServerLocal()
{
    return QStringLiteral("yerel");
}
inline QString storageHeader()
{
    return QStringLiteral("Depolama");
}
inline QString storageUsage()
{
    return QStringLiteral("Depolama kullanımı");
}
inline QString storageUsageSubtitle()
{
    return QStringLiteral("Sohbetler, medya, önbellek");
}
// The clear-cache row. The next three texts are its confirmation body, its confirm button and its
// success message.
inline QString storageClearCache()
{
    return QStringLiteral("Önbelleği temizle");
}
inline QString storageClearCacheText()
{
    // Promises that chats and media are not touched. That matches clearCaches, which removes only
    // the private temporary folder and the attachment cache.
    return QStringLiteral(
        "Geçici dosyalar ve önizleme önbelleği silinsin mi? Sohbetlerin ve medyan etkilenmez.");
}
inline QString storageClear()
{
    return QStringLiteral("Temizle");
}
inline QString storageCacheCleared()
{
    return QStringLiteral("Önbellek temizlendi");
}
inline QString storageNetworkHeader()
{
    return QStringLiteral("Ağ");
}
inline QString storageWifiMedia()
{
    // The network rows: media download on Wi-Fi only, and low-data mode.
    return QStringLiteral("Yalnızca Wi-Fi'da medya indir");
}
inline QString storageLowData()
{
    return QStringLiteral("Düşük veri modu");
}

// --- accessibility page ---
inline QString accessibility()
{
    return QStringLiteral("Erişilebilirlik");
}
inline QString a11yContrast()
{
    // The four accessibility rows: high contrast, reduced motion, bold text and screen-reader
    // hints.
    return QStringLiteral("Yüksek kontrast");
}
inline QString a11yReduceMotion()
{
    return QStringLiteral("Animasyonları azalt");
}
inline QString a11yBoldText()
{
    return QStringLiteral("Kalın yazı");
}
inline QString a11yScreenReader()
{
    return QStringLiteral("Ekran okuyucu ipuçları");
}

// --- language page ---
inline QString appLanguage()
{
    return QStringLiteral("Uygulama dili");
}
inline QString appLanguageChoice()
{
    return QStringLiteral("Dil");
}
inline QString appLanguageNote()
{
    // Says Turkish is fully supported, other languages are coming, and the choice is saved.
    return QStringLiteral("Türkçe tam desteklidir. Diğer diller yakında; seçimin kaydedilir.");
}

// --- feedback dialog ---
inline QString feedbackSend()
{
    // The send button of the feedback dialog.
    return QStringLiteral("Gönder");
}
inline QString feedbackCopied()
{
    // Says the text was copied to the clipboard because this version cannot send feedback itself.
    return QStringLiteral("Metin panoya kopyalandı; bu sürüm geri bildirimi kendisi gönderemiyor.");
}

// --- help page ---
inline QString help()
{
    return QStringLiteral("Yardım ve geri bildirim");
}
inline QString faq()
{
    return QStringLiteral("Sıkça sorulan sorular");
}
inline QString terms()
{
    return QStringLiteral("Kullanım koşulları ve gizlilik");
}
inline QString reportBug()
{
    // reportBug and reportBugHint, like feedbackTitle and feedbackHint, form a title-and-hint pair
    // of the two strings showFeedback takes. Both hints end in an ellipsis.
    return QStringLiteral("Hata bildir");
}
inline QString reportBugHint()
{
    return QStringLiteral("Karşılaştığın hatayı yaz…");
}
inline QString feedbackRow()
{
    return QStringLiteral("Geri bildirim gönder");
}
inline QString feedbackTitle()
{
    return QStringLiteral("Geri bildirim");
}
inline QString feedbackHint()
{
    return QStringLiteral("Görüş ve önerin…");
}
inline QString about()
{
    // The about row on the help page.
    return QStringLiteral("Tivu hakkında");
}

// --- questions page ---
inline QString faqPhone()
{
    return QStringLiteral("Telefon numarası gerekiyor mu?");
}
inline QString faqPhoneAnswer()
{
    // Says a Tivu identity is a secret key made on the device. Finding the user by Tivu No or
    // e-mail is optional.
    return QStringLiteral(
        "Hayır. Tivu kimliğin cihazında üretilen gizli bir anahtardır. İstersen Tivu no / e-posta ile "
        "de bulunabilirsin.");
}
inline QString faqTelsiz()
{
    return QStringLiteral("Telsiz nasıl çalışır?");
}
inline QString faqTelsizAnswer()
{
    // Contains the 📻 emoji as part of the text, so the font showing answers must have that glyph.
    // It describes push-to-talk and automatic speech-to-text.
    return QStringLiteral(
        "Bir gruba gir, 📻 Telsiz sekmesinde BAS-KONUŞ’a basılı tut, konuş, bırak. Konuşmalar otomatik "
        "metne de çevrilir.");
}
inline QString faqDelete()
{
    return QStringLiteral("Kişiyi/grubu nasıl silerim?");
}
inline QString faqDeleteAnswer()
{
    // Names two routes: a long press on the list item, or "Sil" in the ⋮ menu.
    return QStringLiteral("Listede kişinin/grubun üstüne uzun bas ya da ⋮ menüsünden “Sil”i seç.");
}

// --- terms page ---
inline QString termsTitle()
{
    return QStringLiteral("Koşullar ve gizlilik");
}
inline QString termsText()
{
    // Adjacent literals join into one string with nothing added between them, so each piece
    // carries its own trailing space. The \n\n pairs split the text into three paragraphs.
    return QStringLiteral(
        "Tivu gizlilik odaklı bir mesajlaşma uygulamasıdır. Kişisel veri toplamaz; kimlik bilgisi zorunlu "
        "değildir. "
        "Anahtarı bilinen sohbetlerde mesajlar uçtan uca şifrelenir. Mesajlar yalnızca senin sunucundan "
        "geçer ve orada saklanır. İçerik hiçbir üçüncü tarafla "
        "paylaşılmaz.\n\nUygulamayı yasa dışı amaçlarla kullanmamayı kabul edersin. Hizmet “olduğu gibi” "
        "sunulur.\n\nBu metin özet bilgidir; tam koşullar yayına çıkışta güncellenecektir.");
}

// --- about page ---
inline QString versionPrefix()
{
    // Ends in a space so the version number can be appended directly, e.g. "Sürüm 1.4".
    return QStringLiteral("Sürüm ");
}
inline QString aboutText()
{
    // Joined from several literals like termsText. "Kendi " and "sunucunuz üzerinden " keep their
    // trailing spaces, so the sentence does not run words together. The \n\n starts the feature
    // list as a second paragraph.
    return QStringLiteral(
        "Tivu — gizlilik odaklı, kapalı sistem, uçtan uca şifreli sohbet uygulaması. Kendi "
        "sunucunuz üzerinden "
        "çalışır; mesajlar sunucuda saklanır, bu cihaz gönderilmeyi bekleyen mesajları şifreli "
        "tutar.\n\nSohbet, gruplar, topluluklar, "
        "kanallar, durum, telsiz "
        "(bas-konuş + metne çevirme), sesli/görüntülü arama ve QIRO yapay zekâ asistanı.");
}

// --- settings home ---
inline QString defaultUserName()
{
    return QStringLiteral("Tivu Kullanıcı");
}
inline QString editNameTip()
{
    // The tooltip of the control that edits the display name on the profile card.
    return QStringLiteral("Görünen adı değiştir");
}
inline QString detail()
{
    return QStringLiteral("Detay");
}

// --- settings search ---
inline QString accountCenter()
{
    return QStringLiteral("Hesap merkezi");
}
// The search texts are space-separated word lists, not sentences. Each starts with words from a
// page's title and goes on with words from that page's rows. For example, searchPrivacy starts
// with Gizlilik, the privacy() title, then adds son görülme, engelleme and kaybolan from the
// privacy page's texts.
inline QString searchSubscriptions()
{
    return QStringLiteral("Abonelikler Premium");
}
inline QString searchAccount()
{
    return QStringLiteral("Hesap güvenlik oturum şifre");
}
inline QString searchPrivacy()
{
    return QStringLiteral("Gizlilik son görülme engelleme kaybolan");
}
inline QString searchSecurity()
{
    return QStringLiteral("Güvenlik şifreleme kapalı sistem");
}
inline QString searchLists()
{
    return QStringLiteral("Listeler favoriler");
}
inline QString searchChats()
{
    return QStringLiteral("Sohbetler tema duvar kağıdı yedekleme");
}
inline QString searchAppearance()
{
    return QStringLiteral("Görünüm tema renk yazı boyutu");
}
inline QString searchBroadcast()
{
    return QStringLiteral("Toplu mesajlar yayın");
}
inline QString searchNotifications()
{
    return QStringLiteral("Bildirimler ses titreşim");
}
inline QString searchTranslation()
{
    return QStringLiteral("Çeviri dil otomatik");
}
inline QString searchStorage()
{
    return QStringLiteral("Depolama veriler sunucu ağ");
}
inline QString searchAccessibility()
{
    return QStringLiteral("Erişilebilirlik kontrast animasyon");
}
inline QString searchLanguage()
{
    // The only search text naming a language. Türkçe appears because Turkish is the app language
    // the language page supports fully.
    return QStringLiteral("Uygulama dili Türkçe");
}
inline QString searchHelp()
{
    return QStringLiteral("Yardım geri bildirim SSS hata");
}
inline QString searchUpdates()
{
    // Starts with exactly the updates() row title, followed by the word for version.
    return QStringLiteral("Uygulama güncellemeleri sürüm");
}

// --- settings home rows ---
inline QString subscriptions()
{
    return QStringLiteral("Abonelikler");
}
inline QString account()
{
    return QStringLiteral("Hesap");
}
inline QString updates()
{
    return QStringLiteral("Uygulama güncellemeleri");
}
inline QString settingsTitle()
{
    // Also used as the label of the settings entry in the home screen's drawer.
    return QStringLiteral("Ayarlar");
}
inline QString searchHint()
{
    return QStringLiteral("Ayarlarda ara");
}
inline QString searchNoMatch()
{
    // The message for a search with no matching page. settingsSearch reports that case with an
    // empty list.
    return QStringLiteral("Eşleşen ayar yok.");
}
inline QString accountHeader()
{
    // From here on, the home page's section headers and the subtitles of its rows. Each subtitle
    // lists, comma-separated, what the row's page holds.
    return QStringLiteral("Hesap ve abonelik");
}
inline QString accountCenterSubtitle()
{
    return QStringLiteral("Profil, bağlı cihazlar, hesap yönetimi");
}
inline QString premium()
{
    return QStringLiteral("Tivu Premium");
}
inline QString accountSubtitle()
{
    return QStringLiteral("Güvenlik anahtarı, oturumlar, hesabı sil");
}
inline QString privacySecurityHeader()
{
    return QStringLiteral("Gizlilik ve güvenlik");
}
inline QString privacySubtitle()
{
    return QStringLiteral("Son görülme, engelleme, kaybolan mesajlar");
}
inline QString securitySubtitle()
{
    return QStringLiteral("Şifreleme, kapalı sistem, cihaz kilidi");
}
inline QString listsSubtitle()
{
    return QStringLiteral("Favoriler ve özel sohbet listeleri");
}
inline QString chatsAppearanceHeader()
{
    return QStringLiteral("Sohbet ve görünüm");
}
inline QString chatsSubtitle()
{
    return QStringLiteral("Tema, duvar kağıdı, yedekleme");
}
inline QString appearanceSubtitle()
{
    return QStringLiteral("Tema, renk, yazı boyutu");
}
inline QString broadcastSubtitle()
{
    return QStringLiteral("Yayın listeleri");
}
inline QString notificationsSubtitle()
{
    return QStringLiteral("Mesaj, grup, arama bildirimleri");
}
inline QString translationSubtitle()
{
    return QStringLiteral("Gelen mesajları otomatik çevir");
}
inline QString systemHeader()
{
    return QStringLiteral("Sistem");
}
inline QString storageSubtitle()
{
    return QStringLiteral("Kullanım, ağ, kendi sunucu");
}
inline QString accessibilitySubtitle()
{
    return QStringLiteral("Kontrast, animasyon, yazı");
}
inline QString supportHeader()
{
    return QStringLiteral("Destek");
}
inline QString helpSubtitle()
{
    return QStringLiteral("SSS, iletişim, hata bildir");
}
inline QString inviteFriends()
{
    return QStringLiteral("Arkadaşlarını davet");
}
inline QString inviteFriendsSubtitle()
{
    // The subtitle of the invite row, which says to share the Tivu address. inviteFriendTitle is
    // the title of what the row opens.
    return QStringLiteral("Tivu adresini paylaş");
}
inline QString inviteFriendTitle()
{
    return QStringLiteral("Arkadaşını davet et");
}
inline QString footer()
{
    // The footer line at the bottom of the settings home page.
    return QStringLiteral("Tivu · gizli sohbet");
}

// --- account pages ---
inline QString premiumPitch()
{
    // The two literals join at "telsiz " and "kanalları", and the trailing space in the first
    // keeps the words apart.
    return QStringLiteral("Daha büyük gruplar, sınırsız kanal, özel telsiz "
                          "kanalları, öncelikli sunucu.");
}
inline QString profile()
{
    return QStringLiteral("Profil");
}
inline QString devices()
{
    return QStringLiteral("Bağlı cihazlar");
}
inline QString devicesSubtitle()
{
    // Marks this device as active. sessionsSubtitle says the devices page shows only this device.
    return QStringLiteral("Bu cihaz · aktif");
}
inline QString syncTitle()
{
    return QStringLiteral("Cihazlar arası eşitleme");
}
inline QString syncText()
{
    // Says cross-device sync uses a secret-key sync that arrives in the multi-device phase. For
    // now each device is an independent secret profile.
    return QStringLiteral("Tivu mesajlarını başka bir cihazda da açmak için gizli-anahtar eşitlemesi "
                          "kullanılır. Bu özellik çok-cihaz fazında (embedded core) etkinleşecek. Şu "
                          "an her cihaz bağımsız gizli profildir.");
}
inline QString switchProfile()
{
    return QStringLiteral("Profil değiştir");
}
inline QString switchProfileSubtitle()
{
    return QStringLiteral("Birden çok gizli profil");
}
inline QString switchProfileText()
{
    // Says several independent secret identities can live in one app without seeing each other,
    // and that managing them is coming.
    return QStringLiteral("Aynı uygulamada birden çok bağımsız gizli kimlik tutabilirsin (ör. iş / "
                          "özel). Profiller birbirini görmez. Çoklu profil yönetimi yakında.");
}
inline QString servicesHeader()
{
    return QStringLiteral("Bağlı hizmetler");
}
inline QString assistantRow()
{
    return QStringLiteral("QIRO Asistan (AI)");
}
inline QString assistantRowSubtitle()
{
    return QStringLiteral("Yapay zekâ beyni — bağlı");
}
inline QString assistantText()
{
    // Says the assistant is connected to a local AI backend named qiro-ai, sits at the top of the
    // chat list, and that answers come from the device's own server.
    return QStringLiteral("QIRO Asistan yerel yapay zekâ beynine (qiro-ai) bağlıdır ve sohbet "
                          "listenin en üstünde yer alır. Her şeyi sorabilirsin; yanıtlar cihazın "
                          "kendi sunucusundan gelir.");
}
inline QString thisDevice()
{
    return QStringLiteral("Bu cihaz");
}
inline QString thisDeviceActivePrefix()
{
    // Ends with "@" and no space, so the account's handle is appended right after it. For example,
    // the prefix plus "deniz" reads "Aktif · @deniz".
    return QStringLiteral("Aktif · @");
}
inline QString devicesNote()
{
    // Says the same account may also be logged in from other devices, all staying active. This
    // page lists only this device and cannot log the others out.
    return QStringLiteral(
        "Aynı hesapla başka bir cihazdan da giriş yapabilirsin (ikisi de aktif kalır) — ama bu ekran şu an "
        "yalnızca bu cihazı gösteriyor; diğer aktif cihazları listeleyip tek tek çıkış yaptırma özelliği "
        "henüz "
        "yok.");
}
inline QString currentPlan()
{
    return QStringLiteral("Mevcut plan");
}
inline QString planFree()
{
    return QStringLiteral("Ücretsiz");
}
inline QString upgradePremium()
{
    return QStringLiteral("Premium'a yükselt");
}
inline QString premiumText()
{
    // Lists premium features as coming soon. The group size 100.000 uses Turkish digit grouping.
    return QStringLiteral("Premium yakında: 100.000 üyeli gruplar, sınırsız kanal, özel telsiz "
                          "kanalları, öncelikli sunucu ve genişletilmiş depolama. Fiyatlandırma "
                          "açıklanacak.");
}
inline QString billingHistory()
{
    return QStringLiteral("Fatura geçmişi");
}
inline QString billingHistoryText()
{
    // The body of the billing-history dialog. It says there are no transactions yet and the user
    // is on the free plan.
    return QStringLiteral("Henüz bir işlem yok. Ücretsiz plandasın.");
}
inline QString displayName()
{
    return QStringLiteral("Görünen ad");
}
inline QString myTivuAddress()
{
    return QStringLiteral("Tivu adresim");
}
inline QString myTivuAddressSubtitle()
{
    return QStringLiteral("Paylaş / QR");
}
inline QString recoveryKey()
{
    return QStringLiteral("Güvenlik anahtarı / kurtarma kodu");
}
inline QString recoveryKeyTitle()
{
    return QStringLiteral("Kurtarma kodu");
}
inline QString recoveryKeyText()
{
    // Says the secret identity sits in the device's protected key store. The recovery code is for
    // moving to a new device and arrives in the multi-device phase.
    return QStringLiteral("Gizli kimliğin bu cihazın korumalı anahtar deposunda tutulur. "
                          "Kurtarma kodu, yeni cihaza taşırken kullanılacak. Bu özellik çok-cihaz "
                          "fazında açılacak — kodunu kimseyle paylaşma.");
}
inline QString sessions()
{
    return QStringLiteral("Aktif oturumlar");
}
inline QString twoFa()
{
    return QStringLiteral("İki adımlı doğrulama");
}
inline QString dangerHeader()
{
    // The danger-zone header over the change-password and delete-account rows. Those rows take the
    // warning and danger colours.
    return QStringLiteral("Tehlikeli bölge");
}
inline QString changePassword()
{
    return QStringLiteral("Şifreyi değiştir");
}
inline QString deleteAccount()
{
    return QStringLiteral("Hesabı sil");
}
inline QString deleteAccountSubtitle()
{
    return QStringLiteral("Tüm veriler kalıcı silinir");
}
inline QString desktopLink()
{
    return QStringLiteral("Bilgisayara bağlan");
}
inline QString desktopLinkTitle()
{
    return QStringLiteral("Tivu Masaüstü / Web");
}
inline QString desktopLinkText()
{
    // Tells the user to open the address shown below in a browser on a computer on the same Wi-Fi.
    // The web interface then uses this profile.
    return QStringLiteral("Aynı Wi-Fi ağındaki bilgisayarının tarayıcısında aşağıdaki "
                          "adresi aç; Tivu web arayüzü açılır ve bu profili kullanır.");
}
inline QString desktopLinkNote()
{
    return QStringLiteral("Not: Tam çok-cihaz eşitlemesi (uçtan uca) embedded core "
                          "fazında gelecek. Şimdilik web arayüzü aynı sunucuya bağlanır.");
}

// --- account dialogs ---
inline QString nameHint()
{
    // The placeholder for the display-name field.
    return QStringLiteral("Adın");
}
inline QString currentPassword()
{
    return QStringLiteral("Mevcut şifre");
}
inline QString newPassword()
{
    return QStringLiteral("Yeni şifre");
}
inline QString newPasswordAgain()
{
    return QStringLiteral("Yeni şifre (tekrar)");
}
inline QString passwordTooShort()
{
    // The minimum of 6 characters is written into the sentence, not taken from a constant. If the
    // length check changes, this text must be edited to match.
    return QStringLiteral("Yeni şifre en az 6 karakter olmalı");
}
inline QString passwordsDiffer()
{
    return QStringLiteral("Yeni şifreler eşleşmiyor");
}
inline QString passwordChangedNotSaved()
{
    // For the case where the server accepted the new password but the session could not be saved
    // on this device. The user may have to log in again at the next start.
    return QStringLiteral("Şifre değiştirildi, ancak oturum bu cihaza kaydedilemedi: bir "
                          "sonraki açılışta yeniden giriş yapman gerekebilir.");
}
inline QString passwordChanged()
{
    return QStringLiteral("Şifre değiştirildi");
}
inline QString passwordNotChanged()
{
    return QStringLiteral("Şifre değiştirilemedi");
}
inline QString serverRefused()
{
    // Starts lowercase because it completes a prefix such as deleteAccountFailedPrefix. The %1
    // takes the HTTP status through QString::arg, so serverRefused().arg(403) gives "sunucu isteği
    // kabul etmedi (HTTP 403)".
    return QStringLiteral("sunucu isteği kabul etmedi (HTTP %1)");
}
inline QString serverNoAnswer()
{
    // The other completion for a failed request, used when no answer came. For example,
    // deleteAccountFailedPrefix() + serverNoAnswer() reads "Hesap silinemedi: sunucu yanıt
    // vermedi".
    return QStringLiteral("sunucu yanıt vermedi");
}
inline QString deleteAccountFailedPrefix()
{
    // Ends in a colon and a space so a reason such as serverRefused or serverNoAnswer follows
    // directly.
    return QStringLiteral("Hesap silinemedi: ");
}
inline QString deleteAccountText()
{
    // Warns that deletion removes the account from the server and this device and returns to the
    // login screen, and that it cannot be undone.
    return QStringLiteral(
        "Hesabın sunucudan ve bu cihazdan kalıcı olarak silinir, giriş ekranına dönersin. Bu "
        "işlem geri alınamaz.");
}

// --- settings kit ---
inline QString fontSmall()
{
    // The three font-size steps the kit's slider labels.
    return QStringLiteral("Küçük");
}
inline QString fontMedium()
{
    return QStringLiteral("Orta");
}
inline QString fontLarge()
{
    return QStringLiteral("Büyük");
}
inline QString soundDefault()
{
    return QStringLiteral("Varsayılan");
}
inline QString soundPick()
{
    return QStringLiteral("Cihazdan ses/müzik dosyası seç");
}
inline QString soundReset()
{
    return QStringLiteral("Varsayılana döndür");
}
inline QString soundPickFailed()
{
    return QStringLiteral("Ses dosyası seçilemedi");
}
inline QString serverFieldLabel()
{
    // Names the field by the literal "app-server" in parentheses after the Turkish label.
    return QStringLiteral("Uygulama sunucusu (app-server)");
}
inline QString reconnecting()
{
    // Shown while the client reconnects to the server. It ends in a single ellipsis character.
    return QStringLiteral("Sunucuya yeniden bağlanılıyor…");
}

// --- updates ---
inline QString updateUnreachable()
{
    return QStringLiteral("Güncelleme sunucusuna ulaşılamadı");
}
inline QString updateUpToDate(const QString &version)
{
    // The caller passes the version without a leading "v", since the text adds it.
    // updateUpToDate("2.1.0") gives "En güncel sürümdesin (v2.1.0)".
    return QStringLiteral("En güncel sürümdesin (v") + version + QLatin1Char(')');
}
inline QString updateDownloadFailed()
{
    return QStringLiteral("İndirme hatası");
}
inline QString updateCannotOpen()
{
    return QStringLiteral("Kurulum dosyası açılamadı");
}
inline QString updateVerifying()
{
    return QStringLiteral("Doğrulanıyor…");
}
inline QString updateNoSpace()
{
    return QStringLiteral("Yeterli boş alan yok");
}
inline QString updateStarting()
{
    // Lowercase and ends in an ellipsis, so it reads as the continuation of a preceding text.
    return QStringLiteral("başlıyor…");
}
inline QString updateDownloading(const QString &version)
{
    // Wraps the version between the 🚀 prefix and the suffix. updateDownloading("2.1.0") gives "🚀
    // v2.1.0 indiriliyor…", and updateDownloaded builds the same shape ending in "ready to
    // install".
    return QStringLiteral("🚀 v") + version + QStringLiteral(" indiriliyor…");
}
inline QString updateDownloaded(const QString &version)
{
    return QStringLiteral("🚀 v") + version + QStringLiteral(" indirildi, kurmaya hazır");
}
inline QString updateInstall()
{
    return QStringLiteral("KUR");
}
inline QString currentVersion()
{
    return QStringLiteral("Mevcut sürüm");
}
inline QString checkUpdates()
{
    return QStringLiteral("Güncellemeleri denetle");
}
inline QString checkUpdatesSubtitle()
{
    // The subtitle of the check-updates row. checking replaces it while a check runs.
    return QStringLiteral("Sunucudaki son sürümü sorgula");
}
inline QString checking()
{
    return QStringLiteral("Denetleniyor…");
}
inline QString autoUpdate()
{
    return QStringLiteral("Otomatik güncelleme bildirimi");
}
inline QString updatesNote()
{
    return QStringLiteral("Güncellemeleri buradan denetleyebilirsin.");
}

// --- storage usage page ---
inline QString usageChats()
{
    // The four usage categories: text chats, media, voice and telsiz recordings, and the cache.
    return QStringLiteral("Sohbetler (metin)");
}
inline QString usageMedia()
{
    return QStringLiteral("Medya (foto/video)");
}
inline QString usageRecordings()
{
    return QStringLiteral("Sesli/telsiz");
}
inline QString usageCache()
{
    return QStringLiteral("Önbellek");
}
inline QString usageNote()
{
    // Says messages and files are kept on the server, while this device holds a cache and the
    // encrypted messages waiting to be sent. Clearing the cache frees space.
    return QStringLiteral("Mesajlar ve dosyalar sunucuda saklanır; bu cihaz bir önbellek ve gönderilmeyi "
                          "bekleyen mesajları (şifreli) tutar. Yer açmak için önbelleği temizleyebilirsin.");
}

// --- rows of the blocked list ---
inline QString blockedRow()
{
    return QStringLiteral("Engellenenler");
}
// The blocked-list texts: a short row label, a longer title naming blocked people, and a subtitle.
inline QString blockedPeopleRow()
{
    return QStringLiteral("Engellenen kişiler");
}
inline QString blockedRowSubtitle()
{
    return QStringLiteral("Engellediğin kişiler");
}
// Decrypted copies on this device that could not be removed (a file held open).

// --- cache clearing ---
inline QString filesLeft()
{
    // For the case where clearCaches returns false. Like that function's contract, it says some
    // files could not be deleted and the next start of the app tries again.
    return QStringLiteral(
        "Bu cihazdaki bazı dosyalar silinemedi; uygulama yeniden açılınca tekrar denenecek");
}

} // namespace tivu::settingstexts
