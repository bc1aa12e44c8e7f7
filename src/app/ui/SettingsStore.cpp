/*
 * Carries the settings between memory and a QSettings store of the user, leaving the choice of
 * keys to LoadSettingsFrom and SaveSettingsTo, which call back here for each value. The functions
 * share no object, only the organisation and application names, so these must stay equal in all of
 * them, or a save would land where no load looks.
 */
#include "app/ui/SettingsStore.h"

#include <QSettings>

#include "app/Settings.h"

namespace tamrisk {

void LoadSettings() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "KOVELT Soft", "Tamrisk");
    LoadSettingsFrom([&](const char* section, const char* key) -> std::optional<std::string> {
        QString name = QString::fromLatin1(section) + '/' + QString::fromLatin1(key);
        QVariant value = store.value(name);
        if (!value.isValid()) {
            return std::nullopt;
        }
        // The text as stored: QVariant's own conversion would read "abc" as 0 and wrap
        // 2147483648 without a word.
        return value.toString().toStdString();
    });
}

bool SaveSettings() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "KOVELT Soft", "Tamrisk");
    auto name = [](const char* section, const char* key) {
        return QString::fromLatin1(section) + '/' + QString::fromLatin1(key);
    };
    SaveSettingsTo(
        [&](const char* section, const char* key, std::int32_t value) {
            store.setValue(name(section, key), static_cast<int>(value));
        },
        [&](const char* section, const char* key, const std::string& text) {
            store.setValue(name(section, key), QString::fromStdString(text));
        });
    // Writes the pending values out now, so that status() can tell of a failed write; left to the
    // destructor, that would come after the result is given.
    store.sync();
    return store.status() == QSettings::NoError;
}

QString SettingsFilePath() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "KOVELT Soft", "Tamrisk");
    return store.fileName();
}

}  // namespace tamrisk
