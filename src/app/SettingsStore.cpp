/*
 * Connects the settings tables to the user's QSettings store, naming each value section/key.
 * Loading passes the stored text on for Settings.cpp to parse, and saving reports whether the
 * store took the values.
 */
#include "app/SettingsStore.h"

#include <QSettings>

#include "app/Settings.h"

namespace tamrisk {

void LoadSettings() {
    // The two names select the store, so loading, saving and SettingsFilePath must use the same
    // pair.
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
    SaveSettingsTo([&](const char* section, const char* key, std::int32_t value) {
        store.setValue(QString::fromLatin1(section) + '/' + QString::fromLatin1(key),
                       static_cast<int>(value));
    });
    // setValue may only hold the change in memory; sync writes it now, so that status can show a
    // failed write.
    store.sync();
    return store.status() == QSettings::NoError;
}

QString SettingsFilePath() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "KOVELT Soft", "Tamrisk");
    return store.fileName();
}

}  // namespace tamrisk
