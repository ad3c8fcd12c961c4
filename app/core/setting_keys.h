#pragma once
// Every settings key of the application in one table: its type, the value a
// read gives while it is not stored, the page and row that show it, who else
// reads it and who keeps it. Core, the screens and the settings pages all read
// through it.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tivu::settingkeys
{

enum class Type { Bool, Int, Text, Double };

// Who keeps a setting's value.
enum class Store {
    Device,        // the preference file ("set." + key)
    DeviceAndSent, // the preference file, and the server is told of every change
    Server,        // the account on the server: the last "state" says it, a command asks to change it
};

struct Key {
    QString key; // without the "set." prefix; a server key is its name on the wire
    Type type;
    QVariant defaultValue;
    QString shownOn;    // "page: row", or empty when no row shows it
    QString readBy;     // readers outside the row
    QStringList values; // labels of an integer key, indexed by the stored value
    Store store = Store::Device;
    // A key sent on change: tells the server the stored value.
    void (*send)() = nullptr;
    // A server key: the value the service holds, and the request to change it.
    bool (*serverValue)() = nullptr;
    void (*askServer)(bool value) = nullptr;
};

const QList<Key> &all();
// The entry of a key; null for an unknown key.
const Key *find(const QString &key);

// Typed reads with the table's default, from where the key is kept.
bool readBool(const QString &key);
qint64 readInt(const QString &key);
QString readText(const QString &key);
// The label of an integer key's stored value (an out-of-range value gives the default's).
QString valueLabel(const QString &key);
// Writes a switch where the table says it lives: stores it (and tells the
// server of a sent key), or asks the server to change a server key, whose
// value stays what the service holds until the server answers.
void writeBool(const QString &key, bool value);

} // namespace tivu::settingkeys
